// Skeleton bone names and the engine's bone identifiers (0 "NONE" to 77 "BIP01").
#pragma once

// Case-insensitive lookups; 0 for an unknown or null name.
int BoneIdFromName(const char* name);
// The modelling tool's bone names ("LThigh", "RFinger01", ...).
int BoneIdFromToolName(const char* name);
// The engine name of a bone; "NONE" for an unknown identifier.
const char* BoneNameFromId(int id);
// Body-part group: 0 none, 1 torso, 2 head, 3 face, 4 left hand, 5 left arm, 6 left leg, 7 right
// hand, 8 right arm, 9 right leg; 0 for an unknown identifier.
int BoneGroupFromId(int id);
