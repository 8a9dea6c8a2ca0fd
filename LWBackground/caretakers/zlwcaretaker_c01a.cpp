/*
 * Runs the tutorial level as a chain of acts driven from two sides. A message that an act is
 * finished, or a number set in the console variable, ends in StartAct, which tells both teachers
 * and stores the act in m_act; the steps of OnFrameUpdate read m_act to decide what to watch for.
 * OnStart must come before the frames, because it stores the hero's reference, start position and
 * level clock that those steps compare against. Disarming Harlan and the ammunition gift keep a
 * pending flag each and are tried every frame until they succeed.
 */
#include "LWBackground/zlwcaretaker_c01a.h"

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwcaretakeraids.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

// The scene keeps a copy of the data block (EVENT_KEEPDATA), which a load reads again.
using ZGROUP_ZLWCareTaker_C01A = ZLWCareTaker_C01A;
ZROUT_CLASSINFO(ZGROUP_ZLWCareTaker_C01A, "ZLWCareTaker_C01A", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// True from the tick itself on: for a time of 500 the difference is -1 at 499 and 0 at 500, so the
// step runs at 500.
bool IsDue(ZTime when) { return ZTimeSub(EngineNow(), when) >= 0; }

// Left squared, so the caller compares with a squared reach and no root is needed. Height counts
// as well as ground distance.
float SquaredDistance(const ZVec3& a, const ZVec3& b) {
  const ZVec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

ZLWCareTaker_C01A::ZLWCareTaker_C01A() {
  m_msgCompletedAct = LevelObjects::Message("CompletedAct");
  m_msgStartAct = LevelObjects::Message("StartAct");
  m_msgSelectedItem = LevelObjects::Message("SelectedItem");
  m_msgSynchronizedAnim = LevelObjects::Message("PlaySynchronizedAnim");
  m_msgActivate = LevelObjects::Message("Activate");
  m_msgCloseToStairs = LevelObjects::Message("msgCloseToStairs");
  m_msgDownStairs = LevelObjects::Message("msgDownStairs");
  m_msgOpeningSewer = LevelObjects::Message("OpeningSewer");
  // The command is given the address of m_tutorialValue, which JumpWhenAsked polls, so it must not
  // outlive this object.
  m_tutorialCommand = new CConsoleCommandFloat("tutorial", "jump to tutorial (0-12)", &m_tutorialValue,
                                               ZSettingRange{0.0, double(ActCount + 1)});
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_tutorialCommand);
}

ZLWCareTaker_C01A::~ZLWCareTaker_C01A() {
  // Unregistered before the delete, so the console is not left with a pointer to a freed command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_tutorialCommand);
  delete m_tutorialCommand;
}

void ZLWCareTaker_C01A::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // Reads in the order of the Ref enum: Harlan, Kettridge and Partner at 0 to 2, the act groups at
  // 3 to 13, the unused reference at 14 and the stairs at 15. A new enum entry therefore changes
  // the layout of the data block.
  for (u32& ref : m_refs) ref = CareTakers::ReadRef(reader);
}

void ZLWCareTaker_C01A::OnStart() {
  m_hero = ZGEOM::RefOf(VanguardGround(0));
  ZLWHERO* hero = Hero();
  if (hero) hero->SetTutorial(true);
  m_levelStart = EngineNow();
  m_nextIdleAnimation = ZTimeAdd(m_levelStart, FirstIdleAnimation);
  m_startHintChecked = 0;
  m_startHintShown = 0;
  if (hero) m_heroStart = WorldPositionOf(hero);
}

// Null when the reference no longer resolves or is not a ZLWHERO; the callers check for it.
ZLWHERO* ZLWCareTaker_C01A::Hero() const { return dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_hero)); }

void ZLWCareTaker_C01A::Tell(u32 ref, u16 message, uword data) {
  CareTakers::Tell(GetAttachedGeom(), ref, message, data);
}

// Messages ------------------------------------------------------------------------------------------

int ZLWCareTaker_C01A::OnMessage(u16 message, uword data) {
  if (message == m_msgCompletedAct) {
    ActCompleted(s32(data));
  } else if (message == m_msgCloseToStairs) {
    // The stairs are activated once, however often the message arrives.
    if (!m_stairsActivated) Tell(m_refs[Stairs], m_msgActivate);
    m_stairsActivated = 1;
  } else if (message == m_msgDownStairs) {
    m_downStairs = 1;
  }
  return 0;
}

// Picks the following act and prepares the world before the teachers hear of it. Finishing act 4
// wounds a fully healthy hero for act 5, finishing 5 leads past 6 to 7, and finishing 8 awards
// Kettridge before act 9 starts.
void ZLWCareTaker_C01A::ActCompleted(s32 act) {
  ZLOG("Completed tutorial Act %i", act);
  s32 next = act + 1;
  if (next == FirstAidAct) WoundHeroAtFullHealth();
  if (next == 9) AwardKettridge();
  // Act 6 is taught by the level itself.
  if (next == 6) next = 7;
  StartAct(next);
}

