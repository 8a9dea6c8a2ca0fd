/*
 * Swaps an object for its broken form when a projectile hits it. Loading hides two groups of
 * geoms, given by reference; a hit shows both, sends break messages to the nodes of the first and
 * deactivates the owner. Geoms are held as references and looked up again at each use, because
 * message receivers may destroy them. The references travel through properties, copying and saved
 * games in one fixed order.
 */
#include "engine/dynamics/zstdobjshatter.h"

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"

extern "C" ZROUTCLASSINFO ZSTDOBJ_Shatter_ClassInfo;
ZROUTCLASSINFO ZSTDOBJ_Shatter_ClassInfo("ZSTDOBJ_Shatter", sizeof(ZSTDOBJ_Shatter), "Shatter", "ZSTDOBJ", 0,
                                         EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE,
                                         &RoutineFactory<ZSTDOBJ_Shatter>);

// A call to this empty function makes the linker take this object file from a static library, and
// with it the class info above.
void LinkDynamicsLibrary() {}

ZSTDOBJ_Shatter::ZSTDOBJ_Shatter() {
  m_msgProjectileHit = EngineMessageId("ProjectileHit");
  m_msgCanPenetrate = EngineMessageId("CanPenetrate");
}

void ZSTDOBJ_Shatter::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_pieces = u32(reader->GetInt());
  m_second = u32(reader->GetInt());
  m_third = u32(reader->GetInt());
  // The sound is optional in the data; reading without this test would consume an entry of another
  // kind.
  m_sound = NextEntryIs(reader, DBLK_SNDREF) ? u32(reader->GetInt()) : 0;
}

void ZSTDOBJ_Shatter::PostLoad(int) {
  if (Initialised()) Reset();
}

void ZSTDOBJ_Shatter::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* shatter = dynamic_cast<ZSTDOBJ_Shatter*>(other);
  if (!shatter) return;
  m_pieces = shatter->m_pieces;
  m_second = shatter->m_second;
  m_third = shatter->m_third;
  m_sound = shatter->m_sound;
}

bool ZSTDOBJ_Shatter::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  if (!Initialised()) return true;
  // LoadState reads these four in the same order and also skips them when not initialised;
  // changing one side alone puts the stream out of step.
  writer->Write(s32(m_pieces))->Write(s32(m_second))->Write(s32(m_third))->Write(s32(m_sound));
  return true;
}

bool ZSTDOBJ_Shatter::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  if (!Initialised()) return true;
  s32 refs[4] = {};
  for (s32& ref : refs) reader->Read(&ref);
  // The members are assigned only after all four reads, so a failed load leaves them as they were.
  if (reader->HasFailed()) return false;
  m_pieces = u32(refs[0]);
  m_second = u32(refs[1]);
  m_third = u32(refs[2]);
  m_sound = u32(refs[3]);
  return true;
}

int ZSTDOBJ_Shatter::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgProjectileHit)) {
    Shatter(ZMsgRecord<ZProjectileHitRecord>::From(data));
  } else if (IsMessage(message, m_msgCanPenetrate)) {
    if (ZCanPenetrateRecord* question = ZMsgRecord<ZCanPenetrateRecord>::From(data)) question->answer = 1;
  }
  return 0;
}

// Initialisation -------------------------------------------------------------------------------------

bool ZSTDOBJ_Shatter::HideGroup(ZGEOM* geom) {
  if (!geom->IsGroup()) return false;
  ZBaseGeom* node = geom->GetNode();
  for (; node; geom->GetNextChild(&node)) node->SetHidden(true);
  geom->SetHidden(true);
  return true;
}

// A reference that finds no geom is kept; only one that finds a geom of the wrong kind is cleared.
void ZSTDOBJ_Shatter::Reset() {
  for (u32* ref : {&m_pieces, &m_second}) {
    ZGEOM* geom = GeomOfRef(s32(*ref));
    if (geom && !HideGroup(geom)) *ref = 0;
  }
}

// The hit ----------------------------------------------------------------------------------------------

void ZSTDOBJ_Shatter::Shatter(const ZProjectileHitRecord* hit) {
  // A hit record without a line that hit something names no point to fly apart from.
  if (hit && (!hit->query || !hit->query->hitObject)) return;
  ZGEOM* owner = GetAttachedGeom();
  u32 ownerRef = ZGEOM::RefOf(owner);
  u32 secondRef = m_second;
  // The pieces' receivers may run anything, the removal of this routine with its owner included:
  // nothing of the routine is read after the first message.
  if (ZGEOM* pieces = GeomOfRef(s32(m_pieces))) ShowGroup(pieces, hit, true);
  if (ZGEOM* second = GeomOfRef(s32(secondRef))) ShowGroup(second, nullptr, false);
  // The owner pointer may dangle after the messages, so its reference is tested before the pointer
  // is used.
  if (owner && ZGEOM::RefAlive(ownerRef)) owner->Deactivate();
}

void ZSTDOBJ_Shatter::ShowGroup(ZGEOM* group, const ZProjectileHitRecord* hit, bool sendMessages) {
  ZEngineDataBase* database = EngineDataBase();
  // References are collected first and messages sent after the walk, since a receiver could change
  // the group while it is being walked. The whole group is thus visible before the first piece
  // reacts.
  std::vector<u32> receivers;
  group->SetHidden(false);
  ZBaseGeom* node = group->GetNode();
  for (; node; group->GetNextChild(&node)) {
    node->SetHidden(false);
    if (sendMessages && node->GetOwner() && database) receivers.push_back(database->RefFromNode(node));
  }
  for (u32 ref : receivers) {
    if (ZGEOM* piece = GeomOfRef(s32(ref))) BreakPiece(piece, hit);
  }
}

// FastCollide comes first and may destroy the piece, hence the test before the second message.
// Without a hit the piece gets Activate; with one it gets ExplodeBomb and the hit point. A
// non-null hit must have a query, which Shatter has checked.
void ZSTDOBJ_Shatter::BreakPiece(ZGEOM* piece, const ZProjectileHitRecord* hit) {
  u32 ref = ZGEOM::RefOf(piece);
  piece->ReceiveMessage(EngineMessageId("FastCollide"), 0, nullptr);
  if (!ZGEOM::RefAlive(ref)) return;
  if (!hit) {
    piece->ReceiveMessage(EngineMessageId("Activate"), 0, nullptr);
    return;
  }
  ZVec3 point = hit->query->hitPoint;
  ZMsgRecord<ZVec3> sent(&point);
  piece->ReceiveMessage(EngineMessageId("ExplodeBomb"), sent.Data(), nullptr);
}
