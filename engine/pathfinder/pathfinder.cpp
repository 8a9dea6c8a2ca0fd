#include "engine/pathfinder/pathfinder.h"

// The library is linked whole (lw_link_engine): its classes are kept without help.
void PathfinderLink() {}