void ZLWCareTaker_C01A::StartAct(s32 act) {
  // Harlan may end the scene's hold on Kettridge: each teacher is resolved when told.
  Tell(m_refs[Harlan], m_msgStartAct, uword(act));
  Tell(m_refs[Kettridge], m_msgStartAct, uword(act));
  m_act = act;
}

// The wound is the lesson's, set to what the first-aid act heals: the tutorial's rule for the losses
// of a fight (doubled at high health) is not for it.
void ZLWCareTaker_C01A::WoundHeroAtFullHealth() {
  ZLWHERO* hero = Hero();
  // A hero already hurt is left alone, so entering the act again costs another 20 points only
  // after a full recovery.
  if (hero && hero->GetHealth() >= hero->GetMaxHealth()) hero->ChangeHealthAsGiven(-FirstAidDamage);
}

void ZLWCareTaker_C01A::AwardKettridge() {
  auto* kettridge = dynamic_cast<ZIKLNKOBJ*>(ZGEOM::GeomOf(m_refs[Kettridge]));
  ZLWHERO* hero = Hero();
  ZGameOSD* hud = hero ? hero->GetGameOSD() : nullptr;
  if (!kettridge || !hud) return;
  ZVec3 head{};
  const int bone = kettridge->GetHeadBone();
  // Without a head bone, head stays zero and the point becomes the character's own origin, still
  // raised by CharismaHeight.
  if (bone >= 0) kettridge->GetBonePosition(bone, &head);
  ZVec3 position = kettridge->LocalToWorldPoint(head);
  position.y += CharismaHeight;
  hud->CharismaAddExperience(KettridgeCharismaEvent, position, 1, -1);
}

// The console's jump --------------------------------------------------------------------------------

void ZLWCareTaker_C01A::JumpToAct(s32 act) {
  // Guards the index into m_refs as well: act 11 would reach the unused reference behind the
  // groups.
  if (act < 0 || act >= ActCount) return;
  // A missing group skips only the placing; the act still starts with everyone where they stand.
  // Act 5, for instance, has its group at m_refs[8].
  if (auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_refs[FirstAct + act]))) {
    if (ZGEOM* point = group->FindChild("HeroStartPos")) {
      if (ZLWHERO* hero = Hero()) {
        ZMat3 mat;
        ZVec3 pos;
        point->GetWorldMatPos(&mat, &pos);
        if (ZCamHelper* helper = hero->GetCamHelper()) helper->ResetView();
        hero->PlaceAt(mat, pos);
      }
    }
    PlaceAtStart(group, "HarlanStartPos", m_refs[Harlan]);
    PlaceAtStart(group, "KettridgeStartPos", m_refs[Kettridge]);
  }
  // The same preparation as on the normal way into this act. Act 6 is not passed over here, so a
  // jump can start it.
  if (act == FirstAidAct) WoundHeroAtFullHealth();
  StartAct(act);
}

void ZLWCareTaker_C01A::PlaceAtStart(ZGROUP* actGroup, const char* pointName, u32 characterRef) {
  ZGEOM* point = actGroup->FindChild(pointName);
  auto* character = dynamic_cast<ZActor*>(ZGEOM::GeomOf(characterRef));
  if (!point || !character) return;
  ZMat3 mat;
  ZVec3 pos;
  point->GetWorldMatPos(&mat, &pos);
  character->PlaceAt(mat, pos);
  // The point also becomes the character's initial place, with the point's Z axis as the facing.
  character->SetInitialPosDir(pos, mat.ZAxis());
  ZGEOM* room = ZGEOM::GeomOf(character->GetRoomRef());
  ZLOG("ZLWCareTaker_C01A::BeamActor  actor[%s], room[%s]", character->GetName(),
       room && room->GetName() ? room->GetName() : "");
}

// The frame -----------------------------------------------------------------------------------------

void ZLWCareTaker_C01A::OnFrameUpdate() {
  // Comes first, so the steps below see the new act and the hero's new place within the same
  // frame.
  JumpWhenAsked();
  DisarmHarlan();
  GiftAmmunition();
  WatchStartHint();
  PlayIdleAnimations();
  WatchSelections();
}

void ZLWCareTaker_C01A::JumpWhenAsked() {
  if (!(m_tutorialValue > 0.0f)) return;
  // Zero means no request, so the console counts the acts from 1: 1 gives 0.5 and act 0, 11 gives
  // 10.5 and act 10, while 12 gives 11.5 and is dropped below.
  const float act = m_tutorialValue - 0.5f;
  // Cleared before the jump, so one entry gives at most one jump, even when its number is out of
  // range.
  m_tutorialValue = 0.0f;
  // Compared as a float first: a huge value must not reach the integer conversion.
  if (act < float(ActCount)) JumpToAct(s32(act));
}

