// The pathfinder's library. It is linked whole, so its classes are kept without help and the link
// operation has nothing to do.
#pragma once

// Kept for the program's force-link list; empty.
void PathfinderLink();
