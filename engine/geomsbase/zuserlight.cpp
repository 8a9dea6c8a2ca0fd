/*
 * Turns a block of light properties into a renderer light primitive and draws the light's debug
 * shapes. ReadProperties fills the fields, then MakePrimitive creates the primitive, attaches it
 * to the node and writes its record. GetBounds depends on that primitive, so it fails until one
 * exists. The fields keep angles in degrees; each record gets them in radians.
 */
#include "engine/geomsbase/zuserlight.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zscalar.h"

ZGEOM_CLASSINFO(ZUSERLIGHT, "ZLIGHT", GEOMTYPE_ZUSERLIGHT, 0);

namespace {

// The renderer's light kind of each type that makes a primitive.
constexpr u32 KindOfType[] = {LIGHTKIND_POINT, LIGHTKIND_SPOT, LIGHTKIND_SPOTEX};

}  // namespace

void ZUSERLIGHT::ReadProperties(DBLK* block) {
  ZLIGHT::ReadProperties(block);
  s32 ints[3] = {};
  block->GetInts(ints, 3);
  m_type = ints[0];
  m_colour = u32(ints[1]);
  m_backColour = u32(ints[2]);
  float floats[6] = {};
  block->GetFloats(floats, 6);
  m_multiplier = floats[0];
  m_nearRange = floats[1];
  m_farRange = floats[2];
  m_hotSpotAngle = floats[3];
  m_fallOffAngle = floats[4];
  m_aspect = floats[5];
  block->NextGroup();
  if (m_type == Environment) {
    Z_FAIL("a user light is no environment light");
  } else if (m_type >= Omni && m_type <= SpotSquare) {
    // The range test also keeps m_type a valid index (0 to 2) into KindOfType, which MakePrimitive
    // reads unchecked.
    MakePrimitive();
  }
  ZEngineDataBase* database = EngineDataBase();
  // This has to follow MakePrimitive, since GetBounds sets no box while the node lacks a
  // primitive.
  if (database && database->GetListUser()) {
    GetBounds();
    SetChanged(true);
  }
}

// Each type gets the record of its own kind, so that the record written fits the primitive made.
void ZUSERLIGHT::MakePrimitive() {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !GetNode()) return;
  u32 kind = KindOfType[m_type];
  u32 primitive = prims->CreateLight(kind);
  // A zero handle means no light was made, so the node is left as it was.
  if (!primitive) return;
  GetNode()->SetPrimitive(primitive);
  ZLightRecord record;
  record.colour = m_colour;
  record.multiplier = m_multiplier;
  record.nearRange = m_nearRange;
  record.farRange = m_farRange;
  // For example, a fall-off of 90 degrees is written as about 1.571.
  record.fallOff = m_fallOffAngle * MathDegToRad;
  record.hotSpot = m_hotSpotAngle * MathDegToRad;
  record.aspect = m_aspect;
  WriteRecord(primitive, kind, record);
}

bool ZUSERLIGHT::GetBounds() {
  if (!GetNode() || !GetNode()->GetPrimitive()) return false;
  // The far range serves on all three axes, for spots too, so the box ignores direction and cone
  // angle.
  GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {m_farRange, m_farRange, m_farRange});
  return true;
}

void ZUSERLIGHT::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  if (!view || !ShowsDebugShapes()) return;
  ZLightRecord record;
  record.nearRange = m_nearRange;
  record.farRange = m_farRange;
  record.fallOff = m_fallOffAngle * MathDegToRad;
  record.hotSpot = m_hotSpotAngle * MathDegToRad;
  record.aspect = m_aspect;
  switch (m_type) {
    // The omni shapes need just the two ranges, so the record goes unused here.
    case Omni:
      DrawOmniShapes(view, mat, pos, m_nearRange, m_farRange);
      break;
    case Spot:
      DrawSpotShapes(view, mat, pos, record);
      break;
    case SpotSquare:
      DrawSquareSpotShapes(view, mat, pos, record);
      break;
    default:
      break;
  }
}
