#include "engine/geomsextend/geomsextend.h"

// The library is linked whole (lw_link_engine): its classes and their records are kept without help.
void GeomsExtendLink() {}
