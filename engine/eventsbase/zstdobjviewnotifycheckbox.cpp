/*
 * Measures the boxes while the properties are read, keeps them in one engine-allocated block and
 * gives that block away at start. The boxes are a snapshot, so later movement of the geoms does
 * not change them. m_boxes tells who owns the block: it is set from the building or copying until
 * OnStart passes the block on or frees it. A second OnStart therefore does nothing, and the
 * destructor frees only a block that was not handed over.
 */
#include "engine/eventsbase/zstdobjviewnotifycheckbox.h"

#include <cstring>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zcameraviewnotify.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZSTDOBJ_ViewNotifyCheckBox, "ViewNotifyCheckBox", "ZSTDOBJ", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_INACTIVEOWNER);

namespace {

void StoreFloat(u8* at, float value) {
  u32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoreLE32(at, bits);
}

// Fills one BoxSize: the minimum in bytes 0 to 11, the maximum in bytes 12 to 23.
void StoreCorners(u8* at, const ZVec3& minimum, const ZVec3& maximum) {
  for (int k = 0; k < 3; ++k) {
    StoreFloat(at + 4 * k, minimum[k]);
    StoreFloat(at + 12 + 4 * k, maximum[k]);
  }
}

}  // namespace

ZSTDOBJ_ViewNotifyCheckBox::~ZSTDOBJ_ViewNotifyCheckBox() { FreeBoxes(); }

void ZSTDOBJ_ViewNotifyCheckBox::FreeBoxes() {
  EngineFree(m_boxes);
  m_boxes = nullptr;
}

void ZSTDOBJ_ViewNotifyCheckBox::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // Read before BuildBoxes, which stores the parameter in the block.
  m_param = reader->GetLong();
  SMALLREFTAB listed;
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&listed);
  BuildBoxes(&listed);
}

void ZSTDOBJ_ViewNotifyCheckBox::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZSTDOBJ_ViewNotifyCheckBox*>(other);
  if (!source) return;
  m_param = source->m_param;
  FreeBoxes();
  // A source that has already handed its block over leaves the copy without one.
  if (!source->m_boxes) return;
  // The block is duplicated, not shared, because each routine frees its block or gives it away.
  // The size follows from the count stored in it: two listed geoms make 32 + 2 × 24 = 80 bytes.
  u32 size = HeaderSize + BoxSize * LoadLE32(source->m_boxes);
  m_boxes = static_cast<u8*>(EngineAlloc(size));
  if (m_boxes) std::memcpy(m_boxes, source->m_boxes, size);
}

void ZSTDOBJ_ViewNotifyCheckBox::WorldBox(ZGEOM* geom, ZVec3* minimum, ZVec3* maximum) {
  ZMat3 mat;
  ZVec3 pos;
  geom->GetWorldMatPos(&mat, &pos);
  ZBaseGeom* node = geom->GetNode();
  ZVec3 centre = node ? node->GetBoundCenter() : ZVec3{};
  ZVec3 extent = node ? node->GetBoundSize() : ZVec3{};
  ZVec3 world = pos + mat.LocalToParent(centre);
  // Turns the half size into the half size of the enclosing upright box: (2, 1, 1) rotated by 90
  // degrees about z becomes (1, 2, 1).
  Mat3AbsTransform(mat, extent);
  *minimum = world - extent;
  *maximum = world + extent;
}

void ZSTDOBJ_ViewNotifyCheckBox::BuildBoxes(REFTAB* table) {
  FreeBoxes();
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  // The references are resolved first, because the block's size and its count must cover only the
  // geoms that exist.
  std::vector<ZGEOM*> listed;
  for (int i = 0; table && i < table->GetCount(); ++i) {
    u32 ref = u32(table->GetAt(i));
    if (ZGEOM* geom = GeomOfRef(s32(ref))) {
      listed.push_back(geom);
    } else {
      SysCom->SetSource(ZSRC)->Printf("WARNING: ViewNotifyCheckBox on %s: listed geom %u does not exist",
                                      owner->GetShownName(), ref);
    }
  }
  u32 n = u32(listed.size());
  m_boxes = static_cast<u8*>(EngineAlloc(HeaderSize + BoxSize * n));
  if (!m_boxes) return;
  StoreLE32(m_boxes, n);
  StoreLE32(m_boxes + 4, u32(m_param));
  ZVec3 minimum, maximum;
  WorldBox(owner, &minimum, &maximum);
  // The own box belongs to the header: 8 bytes of count and parameter plus 24 of corners give
  // HeaderSize, where the listed boxes begin.
  StoreCorners(m_boxes + 8, minimum, maximum);
  for (u32 i = 0; i < n; ++i) {
    WorldBox(listed[i], &minimum, &maximum);
    StoreCorners(m_boxes + HeaderSize + BoxSize * i, minimum, maximum);
  }
}

void ZSTDOBJ_ViewNotifyCheckBox::OnStart() {
  if (!m_boxes) return;
  ZEngineDataBase* database = EngineDataBase();
  s32 handle = 0;
  if (database) database->GetSceneCom()->GetLongValue(ZCAMERA_ViewNotify::PublishedName, &handle);
  if (ZCAMERA_ViewNotify* notify = ZCAMERA_ViewNotify::FromHandle(REF(handle))) {
    notify->AddCheckBox(m_boxes);
    // The notify routine owns the block now; keeping the pointer would make the destructor free it
    // a second time.
    m_boxes = nullptr;
    return;
  }
  ZGEOM* owner = GetAttachedGeom();
  SysCom->SetSource(ZSRC)->Printf("WARNING: ViewNotifyCheckBox on %s found no view-notify routine",
                                  owner ? owner->GetShownName() : "<NONAME>");
  FreeBoxes();
}

void ZSTDOBJ_ViewNotifyCheckBox::PostLoad(int pass) {
  // Acts on the first pass only. When the block is already gone, OnStart returns at once.
  if (pass == 0) OnStart();
}

bool ZSTDOBJ_ViewNotifyCheckBox::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_param);
  return true;
}

bool ZSTDOBJ_ViewNotifyCheckBox::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_param);
  return true;
}
