// What the sound routines share: the sound module's listener and listener mode, the player objects
// of the scene, the owner source's record (looked up at every use, never kept) and the pan curve of
// the box and spline sources.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZRoutineBase;
struct ZSoundObject;

// The sound module's listener geom (else the current camera); null without a module or either.
ZGEOM* SoundListenerGeom();
// The listener mode of the sound module (0 to 3); 3 without a module.
int SoundListenerMode();
// The player object of player 0 to 3 (scene values "VanguardGround", "VanguardGround2", ...); null
// when the value is missing or does not resolve.
ZGEOM* ScenePlayerObject(int index);
// The record of the routine's owner source; null when the owner is no source or has no record.
ZSoundObject* OwnerSoundRecord(const ZRoutineBase* routine);
// The pan of a listener whose side axis makes the angle (radians) with the direction to the sound:
// piecewise linear, 0 at pi/2, rising to 10 at pi and falling to -10 at 0; 0 outside [0, pi].
float PanCurve(float angle);
