/*
 * Reads and edits light records held by the renderer, and keeps the light's own state in one word
 * of flags. The setters of the omni, spot and square-spot classes all go through EditRecord, which
 * gives the node a primitive of its own, reads the record, changes it and writes it back. Bounds
 * and debug drawing read the same record, so a light without a node, a primitive or the renderer's
 * primitive control gets no box and draws nothing. Switching and activation change node flags and
 * mark the light as changed for the light lists.
 */
#include "engine/geomsbase/zlight.h"

#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

// The base class makes no geoms of its own.
extern "C" ZGEOMCLASSINFO ZLIGHT_ClassInfo;
ZGEOMCLASSINFO ZLIGHT_ClassInfo("ZLIGHT", sizeof(ZLIGHT), "ZGEOM", GEOMTYPE_ZLIGHT, 0, nullptr);
ZGEOM_CLASSINFO(ZSPOTLIGHT, "ZLIGHT", GEOMTYPE_ZSPOTLIGHT, 0);
ZGEOM_CLASSINFO(ZSPOTLIGHTSQUARE, "ZLIGHT", GEOMTYPE_ZSPOTLIGHTSQUARE, 0);
ZGEOM_CLASSINFO(ZOMNILIGHT, "ZLIGHT", GEOMTYPE_ZOMNILIGHT, 0);

namespace {

// Node flags a light sets when it is switched on and off.
constexpr u32 NodeLightOn = ZBaseGeom::NoRoomLists;
// An activated light also marks its light list dirty; a deactivated one sets Inactive instead, and
// OnActiveChanged clears that bit again on activation.
constexpr u32 ActivatedNode = ZBaseGeom::LightChanged | ZBaseGeom::LightListDirty;
constexpr u32 DeactivatedNode = ZBaseGeom::LightChanged | ZBaseGeom::Inactive;

}  // namespace

ZLIGHT::ZLIGHT(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {
  FollowLightDisplay();
}

ZLIGHT::~ZLIGHT() {
  if (!GetNode()) return;
  // A light that goes stops counting itself into the nodes it lit.
  GetNode()->SetLightActive(false);
  // Comes after SetLightActive(false), so that the light already counts as inactive when the lit
  // nodes are updated.
  GetNode()->UpdateLitNodes();
}

void ZLIGHT::FollowLightDisplay() {
  ZEngineDataBase* database = EngineDataBase();
  // Only sets the bit and never clears it: a light that is already shown stays shown when the
  // database's light display is off.
  if (database && database->GetLightDisplay()) SetFlags(GEOMDEBUG_DRAW, GEOMDEBUG_DRAW);
}

// Record access -----------------------------------------------------------------------------------

bool ZLIGHT::ReadRecord(u32 kind, ZLightRecord* record) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = GetNode() ? GetNode()->GetPrimitive() : 0;
  // A true result therefore also proves that the node and its primitive exist. EditRecord and the
  // spot lights' GetBounds use the node afterwards without another test.
  if (!prims || !primitive) return false;
  switch (kind) {
    case LIGHTKIND_POINT:
      return prims->GetPointLight(primitive, record);
    case LIGHTKIND_SPOT:
      return prims->GetSpotLight(primitive, record);
    case LIGHTKIND_SPOTEX:
      return prims->GetSpotLightEx(primitive, record);
    default:
      return false;
  }
}

bool ZLIGHT::WriteRecord(u32 primitive, u32 kind, const ZLightRecord& record) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !primitive) return false;
  switch (kind) {
    case LIGHTKIND_POINT:
      return prims->SetPointLight(primitive, record);
    case LIGHTKIND_SPOT:
      return prims->SetSpotLight(primitive, record);
    case LIGHTKIND_SPOTEX:
      return prims->SetSpotLightEx(primitive, record);
    default:
      return false;
  }
}

template <class Edit>
bool ZLIGHT::EditRecord(u32 kind, Edit edit) {
  // Has to come before the read, because it may give the node another primitive. The handle is
  // fetched again for the write for the same reason, so the change lands in the private copy.
  MakePrimitiveUnique();
  ZLightRecord record;
  if (!ReadRecord(kind, &record)) return false;
  edit(record);
  return WriteRecord(GetNode()->GetPrimitive(), kind, record);
}

void ZLIGHT::SetRecordMultiplier(u32 kind, float value) {
  EditRecord(kind, [value](ZLightRecord& record) { record.multiplier = value; });
  // Marks the light as changed even when no record could be edited. The colour and word setters
  // leave this flag alone.
  SetChanged(true);
}

