/*
 * Keeps four flag bits on top of an ordinary light and finds the siblings that stand in for it
 * where characters are concerned. ReadProperties sets the bits and PreInit reads those of the
 * siblings, so the properties must be in place before PreInit runs. PreInit stores references, not
 * pointers, and the two getters resolve them afresh on each call.
 */
#include "engine/geomsbase/zenvironment.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZENVIRONMENT, "ZLIGHT", GEOMTYPE_ZENVIRONMENT, 0);

const char ZENVIRONMENT::PropertyTemplate[] =
    "bool AmbientEnable=1;bool FogEnable=1;bool CharacterLight=false;bool CharacterShadow=false;";
const char ZENVIRONMENT::CharacterPattern[] = "*_env_character*";

ZENVIRONMENT::ZENVIRONMENT(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZLIGHT(info, name, node) {
  ChangeLightFlags(ENVFLAG_AMBIENT | ENVFLAG_FOG, ~0u);
}

bool ZENVIRONMENT::GetBounds() {
  if (GetNode()) GetNode()->ClearBox();
  return true;
}

bool ZENVIRONMENT::Load(ZLoadGame* reader) {
  constexpr u32 Own = ENVFLAG_AMBIENT | ENVFLAG_FOG | ENVFLAG_CHARACTERLIGHT | ENVFLAG_CHARACTERSHADOW;
  // Taken before the base class's load, which may replace the flag word, and put back even when
  // that load fails.
  u32 own = GetLightFlags() & Own;
  bool loaded = ZLIGHT::Load(reader);
  ChangeLightFlags(own, Own);
  return loaded;
}

void ZENVIRONMENT::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  (void)view, (void)drawList, (void)mat, (void)pos;
}

void ZENVIRONMENT::ReadProperties(DBLK* block) {
  ZLIGHT::ReadProperties(block);
  // The current layout has whole numbers here, so a float marks an older one. Its values are read
  // only to move the block on to the settings below.
  if (block->GetType() == DBLK_FLOAT) {
    zstring parentName;
    if (ZGEOM* parent = GetParent()) parent->GetName(&parentName, true);
    SysCom->SetSource(ZSRC)->Printf("Old scene file %s: Please resave", parentName.c_str());
    if (block->GetType() == DBLK_LONG) {
      s32 dropped = 0;
      block->GetInts(&dropped, 1);
    } else {
      SysCom->SetSource(ZSRC)->Printf("Old scene file %s. Please resave.", parentName.c_str());
      float dropped[3];
      block->GetFloats(dropped, 3);
    }
  }
  s32 values[4] = {1, 1, 0, 0};
  block->GetInts(values, 2);
  // Scenes written before the character settings end here.
  if (block->GetType() == DBLK_LONG) block->GetInts(&values[2], 1);
  // Tested again, since a block may hold the third value and not the fourth; a missing one keeps
  // its default of 0.
  if (block->GetType() == DBLK_LONG) block->GetInts(&values[3], 1);
  const u32 bits[4] = {ENVFLAG_AMBIENT, ENVFLAG_FOG, ENVFLAG_CHARACTERLIGHT, ENVFLAG_CHARACTERSHADOW};
  u32 set = 0;
  // Values 1, 0, 1, 0 give 0x1000 | 0x4000 = 0x5000.
  for (int i = 0; i < 4; ++i) set |= values[i] ? bits[i] : 0;
  ChangeLightFlags(set, ENVFLAG_AMBIENT | ENVFLAG_FOG);
  block->NextGroup();
}

void ZENVIRONMENT::PreInit() {
  ZLIGHT::PreInit();
  // An environment that serves characters itself looks for no other; a reference of 0 makes the
  // getters answer this object.
  if (GetLightFlags() & (ENVFLAG_CHARACTERLIGHT | ENVFLAG_CHARACTERSHADOW)) return;
  ZGEOM* parent = GetParent();
  ZBaseGeom* top = parent ? parent->GetNode() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!top || !database) return;
  // Later matches replace earlier ones.
  for (ZBaseGeom* node = top->NextInSubtree(top); node; node = node->NextInSubtree(top)) {
    ZGEOM* match = node->GetOwner();
    // The walk covers the whole subtree, so the parent test is what limits it to siblings. The
    // kind test makes the cast below valid.
    if (!match || match->GetParent() != parent || !match->IsKindOf(GEOMTYPE_ZENVIRONMENT) ||
        WildcardCompare(match->GetShownName(), CharacterPattern) != 0)
      continue;
    u32 flags = static_cast<ZENVIRONMENT*>(match)->GetLightFlags();
    if (flags & ENVFLAG_CHARACTERLIGHT) m_characterLight = database->RefFromGeom(match);
    if (flags & ENVFLAG_CHARACTERSHADOW) m_characterShadow = database->RefFromGeom(match);
  }
}

ZENVIRONMENT* ZENVIRONMENT::LinkedOrSelf(u32 ref) {
  ZEngineDataBase* database = EngineDataBase();
  // A geom that is gone or of another kind falls back to this one, so the answer is never null.
  ZGEOM* linked = ref && database ? database->GeomFromRef(s32(ref)) : nullptr;
  return linked && linked->IsKindOf(GEOMTYPE_ZENVIRONMENT) ? static_cast<ZENVIRONMENT*>(linked) : this;
}

ZENVIRONMENT* ZENVIRONMENT::GetCharacterLightEnv() { return LinkedOrSelf(m_characterLight); }

ZENVIRONMENT* ZENVIRONMENT::GetCharacterShadowEnv() { return LinkedOrSelf(m_characterShadow); }

void ZENVIRONMENT::SetLightValue(float value) {
  // Comes before the primitive is read from the node, since making it unique may change which one
  // that is.
  MakePrimitiveUnique();
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = GetNode() ? GetNode()->GetPrimitive() : 0;
  ZLightRecord record;
  // The record is read first so that its other fields keep their values.
  if (prims && primitive && prims->GetConstantLight(primitive, &record)) {
    record.multiplier = value;
    prims->SetConstantLight(primitive, record);
  }
  SetChanged(true);
}
