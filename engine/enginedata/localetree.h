// The scene's locale texts: the whole "loc" file held as one block and searched in place by
// '/'-separated paths, without regard to case and without any index.
//
// The file is one node. A node is a count byte (0 to 255), then for the entries 1 to count - 1 the
// offset (u32, little-endian) of the entry's name from the start of the name area, then the name
// area; entry 0's name starts it. Each name is terminated and followed at once by the entry's
// content: a child node when a path goes on below the entry, else a leaf (LocaleResource). Entries
// are sorted by name, case folded. Every offset, count and text is checked against the block, so a
// damaged file gives failed look-ups, never a read outside it.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"

class LocaleResource;

class LocaleTree {
 public:
  // Longest joined folder and name of GetTextInFolder.
  static constexpr int MaxJoinedLength = 199;

  LocaleTree() = default;
  LocaleTree(const LocaleTree&) = delete;
  LocaleTree& operator=(const LocaleTree&) = delete;
  virtual ~LocaleTree();

  // The text of folder/name (the name alone for an empty folder), or the name itself when there is
  // none.
  virtual const char* GetTextInFolder(const char* folder, const char* name);
  // The entry's first text (the empty text when it has none); null, logged, for a path not in the
  // tree; null without a block.
  virtual const char* GetText(const char* path);

  // Replaces the block by the whole file; a file that is empty or cannot be sized or read leaves the
  // tree as it was. True when the file was taken.
  bool Load(const char* fileName);
  // The block of the bytes given, copied (what Load does with a file's bytes).
  void SetBlock(const void* bytes, u32 size);
  bool Contains(const char* path);
  // Fills the caller's resource and answers it; null, logged, for a path not in the tree; null
  // without a block.
  LocaleResource* GetResource(const char* path, LocaleResource* resource);
  bool IsLoaded() const { return m_block != nullptr; }
  // Whether the block holds one whole tree: each node's table, names and contents inside the node
  // and its names in order, each content a node or a leaf that fills it exactly. failure receives
  // what did not hold and its byte. True without a block.
  bool IsWhole(std::string* failure) const;

 private:
  // The content the path leads to; null when the path is not in the tree.
  const u8* Find(const char* path) const;
  // The offset of the content of the entry the component names in the node at the offset; 0 when
  // the node has no such entry or does not fit the block.
  u32 FindInNode(u32 node, const char* component, u32 length) const;
  // Entry i's name in the node whose name area starts at the offset; null when it does not fit.
  const char* EntryName(u32 node, u32 names, u32 index) const;
  void LogMissing(const char* path) const;
  // IsWhole for the node that fills the bytes from start to end, nested depth nodes deep.
  bool NodeIsWhole(u32 start, u32 end, int depth, std::string* failure) const;
  // Whether a leaf fills the bytes from start to end exactly.
  bool LeafFills(u32 start, u32 end) const;
  void Free();

  u8* m_block = nullptr;
  u32 m_size = 0;
};