void ZLIGHT::SetRecordColour(u32 kind, u32 colour) {
  EditRecord(kind, [colour](ZLightRecord& record) { record.colour = colour; });
}

void ZLIGHT::SetRecordWord(u32 kind, float ZLightRecord::*word, float value) {
  EditRecord(kind, [word, value](ZLightRecord& record) { record.*word = value; });
}

float ZLIGHT::GetRecordWord(u32 kind, float ZLightRecord::*word) {
  ZLightRecord record;
  // A failed read gives 0, which a caller can't tell from a stored value of 0.
  return ReadRecord(kind, &record) ? record.*word : 0.0f;
}

void ZLIGHT::MakePrimitiveUnique() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = GetNode() ? GetNode()->GetPrimitive() : 0;
  // Records made at run time belong to one node already; the scene's may be shared.
  if (!prims || !primitive || prims->IsDynamicPrim(primitive)) return;
  // A result of 0 means that no copy was made, and the node then keeps the primitive it has.
  if (u32 copy = prims->DuplicatePrim(primitive, 0)) GetNode()->SetPrimitive(copy);
}

// Switching ------------------------------------------------------------------------------------------

void ZLIGHT::TurnOff() {
  // ModifyFlags takes the bits to set first and the bits to clear second, so this clears the flag
  // that TurnOn sets.
  if (GetNode()) GetNode()->ModifyFlags(0, NodeLightOn);
  m_lightFlags = (m_lightFlags & ~LIGHTFLAG_ON) | LIGHTFLAG_CHANGED;
}

void ZLIGHT::TurnOn() {
  if (GetNode()) GetNode()->ModifyFlags(NodeLightOn, 0);
  m_lightFlags |= LIGHTFLAG_ON | LIGHTFLAG_CHANGED;
}

void ZLIGHT::OnActiveChanged(bool active) {
  ZGEOM::OnActiveChanged(active);
  m_lightFlags |= LIGHTFLAG_CHANGED;
  ZBaseGeom* node = GetNode();
  // A node without a light list handle gets no flag changes here; the light has only been marked
  // as changed.
  if (!node || !node->GetLightListHandle()) return;
  if (active) {
    node->ModifyFlags(ActivatedNode, ZBaseGeom::Inactive);
  } else {
    node->ModifyFlags(DeactivatedNode, 0);
    // Runs once Inactive is set and before the light's own list is updated. Activation has no such
    // step and relies on the dirty flag instead.
    node->UpdateLitNodes();
  }
  node->UpdateLightList();
}

// Bounds -----------------------------------------------------------------------------------------

bool ZLIGHT::GetBounds() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZBaseGeom* node = GetNode();
  ZVec3 centre, halfSize;
  if (!prims || !node || !node->GetPrimitive() ||
      !prims->GetPrimBounds(node->GetPrimitive(), &centre, &halfSize))
    return false;
  node->SetBox(centre, halfSize);
  return true;
}

bool ZLIGHT::SetSpotBox(float farRange, float fallOff) {
  // The cone's widest section at the far range, as the renderer sizes it.
  float side = std::cos(fallOff) * farRange * std::tan(fallOff);
  GetNode()->SetBox({0.0f, 0.0f, farRange * 0.5f}, {side, side, farRange * 0.5f});
  return true;
}

bool ZLIGHT::IsExcludedFromBounds() {
  // Either bit is enough to count the light in: the debug display, or the mark that ReadProperties
  // sets.
  return !(GetFlags() & GEOMDEBUG_DRAW) && !(m_lightFlags & LIGHTFLAG_INBOUNDS);
}

bool ZSPOTLIGHT::GetBounds() {
  ZLightRecord record;
  return ReadRecord(LIGHTKIND_SPOT, &record) && SetSpotBox(record.farRange, record.fallOff);
}

bool ZSPOTLIGHTSQUARE::GetBounds() {
  ZLightRecord record;
  return ReadRecord(LIGHTKIND_SPOTEX, &record) && SetSpotBox(record.farRange, record.fallOff);
}

// Properties, copies and saved games ---------------------------------------------------------------

void ZLIGHT::ReadProperties(DBLK* block) {
  ZGEOM::ReadProperties(block);
  // A leading float marks the old layout. Its values are read only to step over them: two floats,
  // then either an integer and a float or a float and three integers. Both branches have to use up
  // exactly these entries, so that the three integers read below are the right ones.
  if (block->GetType() == DBLK_DOUBLE) {
    zstring parentName;
    if (ZGEOM* parent = GetParent()) parent->GetName(&parentName, true);
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Light below %s has the old light format: re-save the scene file\n", parentName.c_str());
    float floats[2];
    s32 ints[3];
    block->GetFloats(floats, 2);
    if (block->GetType() == DBLK_LONG) {
      block->GetInts(ints, 1);
      block->GetFloats(floats, 1);
    } else {
      block->GetFloats(floats, 1);
      block->GetInts(ints, 3);
    }
  }
  s32 values[3] = {};
  block->GetInts(values, 3);
  // Only the third integer is used. The array starts at zero, so an entry that isn't filled in
  // clears the flag.
  SetLightFlag(LIGHTFLAG_INBOUNDS, values[2] != 0);
  block->NextGroup();
}

