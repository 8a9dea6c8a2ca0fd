// Deleting a folder tree the user asked to be rid of (the save games) without ever leaving it. Each
// folder is opened relative to its parent without following a link, so a link inside the tree, or one
// swapped in while it is deleted, is removed as a link and what it points at survives. Folders on
// another file system and folders the user does not own are not entered, and stay with their parents.
#pragma once

#include <string>

// Deletes the folder `name` (one path component, not "." or "..") of the folder `parent` and
// everything below it; a link of that name is removed as a link. Failures are ignored: whatever
// cannot be deleted stays.
void DeleteFolderTree(const std::string& parent, const std::string& name);
