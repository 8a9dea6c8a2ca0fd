/*
 * Steps a character through a list of positions, one for each call of MoveHeroToNext. The list and
 * the character come from the level data, from a copied routine or from a saved game. OnInit
 * stores the routine's handle in the scene, where Published looks it up for callers that have no
 * pointer to it. A move runs in a fixed order: resolve the position, reset the hero's aiming view,
 * place the character, refresh what was tied to the old place, show the notice, advance the index.
 */
#include "LWBackground/zrepositioncharacter.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zaimsource.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGROUP_ZRepositionCharacter = ZRepositionCharacter;
ZROUT_CLASSINFO(ZGROUP_ZRepositionCharacter, "ZRepositionCharacter", "ZGROUP", 0, 0x25);

namespace {

// The routines alive, so that a published handle is taken back only as one of them.
ZLiveSet<ZRepositionCharacter>& LiveRoutines() {
  // Built at the first call, so it exists by the time the first routine adds itself.
  static ZLiveSet<ZRepositionCharacter> live;
  return live;
}

}  // namespace

ZRepositionCharacter::ZRepositionCharacter() { LiveRoutines().Add(this); }

ZRepositionCharacter::~ZRepositionCharacter() { LiveRoutines().Remove(this); }

ZRepositionCharacter* ZRepositionCharacter::Published() {
  ZEngineDataBase* database = EngineDataBase();
  s32 handle = 0;
  if (!database || !SysMem || !database->GetSceneCom()->GetLongValue(PublishedName, &handle) || !handle)
    return nullptr;
  // Neither OnDeinit nor the destructor withdraws the published handle; the look-up among the live
  // routines is what turns a stale one into null.
  return LiveRoutines().FromHandle(REF(u32(handle)));
}

void ZRepositionCharacter::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_character = u32(reader->GetInt());
  REFTAB table(16, 0);
  reader->GetRefTab(&table);
  // Cleared first, so reading again replaces the list, whereas CopyFrom adds to it.
  m_positions.Clear();
  for (int i = 0; i < table.GetCount(); i++) m_positions.Add(table.GetAt(i));
  m_next = 0;
}

void ZRepositionCharacter::OnInit() {
  ZEngineDataBase* database = EngineDataBase();
  if (database && SysMem)
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(SysMem->RefOf(this)), COMTYPE_REF);
}

void ZRepositionCharacter::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZRepositionCharacter*>(other);
  // A source of another class has given its base part by now and has nothing more to copy.
  if (!source) return;
  m_next = source->m_next;
  m_character = source->m_character;
  for (int i = 0; i < source->m_positions.GetCount(); i++) m_positions.Add(source->m_positions.GetAt(i));
}

bool ZRepositionCharacter::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads these in the same order. The character is written as a geom and comes back as
  // a reference.
  writer->Write(&m_positions)->Write(m_next)->Write(ZGEOM::GeomOf(m_character));
  return true;
}

bool ZRepositionCharacter::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_positions);
  reader->Read(&m_next);
  reader->Read(&m_character);
  return !reader->HasFailed();
}

void ZRepositionCharacter::OnDeinit() { m_positions.Clear(); }

void ZRepositionCharacter::MoveHeroToNext() {
  // With three positions the index runs 0, 1, 2 and the 3 left by the last move becomes 0 here. An
  // index out of range after a load is caught in the same way.
  if (m_next < 0 || m_next >= m_positions.GetCount()) m_next = 0;
  // An empty list leaves the index at 0, which is not below the count, so the position is null and
  // the error branch is taken.
  ZGEOM* position = m_next < m_positions.GetCount() ? ZGEOM::GeomOf(u32(m_positions.GetAt(m_next))) : nullptr;
  if (!position) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Resposition Character: GeomREF converted to NULL pointer!");
    return;
  }
  ZMat3 mat;
  ZVec3 pos;
  position->GetWorldMatPos(&mat, &pos);
  ZGEOM* character = ZGEOM::GeomOf(m_character);
  if (auto* hero = dynamic_cast<ZLWHERO*>(character)) {
    if (ZAimSource* helper = hero->GetAimSource()) helper->ResetView();
  }
  if (character) PlaceCharacter(character, mat, pos);
  ResetAfterMove();
  // PlayerIndexOf accepts a null character: the cast gives null and the first HUD is used.
  if (ZPlayerHud* hud = ZPlayerHud::OfPlayer(PlayerIndexOf(character)))
    hud->ShowNotice(position->GetShownName(), LevelObjects::NoticeWhite, 0);
  m_next++;
}

void ZRepositionCharacter::PlaceCharacter(ZGEOM* character, const ZMat3& mat, const ZVec3& pos) {
  // Characters place themselves (an actor also stops following its path); other geoms just move.
  if (auto* linked = dynamic_cast<ZIKLNKOBJ*>(character)) {
    linked->PlaceAt(mat, pos);
  } else {
    character->SetRootTM(mat, pos);
  }
}

// Each link on the way is tested, so a missing window, database or group skips its own step and
// leaves the other to run.
void ZRepositionCharacter::ResetAfterMove() {
  // What was drawn for the old place is stale at the new one.
  if (ZRenderDraw* window = FirstRenderWindow())
    if (ZDrawBase* drawBase = window->GetDrawBase()) drawBase->Flush();
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (ZGEOM* tracked = root ? root->FindChild("TrackLinkObjects") : nullptr)
    tracked->ReceiveMessage(LevelObjects::Message("Msg_ResetTimers"), 0, nullptr);
}

int ZRepositionCharacter::PlayerIndexOf(ZGEOM* character) {
  auto* hero = dynamic_cast<ZLWHERO*>(character);
  if (!hero) return 0;
  // A player number outside 1-4 would index past the four HUDs: player 1's takes the notice.
  const s32 player = hero->GetPlayerNumber();
  // Player 3 gives index 2; numbers 0 and 5 both give 0.
  return player >= 1 && player <= 4 ? player - 1 : 0;
}
