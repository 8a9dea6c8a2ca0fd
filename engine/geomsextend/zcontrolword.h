// The control word: the 32 bits a player's input (or its AI) writes each frame and its movements and
// states read (ZPlayer::GetControlFlags). This is the one list of its bits. The engine's player and
// movements name the bits they read as aliases of these (ZPlayer::Control*, ZMovement::Control*);
// the game's hero gives several bits a meaning of its own, listed here beside the engine's, so that
// two names of one bit cannot drift apart.
#pragma once

#include "engine/zstdlib/ztypes.h"

namespace ZControl {

// Moving, from the input.
inline constexpr u32 Forward = 0x1;  // the movements call it walk
inline constexpr u32 Run = 0x2;
inline constexpr u32 Backward = 0x4;
inline constexpr u32 StrafeLeft = 0x8;
inline constexpr u32 StrafeRight = 0x10;
inline constexpr u32 TurnLeft = 0x20;
inline constexpr u32 TurnRight = 0x40;
// The value after construction; actors do not hear the footsteps of a player while it is set.
inline constexpr u32 Initial = 0x100;
inline constexpr u32 Locked = 0x200;
// Unnoticed by actors nearby; the movements sneak; the hero's walk modifier sets it.
inline constexpr u32 Sneak = 0x400;
inline constexpr u32 Drag = 0x800;
inline constexpr u32 Carry = 0x1000;
inline constexpr u32 LeanLeft = 0x2000;
inline constexpr u32 LeanRight = 0x4000;
inline constexpr u32 LeanMirror = 0x8000;
inline constexpr u32 LeanShoot = 0x10000;
inline constexpr u32 Dead = 0x40000;
// The action request; for the hero the jump request, which its jump and wall-climb states read.
inline constexpr u32 Action = 0x80000;
// The hero aims through the sights.
inline constexpr u32 PrecisionAim = 0x200000;
// On a ladder. For the hero the same bit says its weapon is lowered, on purpose: on a ladder the
// weapon is always lowered.
inline constexpr u32 OnLadder = 0x400000;
// The hero mans a mounted gun.
inline constexpr u32 MountedGun = 0x2000000;
// The hero wades.
inline constexpr u32 Wading = 0x4000000;
// The movements play no footsteps; the hero sets it while swimming.
inline constexpr u32 NoFootsteps = 0x8000000;
// The hero is busy: in close combat or a hand action.
inline constexpr u32 Busy = 0x10000000;
// The hero is in the air after a jump's take-off.
inline constexpr u32 Airborne = 0x20000000;

}  // namespace ZControl
