#include "engine/eventsbase/zstdobjshotactivate.h"

#include <algorithm>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZSTDOBJ_ShotActivate, "ShotActivate", "ZSTDOBJ", 0, EVENT_INIT | EVENT_KEEPDATA);

namespace {

const char* NameOf(ZGEOM* geom) { return geom->GetName() ? geom->GetName() : "<NONAME>"; }

void AppendRefs(DBREAD* reader, std::vector<u32>* refs) {
  SMALLREFTAB table;
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&table);
  for (int i = 0; i < table.GetCount(); ++i) refs->push_back(u32(table.GetAt(i)));
}

}  // namespace

void ZSTDOBJ_ShotActivate::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_refs.clear();
  AppendRefs(reader, &m_refs);
  m_deleteStart = m_refs.size();
  AppendRefs(reader, &m_refs);
  m_msgHit = EngineMessageId("ProjectileHit");
  m_msgCanPenetrate = EngineMessageId("CanPenetrate");
  m_msgAdjustSound = EngineMessageId("MsgAdjustSoundGraph");
  m_msgNotifyDuplicate = EngineMessageId("MSG_NOTIFYDUPLICATEGEOM");
}

void ZSTDOBJ_ShotActivate::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* shot = dynamic_cast<ZSTDOBJ_ShotActivate*>(other);
  if (!shot) return;
  m_refs = shot->m_refs;
  m_deleteStart = shot->m_deleteStart;
  m_msgHit = shot->m_msgHit;
  m_msgCanPenetrate = shot->m_msgCanPenetrate;
  m_msgAdjustSound = shot->m_msgAdjustSound;
  m_msgNotifyDuplicate = shot->m_msgNotifyDuplicate;
}

bool ZSTDOBJ_ShotActivate::DeletesOwner() const {
  u32 own = ZGEOM::RefOf(GetAttachedGeom());
  return own && std::find(m_refs.begin() + ptrdiff_t(m_deleteStart), m_refs.end(), own) != m_refs.end();
}

int ZSTDOBJ_ShotActivate::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgCanPenetrate)) {
    ZCanPenetrateRecord* question = ZMsgRecord<ZCanPenetrateRecord>::From(data);
    if (question && DeletesOwner()) {
      question->answer = 1;
      return 0;
    }
  }
  if (IsMessage(message, m_msgHit)) {
    if (m_fired) return 0;
    // Only a live hit record counts: a number sent under the name is no hit.
    const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data);
    if (!hit) return 0;
    Fire(hit->query);
  } else if (IsMessage(message, m_msgNotifyDuplicate)) {
    m_notifyTarget = u32(data);
  }
  return 0;
}

void ZSTDOBJ_ShotActivate::Fire(const ZColiLine* hit) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  m_fired = true;
  u32 ownerRef = ZGEOM::RefOf(owner);
  {
    float full = 1.0f;
    ZMsgRecord<float> sent(&full);
    owner->ReceiveMessage(m_msgAdjustSound, sent.Data(), nullptr);
  }
  if (!ZGEOM::RefAlive(ownerRef)) return;
  ZBaseGeom* hitNode = hit && hit->hitObject ? hit->hitObject->GetNode() : nullptr;
  if (!hitNode) {
    MarkForRemoval();
    return;
  }
  SysCom->SetSource(ZSRC)->Printf("ShotActivate %s", NameOf(hit->hitObject));
  ZMat3 mat;
  ZVec3 pos = hitNode->GetMatPos(&mat);
  ZBaseGeom* parentNode = hitNode->GetParent();
  ZGEOM* parent = parentNode ? parentNode->GetOwner() : nullptr;
  // References are taken before anything changes: receivers of the messages may edit the lists.
  std::vector<u32> activate(m_refs.begin(), m_refs.begin() + ptrdiff_t(m_deleteStart));
  std::vector<u32> remove(m_refs.begin() + ptrdiff_t(m_deleteStart), m_refs.end());
  for (u32 ref : activate) {
    ZGEOM* source = GeomOfRef(s32(ref));
    if (source && !ActivateCopy(source, parent, mat, pos)) return;
  }
  bool deleteOwner = false;
  for (u32 ref : remove) {
    ZGEOM* doomed = GeomOfRef(s32(ref));
    if (!doomed) continue;
    SysCom->SetSource(ZSRC)->Printf("Delete %s", NameOf(doomed));
    if (ref == ownerRef) {
      deleteOwner = true;
      continue;
    }
    delete doomed;
    // A deleted group may have taken the owner, and this routine, with it.
    if (!ZGEOM::RefAlive(ownerRef)) return;
  }
  // Removal is asked for before the owner goes: deleting it takes this routine with it, and
  // nothing is touched afterwards. (Asked earlier, the messages to the owner above would remove the
  // routine while it still works.)
  MarkForRemoval();
  if (deleteOwner) delete owner;
}