void ZOMNILIGHT::ReadProperties(DBLK* block) {
  // The base call ends the light's own group, and the NextGroup after it ends the group of this
  // class. The spot classes follow the same pattern, so the base call has to stay first.
  ZLIGHT::ReadProperties(block);
  block->NextGroup();
}

void ZSPOTLIGHT::ReadProperties(DBLK* block) {
  ZLIGHT::ReadProperties(block);
  // Scene files of the older format carry three more values.
  if (block->GetType() == DBLK_DOUBLE) {
    float skipped[3];
    block->GetFloats(skipped, 3);
  }
  block->NextGroup();
}

void ZSPOTLIGHTSQUARE::ReadProperties(DBLK* block) {
  ZLIGHT::ReadProperties(block);
  block->NextGroup();
}

void ZLIGHT::CopyFrom(ZGEOM* other) {
  // The cast gives null for a null source or one that isn't a light, and the flags then stay as
  // they are. Otherwise the whole word is copied, including the on and changed bits.
  if (auto* light = dynamic_cast<ZLIGHT*>(other)) m_lightFlags = light->m_lightFlags;
  ZGEOM::CopyExtraData(other);
  // Applied again after the copy, so that the new light is shown while the light display is on.
  FollowLightDisplay();
}

bool ZLIGHT::Save(ZSaveGame* writer) {
  if (!ZGEOM::Save(writer)) return false;
  writer->Write(s32(m_lightFlags));
  return true;
}

bool ZLIGHT::Load(ZLoadGame* reader) {
  if (!ZGEOM::Load(reader)) return false;
  s32 flags = 0;
  // Reads the one signed 32-bit word that Save writes after the base state; the two have to stay
  // in step. If the base load fails, the flags are left untouched.
  reader->Read(&flags);
  m_lightFlags = u32(flags);
  return true;
}

// Debug shapes -------------------------------------------------------------------------------------

void ZLIGHT::DrawOmniShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos, float nearRange,
                            float farRange) {
  view->DrawDebugLightMarker(mat, pos, DebugBit8());
  view->DrawDebugSphere(mat, pos, farRange, DebugBit8());
  view->DrawDebugSphere(mat, pos, nearRange, DebugBit8());
}

void ZLIGHT::DrawSpotShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos, const ZLightRecord& record) {
  view->DrawDebugLightMarker(mat, pos, DebugBit8());
  // The outer cone pairs the fall-off angle with the far range, and the inner one pairs the
  // hot-spot angle with the near range. The square shapes use the same pairs plus the aspect, and
  // draw no light marker.
  view->DrawDebugCone(mat, pos, record.fallOff, record.farRange, DebugBit8());
  view->DrawDebugCone(mat, pos, record.hotSpot, record.nearRange, DebugBit8());
}

void ZLIGHT::DrawSquareSpotShapes(ZViewBase* view, const ZMat3& mat, const ZVec3& pos,
                                  const ZLightRecord& record) {
  view->DrawDebugSquareCone(mat, pos, record.hotSpot, record.nearRange, record.aspect, DebugBit8());
  view->DrawDebugSquareCone(mat, pos, record.fallOff, record.farRange, record.aspect, DebugBit8());
}

void ZOMNILIGHT::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  ZLightRecord record;
  // The tests run from left to right, so the record is fetched only when there is a view and the
  // debug display is on. The spot lights do the same with their own record kinds.
  if (view && ShowsDebugShapes() && ReadRecord(LIGHTKIND_POINT, &record))
    DrawOmniShapes(view, mat, pos, record.nearRange, record.farRange);
}

void ZSPOTLIGHT::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  ZLightRecord record;
  if (view && ShowsDebugShapes() && ReadRecord(LIGHTKIND_SPOT, &record))
    DrawSpotShapes(view, mat, pos, record);
}

void ZSPOTLIGHTSQUARE::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  ZLightRecord record;
  if (view && ShowsDebugShapes() && ReadRecord(LIGHTKIND_SPOTEX, &record))
    DrawSquareSpotShapes(view, mat, pos, record);
}