void ZLWCareTaker_C01A::DisarmHarlan() {
  if (!m_disarmPending) return;
  auto* harlan = dynamic_cast<ZLNKWHANDS*>(ZGEOM::GeomOf(m_refs[Harlan]));
  ZItemWeapon* weapon = harlan ? harlan->GetFirstHandWeapon() : nullptr;
  if (!weapon) return;
  // Harlan shoots in the shooting lesson; his shots must not hurt anyone.
  weapon->SetShotValueFactor(0.0f);
  m_disarmPending = 0;
}

void ZLWCareTaker_C01A::GiftAmmunition() {
  ZLWHERO* hero = Hero();
  if (!m_giftPending || !hero || hero->GetWeaponKind() != GiftWeaponKind) return;
  // With a controller the rounds go through its own bridge. Without one, a list built from the
  // scene and a bridge on the stack serve for this single call.
  if (ZLWInventoryController* controller = hero->GetInventoryController()) {
    controller->GetBridge()->SetWeaponAmmo(GiftWeaponKind, GiftRounds, true);
  } else {
    CInventoryInfoList list;
    list.BuildFromScene();
    ZLWInventoryBridge bridge;
    bridge.SetData(hero, &list);
    bridge.SetWeaponAmmo(GiftWeaponKind, GiftRounds, true);
  }
  m_giftPending = 0;
}

void ZLWCareTaker_C01A::WatchStartHint() {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  // Both sides are squared: a hero 12 units away on one axis and 16 on another gives 144 + 256 =
  // 400, which is not below 400 and counts as moved.
  const bool nearStart =
      SquaredDistance(WorldPositionOf(hero), m_heroStart) < StartHintReach * StartHintReach;
  ZGameOSD* hud = hero->GetGameOSD();
  // Decided once, on the first frame more than 8192 ticks after the start. A hero who is away at
  // that moment gets no hint, even after coming back; a hint that was shown is hidden by the other
  // branch on a later frame.
  if (!m_startHintChecked && ZTimeSub(EngineNow(), m_levelStart) > StartHintDelay) {
    m_startHintChecked = 1;
    if (nearStart) {
      if (hud) hud->ShowHint(StartHint, 0);
      m_startHintShown = 1;
    }
  } else if (m_startHintShown && !nearStart) {
    if (hud) hud->HideHint();
    m_startHintShown = 0;
  }
}

void ZLWCareTaker_C01A::PlayIdleAnimations() {
  if (m_act != 0 || !IsDue(m_nextIdleAnimation)) return;
  Tell(m_refs[Partner], m_msgSynchronizedAnim);
  Tell(m_refs[Harlan], m_msgSynchronizedAnim);
  const float r = EngineRandomUnit();
  // Counted from now and not from the time that was due, so a late frame does not bring the next
  // round closer. A random value of 0.5 adds one second to the gap.
  m_nextIdleAnimation = ZTimeAddSeconds(ZTimeAdd(EngineNow(), IdleAnimationGap), r * IdleAnimationSpread);
}

void ZLWCareTaker_C01A::WatchSelections() {
  ZLWHERO* hero = Hero();
  if (!hero) return;
  // The two weapon picks are reported once each, and their flags are saved, so a loaded game does
  // not report them again.
  if (m_act == 9 && !m_weapon12Seen && hero->GetWeaponKind() == 12) {
    m_weapon12Seen = 1;
    Tell(m_refs[Kettridge], m_msgSelectedItem);
  } else if (m_act == 5 && !m_weapon16Seen && hero->GetWeaponKind() == 16) {
    m_weapon16Seen = 1;
    Tell(m_refs[Harlan], m_msgSelectedItem);
  } else if (m_act == 10 && hero->GetMovementIndex() == OpeningSewerMovement) {
    // No flag here: the message goes out on every frame for as long as the movement lasts.
    Tell(m_refs[Kettridge], m_msgOpeningSewer);
  }
}

// Saving --------------------------------------------------------------------------------------------

bool ZLWCareTaker_C01A::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads the same items in the same order after the base class's part, so a new item
  // needs the same place in both.
  writer->Write(m_act)->Write(m_weapon12Seen)->Write(m_weapon16Seen)->Write(m_hero);
  writer->Write(m_startHintChecked)->Write(s32(m_nextIdleAnimation));
  return true;
}

bool ZLWCareTaker_C01A::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 next = 0;
  reader->Read(&m_act);
  reader->Read(&m_weapon12Seen);
  reader->Read(&m_weapon16Seen);
  reader->Read(&m_hero);
  reader->Read(&m_startHintChecked);
  reader->Read(&next);
  m_nextIdleAnimation = ZTime(next);
  // The hint's delay runs anew from the load, but a hint already decided stays decided through the
  // saved flag.
  m_levelStart = EngineNow();
  return !reader->HasFailed();
}
