// The display's order markers and the maths of the geoms it draws in front of the camera.
//
// Order markers are copies of the scene's marker models, made once and switched on and off: two pools
// of 12 pairs (a vertical post and a horizontal plate), one for the defend and one for the scout
// marker. A pair's handle is its place in the pool plus one; a pair is free while its vertical copy
// is switched off. The pools keep GeomRefs only, so a copy the scene deleted reads as missing.
#include <algorithm>
#include <cmath>

#include "LWBackground/zlwprivatestdobj.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// A switched-off, moving copy of the model beside it; null when the model or its place is missing.
ZGEOM* MakeMarkerCopy(ZGEOM* model) {
  if (!model || !model->GetParent() || !model->GetParent()->IsGroup()) return nullptr;
  auto* parent = static_cast<ZGROUP*>(model->GetParent());
  ZGEOM* copy = model->DuplicateInto(parent, nullptr, nullptr, nullptr, true);
  if (!copy) return nullptr;
  const u32 ref = ZGEOM::RefOf(copy);
  // The class's own state (a private object's billboard mode) comes with the copy.
  copy->CopyFrom(model);
  copy->GetNode()->SetDynamic(true);
  if (!copy->Initialise() || !ZGEOM::RefAlive(ref)) return nullptr;
  copy->Deactivate();
  return copy;
}

void MakePool(ZOnScreenDisplay::OrderMarkerPool* pool, u32 verticalModel, u32 horizontalModel) {
  for (ZOnScreenDisplay::OrderMarkerPair& pair : *pool) {
    // Each copy may run routines when it is made: resolve the models anew every time.
    pair.vertical = ZGEOM::RefOf(MakeMarkerCopy(ZGEOM::GeomOf(verticalModel)));
    pair.horizontal = ZGEOM::RefOf(MakeMarkerCopy(ZGEOM::GeomOf(horizontalModel)));
  }
}

bool IsSwitchedOn(ZGEOM* geom) {
  return geom && geom->GetNode() && !geom->GetNode()->Has(ZBaseGeom::Inactive);
}

// Switches the copy on at the world placement and lets its routines take the new place as their own.
void ShowMarkerCopy(ZGEOM* copy, const ZMat3* mat, const ZVec3& position) {
  if (!copy) return;
  const u32 ref = ZGEOM::RefOf(copy);
  copy->Activate();
  if (mat) {
    ZMat3 localMat = *mat;
    ZVec3 localPos = position;
    copy->WorldToParentMatPos(&localMat, &localPos);
    copy->SetMatPos(localMat, localPos);
  } else {
    copy->SetPos(copy->WorldToParentPoint(position));
  }
  if (ZGEOM::RefAlive(ref)) copy->ReceiveMessage(EngineMessageId("ReloadRelativePos"), 0, nullptr);
}

void HideMarkerCopy(u32 ref) {
  if (ZGEOM* copy = ZGEOM::GeomOf(ref)) copy->Deactivate();
}

}  // namespace

// Order-marker pools ---------------------------------------------------------------------------------

void ZOnScreenDisplay::MakeOrderMarkerPools(u32 scoutVertical, u32 scoutHorizontal, u32 defendVertical,
                                            u32 defendHorizontal) {
  MakePool(&m_scoutMarkers, scoutVertical, scoutHorizontal);
  MakePool(&m_defendMarkers, defendVertical, defendHorizontal);
}

ZOnScreenDisplay::OrderMarkerPool* ZOnScreenDisplay::PoolOf(s32 kind) {
  return kind == DefendMarker ? &m_defendMarkers : kind == ScoutMarker ? &m_scoutMarkers : nullptr;
}

const ZOnScreenDisplay::OrderMarkerPool* ZOnScreenDisplay::GetOrderMarkerPool(s32 kind) const {
  return const_cast<ZOnScreenDisplay*>(this)->PoolOf(kind);
}

s32 ZOnScreenDisplay::PlaceOrderMarker(const ZVec3& position, const ZVec3& direction, s32 kind) {
  OrderMarkerPool* pool = PoolOf(kind);
  if (!pool) return 0;
  for (size_t index = 0; index < pool->size(); ++index) {
    const OrderMarkerPair pair = (*pool)[index];
    ZGEOM* vertical = ZGEOM::GeomOf(pair.vertical);
    if (!vertical || IsSwitchedOn(vertical)) continue;
    ShowMarkerCopy(vertical, nullptr, position);
    ZMat3 plate;
    Mat3FromDirection(plate, &direction, nullptr);
    ShowMarkerCopy(ZGEOM::GeomOf(pair.horizontal), &plate, position);
    return s32(index) + 1;
  }
  return 0;
}

void ZOnScreenDisplay::RemoveOrderMarker(s32 handle, s32 kind) {
  OrderMarkerPool* pool = PoolOf(kind);
  if (!pool || handle < 1 || handle > OrderMarkerPairs) return;
  const OrderMarkerPair pair = (*pool)[size_t(handle - 1)];
  HideMarkerCopy(pair.vertical);
  HideMarkerCopy(pair.horizontal);
}

