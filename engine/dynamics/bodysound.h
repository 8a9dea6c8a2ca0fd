// The sounds of a body hitting the ground. An impact plays what the sound bank maps between the
// material "Body" and the struck object's material (else "default"), positioned in the struck
// object's room, at the impact's volume and a random pitch; the drag and fall form takes its sounds
// from the player's (the ground object's) sound set. One rate limit, shared by every body of the
// process and kept across scene changes, lets sounds come at most in pairs per interval of 0.5 to
// 1.0 s. Without a sound module nothing is done.
#pragma once

#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZMaterialDesc;
class ZSoundDllBase;
struct ZSoundObject;

// Plays the impact (drag false) or drag and fall sound (drag true) at the world position for the
// struck object's GeomRef, volume 0..1. Returns the started drag or fall sound's id; 0 for an
// impact, and when nothing played (no sound module, struck object, ground object or sound, or the
// rate limit holding it back).
u32 PlayBodySound(const ZVec3& position, bool inWater, float volume, u32 struckObject, bool drag);
// Closes the rate limit's interval, as at program start.
void ResetBodySoundRateLimit();

// Shared with the rigid bodies' impact sounds ------------------------------------------------------
// The scene material record of what the node shows, through its primitive (null when the scene has
// none of that index); false when the node has no primitive record.
bool FindSurfaceMaterial(const ZBaseGeom* node, ZMaterialDesc** material);
// The sound bank material of what the node shows: its primitive's scene material, or the bank's
// "default" when the scene has none of that index; 0 without a primitive record.
u32 SurfaceSoundMaterial(ZSoundDllBase* module, const ZBaseGeom* node);
// Starts the sound at the world position in the room that holds the node, facing the orientation's
// first row; its sound id, 0 when none plays.
u32 StartSoundInRoom(const ZBaseGeom* node, const ZVec3& position, const ZMat3& orientation, u32 sound);
// Gives the sound a pitch of (system random float - centre) x spread, truncated, in 1/1200 octave
// steps.
void DrawSoundPitch(ZSoundObject* record, float centre, float spread);
