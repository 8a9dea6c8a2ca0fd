#include "engine/geomsextend/zplayer.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZPlayer, "ZLNKWHANDS", ZPlayer::TypeId, 0);