void ZOnScreenDisplay::BindOrderMarkers(ZGEOM* camera) {
  for (const OrderMarkerPool* pool : {&m_defendMarkers, &m_scoutMarkers})
    for (const OrderMarkerPair& pair : *pool)
      for (u32 ref : {pair.vertical, pair.horizontal})
        if (auto* copy = dynamic_cast<ZLWPRIVATESTDOBJ*>(ZGEOM::GeomOf(ref))) copy->SetCamera(camera);
}

void ZOnScreenDisplay::SaveOrderMarkers(ZSaveGame* writer) const {
  for (const OrderMarkerPool* pool : {&m_defendMarkers, &m_scoutMarkers}) {
    writer->Write(s32(pool->size()));
    for (const OrderMarkerPair& pair : *pool) writer->Write(s32(pair.vertical))->Write(s32(pair.horizontal));
  }
}

bool ZOnScreenDisplay::LoadOrderMarkers(ZLoadGame* reader) {
  OrderMarkerPool loaded[2] = {};
  for (OrderMarkerPool& pool : loaded) {
    s32 count = 0;
    reader->Read(&count);
    if (reader->HasFailed() || count < 0 || count > OrderMarkerPairs) {
      reader->SetFailed();
      return false;
    }
    for (s32 i = 0; i < count; ++i) {
      s32 vertical = 0, horizontal = 0;
      reader->Read(&vertical);
      reader->Read(&horizontal);
      pool[size_t(i)] = {u32(vertical), u32(horizontal)};
    }
  }
  if (reader->HasFailed()) return false;
  m_defendMarkers = loaded[0];
  m_scoutMarkers = loaded[1];
  return true;
}

// Crosshair and wheel --------------------------------------------------------------------------------

ZOnScreenDisplay::HudView ZOnScreenDisplay::HudViewOf(ZCAMERA* camera, float width, float height) {
  return {width, height, camera->GetFov(), camera->GetScaleY()};
}

s32 ZOnScreenDisplay::CrossHairToDraw(u32 mode, bool wheelOpen, bool disabled, s32 kind) {
  const bool shown = (mode & 0x1) && !wheelOpen && !disabled;
  return shown && kind > 0 && kind < CrossHairKinds ? kind : 0;
}

namespace {

// The crosshair's scale: the screen-filling crosshairs grow until their box meets the nearer pair of
// screen edges; a box without size keeps the others' scale.
float CrossHairScale(s32 kind, const ZOnScreenDisplay::HudView& view, const ZVec3& halfSize) {
  const bool fills =
      kind == ZOnScreenDisplay::SniperCrossHair || kind == ZOnScreenDisplay::BinocularsCrossHair;
  if (!fills || !(halfSize.x > 0.0f) || !(halfSize.y > 0.0f)) return 1.0f;
  return std::min(view.height / halfSize.y, view.width / halfSize.x);
}

// The depth at which one unit across is one pixel for a scale of 1 (the camera's focal factor times
// the screen width, shrunk by the scale).
float HudDepth(const ZOnScreenDisplay::HudView& view, float scale) {
  const float focal = 0.5f / std::tan(view.fov * 0.5f);
  return focal * view.width / scale;
}

}  // namespace

ZVec3 ZOnScreenDisplay::CrossHairPosition(s32 kind, const HudView& view, float offsetX, float offsetY,
                                          const ZVec3& halfSize) {
  const float scale = CrossHairScale(kind, view, halfSize);
  const float across = view.width / scale;
  // The camera's aspect factor stretches y on the screen: divide it out so the offset lands as given.
  return {across * offsetX, -(across * offsetY) / view.aspect, HudDepth(view, scale)};
}

ZVec3 ZOnScreenDisplay::WheelPiecePosition(const HudView& view, bool doubleDepth) {
  return {0.0f, 0.0f, HudDepth(view, 1.0f) * (doubleDepth ? 2.0f : 1.0f)};
}

const char* ZOnScreenDisplay::WheelPieceName(s32 segment, bool highlighted) {
  // Segment order: right, then counter-clockwise around the centre, then the centre.
  static constexpr const char* Pieces[WheelSegments][2] = {
      {"wiRight_0", "wiRight_1"},   {"wiTopRight_0", "wiTopRight_1"},
      {"wiTop_0", "wiTop_1"},       {"wiTopLeft_0", "wiTopLeft_1"},
      {"wiLeft_0", "wiLeft_1"},     {"wiBottomLeft_0", "wiBottomLeft_1"},
      {"wiBottom_0", "wiBottom_1"}, {"wiBottomRight_0", "wiBottomRight_1"},
      {"wiMiddle_0", "wiMiddle_1"},
  };
  return segment >= 0 && segment < WheelSegments ? Pieces[segment][highlighted ? 1 : 0] : nullptr;
}
