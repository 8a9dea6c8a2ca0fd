#include "LWBackground/checkinsidebox.h"

#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/triggervolume.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_CheckInsideBox = CheckInsideBox;
ZROUT_CLASSINFO(ZGEOM_CheckInsideBox, "CheckInsideBox", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_TIMER);

namespace {

// The geom below and including the node whose object is the block; null when none is.
ZGEOM* GeomInTree(ZBaseGeom* node, const void* block) {
  for (; node; node = node->GetNextSibling()) {
    if (node->GetOwner() == block) return node->GetOwner();
    if (ZGEOM* found = GeomInTree(node->GetFirstChild(), block)) return found;
  }
  return nullptr;
}

REF HandleOf(ZGEOM* geom) { return SysMem && geom ? SysMem->RefOf(geom) : 0; }

}  // namespace

CheckInsideBox::CheckInsideBox() {
  m_msgInside = LevelObjects::Message("CIB_Inside");
  m_msgEmpty = LevelObjects::Message("CIB_Empty");
}

ZGEOM* CheckInsideBox::SceneGeomOfHandle(REF handle) {
  // A handle may name any block: it is taken for a geom only when the scene tree holds that geom.
  void* block = SysMem && handle ? SysMem->RefToPointer(handle) : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return block && root ? GeomInTree(root->GetNode(), block) : nullptr;
}

void CheckInsideBox::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  m_hWatched = REF(reader->GetInt());
  m_hReceivers = REF(reader->GetInt());
  m_watched = ZGEOM::RefOf(SceneGeomOfHandle(m_hWatched));
  m_receivers = ZGEOM::RefOf(SceneGeomOfHandle(m_hReceivers));
  m_insideCount = 0;
  if (owner) owner->SetHidden(true);
}

s32 CheckInsideBox::CountInside() {
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_watched));
  if (!list) return 0;
  ZGEOM* own = GetAttachedGeom();
  s32 inside = 0;
  const int members = list->GetMemberCount();
  for (int i = 0; i < members; i++)
    if (TriggerVolume::Holds(own, ZGEOM::GeomOf(list->GetMember(i)))) inside++;
  return inside;
}

void CheckInsideBox::OnTimer() {
  const s32 inside = CountInside();
  const s32 before = m_insideCount;
  // Stored first: a receiver may delete the box, and this routine with it.
  m_insideCount = inside;
  if (inside > 0 && before == 0)
    Tell(m_msgInside);
  else if (inside == 0 && before != 0)
    Tell(m_msgEmpty);
}

void CheckInsideBox::Tell(u16 message) {
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_receivers));
  if (!list || !message) return;
  // Receivers may change the list: the members are taken before the first is told.
  std::vector<u32> members;
  for (int i = 0; i < list->GetMemberCount(); i++) members.push_back(list->GetMember(i));
  for (u32 member : members)
    if (ZGEOM* receiver = ZGEOM::GeomOf(member)) receiver->ReceiveMessage(message, 0, nullptr);
}

void CheckInsideBox::SetLists(u32 watched, u32 receivers) {
  ZGEOM* watchedList = ZGEOM::GeomOf(watched);
  ZGEOM* receiverList = ZGEOM::GeomOf(receivers);
  m_watched = ZGEOM::RefOf(watchedList);
  m_receivers = ZGEOM::RefOf(receiverList);
  m_hWatched = HandleOf(watchedList);
  m_hReceivers = HandleOf(receiverList);
}

bool CheckInsideBox::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  const u32 watched = ZGEOM::RefOf(ZGEOM::GeomOf(m_watched));
  const u32 receivers = ZGEOM::RefOf(ZGEOM::GeomOf(m_receivers));
  writer->Write(watched)->Write(receivers)->Write(watched)->Write(receivers)->Write(m_insideCount);
  return true;
}

bool CheckInsideBox::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 handleSlots[2] = {};
  u32 watched = 0, receivers = 0;
  reader->Read(&handleSlots[0]);
  reader->Read(&handleSlots[1]);
  reader->Read(&watched);
  reader->Read(&receivers);
  reader->Read(&m_insideCount);
  SetLists(watched, receivers);
  return true;
}
