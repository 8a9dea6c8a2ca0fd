// Characters, items and their support classes. Every geom class registers its record in its own
// unit; the library is linked whole, so no record can be dropped and the link operation has nothing
// to do.
#pragma once

// Kept for the program's force-link list; empty.
void GeomsExtendLink();