bool ZSTDOBJ_ShotActivate::ActivateCopy(ZGEOM* source, ZGEOM* parent, const ZMat3& mat, const ZVec3& pos) {
  ZGEOM* owner = GetAttachedGeom();
  u32 ownerRef = ZGEOM::RefOf(owner);
  if (source->GetTypeId() != AllocManyTypeId)
    SysCom->SetSource(ZSRC)->Printf("WARNING: Object %s is not an allocmany object", NameOf(source));
  SysCom->SetSource(ZSRC)->Printf("Activate %s", NameOf(source));
  ZGEOM* copy =
      source->DuplicateAndInit(dynamic_cast<ZGROUP*>(parent), &mat, &pos, nullptr, nullptr, nullptr, true);
  if (!copy) return true;
  u32 copyRef = ZGEOM::RefOf(copy);
  if (m_notifyTarget && GeomOfRef(s32(m_notifyTarget))) {
    owner->SendMessageToRef(m_notifyTarget, EngineMessageId("MSG_NOTIFYZSHOTACTIVCATEGEOM"), copyRef);
    if (!ZGEOM::RefAlive(ownerRef)) return false;
  }
  if (!ZGEOM::RefAlive(copyRef)) return true;
  ReleaseLoosePieces(copy);
  if (!ZGEOM::RefAlive(ownerRef)) return false;
  if (!ZGEOM::RefAlive(copyRef)) return true;
  copy->Activate();
  owner->PostMessageToRef(copyRef, EngineMessageId("Activate"), 0);
  return ZGEOM::RefAlive(ownerRef);
}

void ZSTDOBJ_ShotActivate::ReleaseLoosePieces(ZGEOM* copy) {
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!root || !root->GetNode()) return;
  constexpr u32 Loose = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  std::vector<u32> pieces;
  auto collect = [&](ZBaseGeom* node) {
    if ((node->GetFlags() & Loose) == Loose) pieces.push_back(database->RefFromNode(node));
  };
  if (auto* group = dynamic_cast<ZGROUP*>(copy)) {
    for (ZBaseGeom* node = group->GetNode()->GetFirstChild(); node;) {
      collect(node);
      group->GetNextChild(&node);
    }
  } else if (copy->GetNode()) {
    collect(copy->GetNode());
  }
  u16 activate = EngineMessageId("Activate");
  ZGEOM* owner = GetAttachedGeom();
  u32 ownerRef = ZGEOM::RefOf(owner);
  for (u32 ref : pieces) {
    ZGEOM* piece = GeomOfRef(s32(ref));
    ZBaseGeom* node = piece ? piece->GetNode() : nullptr;
    if (!node) continue;
    ZMat3 mat;
    ZVec3 pos;
    node->GetWorldMatPos(&mat, &pos);
    root->AddChild(node, false, true);
    root->GetNode()->WorldToLocalMatPos(&mat, &pos);
    node->SetMatPos(mat, pos);
    node->Activate();
    owner->PostMessageToRef(ref, activate, 0);
    if (!ZGEOM::RefAlive(ownerRef)) return;
  }
}

bool ZSTDOBJ_ShotActivate::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteFlag(writer, m_fired);
  return true;
}

bool ZSTDOBJ_ShotActivate::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadFlag(reader, &m_fired);
  return true;
}
