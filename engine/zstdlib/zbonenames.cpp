/*
 * Translates between bone names, bone identifiers and body-part groups through constant tables.
 * Both name lookups share one linear search over different tables, and the identifier they return
 * is the key for the way back to an engine name and for the group table. Identifier 0 is both
 * "NONE" and the answer of a failed lookup, so callers cannot tell the two apart. Nothing here
 * changes at run time, so calls may come in any order.
 */
#include "engine/zstdlib/zbonenames.h"

#include "engine/zstdlib/zstring.h"

namespace {

// The names are string literals, so a pointer handed out by BoneNameFromId stays valid for the
// whole run and must not be freed.
struct BoneName {
  const char* name;
  int id;
};

// Stored in the engine's order: the body from the pelvis to the fingers, the ponytail, the ground,
// the tail, the face, the hair, the biped root and "NONE" last.
const BoneName EngineBones[] = {
    {"PELVIS", 2},
    {"LEFT_THIGH", 3},
    {"LEFT_CALF", 4},
    {"LEFT_FOOT", 5},
    {"LEFT_TOE", 6},
    {"RIGHT_THIGH", 7},
    {"RIGHT_CALF", 8},
    {"RIGHT_FOOT", 9},
    {"RIGHT_TOE", 10},
    {"SPINE", 11},
    {"SPINE_1", 12},
    {"SPINE_2", 13},
    {"LEFT_CLAVICLE", 14},
    {"LEFT_UPPER_ARM", 15},
    {"LEFT_FOREARM", 16},
    {"LEFT_HAND", 17},
    {"RIGHT_CLAVICLE", 18},
    {"RIGHT_UPPER_ARM", 19},
    {"RIGHT_FOREARM", 20},
    {"RIGHT_HAND", 21},
    {"NECK", 22},
    {"HEAD", 23},
    {"RIGHT_FINGER_0", 28},
    {"RIGHT_FINGER_0_1", 29},
    {"RIGHT_FINGER_0_2", 30},
    {"RIGHT_FINGER_1", 31},
    {"RIGHT_FINGER_1_1", 32},
    {"RIGHT_FINGER_1_2", 33},
    {"RIGHT_FINGER_2", 34},
    {"RIGHT_FINGER_2_1", 35},
    {"RIGHT_FINGER_2_2", 36},
    {"RIGHT_FINGER_3", 37},
    {"RIGHT_FINGER_3_1", 38},
    {"RIGHT_FINGER_3_2", 39},
    {"RIGHT_FINGER_4", 40},
    {"RIGHT_FINGER_4_1", 41},
    {"RIGHT_FINGER_4_2", 42},
    {"LEFT_FINGER_0", 43},
    {"LEFT_FINGER_0_1", 44},
    {"LEFT_FINGER_0_2", 45},
    {"LEFT_FINGER_1", 46},
    {"LEFT_FINGER_1_1", 47},
    {"LEFT_FINGER_1_2", 48},
    {"LEFT_FINGER_2", 49},
    {"LEFT_FINGER_2_1", 50},
    {"LEFT_FINGER_2_2", 51},
    {"LEFT_FINGER_3", 52},
    {"LEFT_FINGER_3_1", 53},
    {"LEFT_FINGER_3_2", 54},
    {"LEFT_FINGER_4", 55},
    {"LEFT_FINGER_4_1", 56},
    {"LEFT_FINGER_4_2", 57},
    {"PONYTAIL", 27},
    {"GROUND", 1},
    {"TAIL_1", 24},
    {"TAIL_2", 25},
    {"TAIL_3", 26},
    {"JAW", 58},
    {"RIGHT_LOWER_LIP", 59},
    {"LOWER_LIP", 60},
    {"LEFT_LOWER_LIP", 61},
    {"RIGHT_MOUTH_EDGE", 62},
    {"LEFT_MOUTH_EDGE", 63},
    {"UPPER_LIP", 64},
    {"RIGHT_EYEBROW", 65},
    {"RIGHT_EYELID", 66},
    {"RIGHT_EYE", 67},
    {"FOREHEAD", 68},
    {"LEFT_EYE", 69},
    {"LEFT_EYELID", 70},
    {"LEFT_EYEBROW", 71},
    {"RIGHT_CHEEK", 72},
    {"LEFT_CHEEK", 73},
    {"RIGHT_UPPER_LIP", 74},
    {"LEFT_UPPER_LIP", 75},
    {"HAIR", 76},
    {"BIP01", 77},
    {"NONE", 0},
};

// Names as the modelling tool writes them; several map to one bone.
const BoneName ToolBones[] = {
    {"Pelvis", 2},
    {"Pelvis_1", 24},
    {"Pelvis_1_1", 25},
    {"Pelvis_1_1_1", 26},
    {"Spine", 11},
    {"Spine_1", 12},
    {"Spine_1_1", 13},
    {"LThigh", 3},
    {"LCalf", 4},
    {"LFoot", 5},
    {"LToe", 6},
    {"RThigh", 7},
    {"RCalf", 8},
    {"RFoot", 9},
    {"RToe", 10},
    {"Spine1", 12},
    {"Neck", 22},
    {"Head", 23},
    {"LClavicle", 14},
    {"LUpperArm", 15},
    {"LLowerArm", 16},
    {"LHand", 17},
    {"RHand_1", 21},
    {"LFinger0", 43},
    {"LFinger01", 44},
    {"LFinger02", 45},
    {"LFinger1", 46},
    {"LFinger11", 47},
    {"LFinger12", 48},
    {"LFinger2", 49},
    {"LFinger21", 50},
    {"LFinger22", 51},
    {"LFinger3", 52},
    {"LFinger31", 53},
    {"LFinger32", 54},
    {"LFinger4", 55},
    {"LFinger41", 56},
    {"LFinger42", 57},
    {"RClavicle", 18},
    {"RUpperArm", 19},
    {"RLowerArm", 20},
    {"RHand", 21},
    {"RFinger0", 28},
    {"RFinger01", 29},
    {"RFinger02", 30},
    {"RFinger1", 31},
    {"RFinger11", 32},
    {"RFinger12", 33},
    {"RFinger2", 34},
    {"RFinger21", 35},
    {"RFinger22", 36},
    {"RFinger3", 37},
    {"RFinger31", 38},
    {"RFinger32", 39},
    {"RFinger4", 40},
    {"RFinger41", 41},
    {"RFinger42", 42},
    {"PONYTAIL", 27},
    {"head_1", 27},
    {"Ground", 1},
    {"Jaw", 58},
    {"Right_Lower_Lip", 59},
    {"Lower_Lip", 60},
    {"Left_Lower_Lip", 61},
    {"Right_Mouth_Edge", 62},
    {"Left_Mouth_Edge", 63},
    {"Upper_Lip", 64},
    {"Right_Eyebrow", 65},
    {"Right_Eyelid", 66},
    {"Right_Eye", 67},
    {"Forehead", 68},
    {"Left_Eye", 69},
    {"Left_Eyelid", 70},
    {"Left_Eyebrow", 71},
    {"Right_Cheek", 72},
    {"Left_Cheek", 73},
    {"Right_Upper_Lip", 74},
    {"Left_Upper_Lip", 75},
    {"Hair", 76},
    {"Bip01", 77},
    {"NONE", 0},
};

// Body-part group of each bone identifier.
const unsigned char BoneGroups[] = {
    0, 0, 1, 6, 6, 6, 6, 9, 9, 9, 9, 1, 1, 1, 5, 5, 5, 4, 8, 8, 8, 7, 2, 2, 1, 1,
    1, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0,
};

// Identifiers run from 0 to 77 without gaps, one row each, which gives 78. A new bone needs a row
// here and a group entry at the index of its identifier.
static_assert(sizeof EngineBones / sizeof EngineBones[0] == 78, "one row per engine bone");
// More rows than bones, since aliases share an identifier: "Spine_1" and "Spine1" both give 12,
// "PONYTAIL" and "head_1" both 27.
static_assert(sizeof ToolBones / sizeof ToolBones[0] == 81, "one row per tool name");
static_assert(sizeof BoneGroups == 78, "one group per engine bone");

// N is deduced from the array, so one search serves both tables in spite of their different
// lengths. The first matching row wins: "lthigh" finds "LThigh" in the tool table and gives 3.
template <size_t N>
int FindBoneId(const BoneName (&table)[N], const char* name) {
  if (!name) return 0;
  for (const BoneName& row : table)
    if (StrCmpNoCase(row.name, name) == 0) return row.id;
  return 0;
}

}  // namespace

int BoneIdFromName(const char* name) { return FindBoneId(EngineBones, name); }

int BoneIdFromToolName(const char* name) { return FindBoneId(ToolBones, name); }

// Searches by identifier instead of indexing, because the rows are not in identifier order: row 0
// is "PELVIS" with identifier 2. A tool name taken through its identifier comes back in the
// engine's spelling, so "head_1" becomes 27 and then "PONYTAIL".
const char* BoneNameFromId(int id) {
  for (const BoneName& row : EngineBones)
    if (row.id == id) return row.name;
  return "NONE";
}

// Here the identifier is the index itself, so BoneGroups must follow the identifiers, not the rows
// of EngineBones. Identifier 17, "LEFT_HAND", gives 4; 27, "PONYTAIL", gives 0, the same as the
// out-of-range 78 or -1.
int BoneGroupFromId(int id) { return id >= 0 && id < int(sizeof BoneGroups) ? BoneGroups[id] : 0; }
