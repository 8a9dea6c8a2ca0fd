// Game actors in a loaded scene: their property sections, the squads the enemies of one group form,
// the seers they register by team, the squad icons they put on the players' displays, the hits
// their shots report, and their saved record across a scene whose animation data moved.
#include "LWBackground/zlwactor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwsquad.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsbase/zlist.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/scenefixture.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

constexpr s32 Patrol = 0x100, Attack = 0x200;

// The animations a game actor looks for, each holding the pelvis still.
std::vector<u8> ActorSet() {
  AnimFileBuilder file;
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 10, {0, 90, 0}));
  for (const char* name : {"Walk", "CC_Kick_01", "CC_Punch_Head_01", "Throw", "Die_Forward", "Die_Forward_01",
                           "Die_Backwards", "Die_Backwards_01", "ub_reload_magnum", "UB_reload_SPAS12"}) {
    AnimFileBuilder::SetAnim anim;
    anim.name = name;
    anim.lastFrame = 10;
    anim.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

// A camp: a patrol of three enemies in groups of their own, a lone enemy, a medic of the player's
// side, a civilian, two heroes and a crate. Only the guard plays animations.
SceneWriter CampScene() {
  SceneWriter camp;
  auto actor = [&camp](const char* name, int parent, ActorProperties properties) {
    const int group = camp.Add(std::string(name) + "Group", TestTypeGroup, parent);
    const int index = camp.Add(name, RecordingActor::TypeId, group);
    camp[index].properties = ActorBlock(properties);
    return index;
  };
  const int crate = camp.Add("Crate", TestTypeStdObj);
  const int patrol = camp.Add("Patrol", TestTypeGroup);
  actor("Guard", patrol, {.team = 1, .weaponInHand = 1, .animSet = "Actor.anm"});
  actor("Sergeant", patrol, {.team = 1, .hasSecondTemplate = true, .secondTemplate = camp.GeomRef(crate)});
  actor("Corporal", patrol, {.team = 1});
  actor("Loner", camp.Add("Outpost", TestTypeGroup), {.team = 1});
  actor("Medic", -1, {.team = 0});
  actor("Civilian", -1, {.team = 2});
  camp.Add("Hero1", SquadHero::TypeId);
  camp.Add("Hero2", SquadHero::TypeId);
  camp.SetPart("anm", AnimDirectory({{"Actor.anm", ActorSet()}}));
  return camp;
}

class LWActorSceneTest : public SceneLoadTest {
 protected:
  LWActorSceneTest() {
    WriteScene(CampScene(), "Camp");
    LoadInOneFrame("Camp");
    data = ZLWGameData::Get();
    Bind();
  }
  ~LWActorSceneTest() override {
    for (ZPlayer* hero : {hero1, hero2})
      if (hero) hero->SetTeamMember(nullptr);
  }

  void Bind() {
    guard = Actor("Patrol\\GuardGroup\\Guard");
    sergeant = Actor("Patrol\\SergeantGroup\\Sergeant");
    corporal = Actor("Patrol\\CorporalGroup\\Corporal");
    loner = Actor("Outpost\\LonerGroup\\Loner");
    medic = Actor("MedicGroup\\Medic");
    civilian = Actor("CivilianGroup\\Civilian");
    hero1 = dynamic_cast<ZPlayer*>(Find("Hero1"));
    hero2 = dynamic_cast<ZPlayer*>(Find("Hero2"));
    crate = Find("Crate");
  }
  RecordingActor* Actor(const char* path) { return dynamic_cast<RecordingActor*>(Find(path)); }

  // Both heroes registered with their HUDs; the first on the player's side, the second on team 3.
  void RegisterHeroes() {
    ASSERT_TRUE(data && hero1 && hero2);
    hero1->SetTeamMember(&team1);
    hero2->SetTeamMember(&team2);
    data->SetHero(0, hero1);
    data->SetHero(1, hero2);
    data->SetGameOSD(0, &osd1);
    data->SetGameOSD(1, &osd2);
    osd1.display = &display1;
  }

  // Whether the seer has the object among its active pairs.
  bool Watches(ZLWActor* seer, ZGEOM* object) {
    CCheckVisible* checker = seer->GetVisibilityChecker();
    const int seerIndex = checker ? checker->FindSeer(ZGEOM::RefOf(seer)) : -1;
    const int objectIndex = checker ? checker->FindObject(ZGEOM::RefOf(object)) : -1;
    return seerIndex >= 0 && objectIndex >= 0 &&
           (checker->GetSeer(seerIndex)->states[objectIndex] & CCheckVisible::PairActive);
  }

  void SendHitObject(ZLWActor* shooter, ZGEOM* hit, const ZVec3& at) {
    ZColiLine line;
    line.hitObject = hit;
    line.hitPoint = at;
    ZMsgRecord<ZColiLine> record(&line);
    shooter->ReceiveMessage(EngineMessageId("HitObject"), record.Data(), nullptr);
  }

  static std::vector<u8> SavedRecord(ZLWActor* actor) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    EXPECT_TRUE(actor->Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  static bool LoadRecord(ZLWActor* actor, const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    return actor->Load(&reader);
  }

  ZLWGameData* data = nullptr;
  RecordingActor *guard = nullptr, *sergeant = nullptr, *corporal = nullptr, *loner = nullptr;
  RecordingActor *medic = nullptr, *civilian = nullptr;
  ZPlayer *hero1 = nullptr, *hero2 = nullptr;
  ZGEOM* crate = nullptr;
  TeamMember team1{nullptr, 0}, team2{nullptr, 3};
  RecordingOSD osd1, osd2;
  RecordingDisplay display1;
};

TEST_F(LWActorSceneTest, ThePropertySectionGivesTeamWeaponsAndTheSecondTemplateOnlyWhenPresent) {
  ASSERT_TRUE(guard && sergeant && medic && civilian && crate) << log.text();
  EXPECT_EQ(guard->GetTeamId(), 1);
  EXPECT_EQ(guard->GetWeaponInHand(), 1);
  EXPECT_EQ(guard->GetSecondWeaponTemplateRef(), 0u);
  EXPECT_EQ(sergeant->GetSecondWeaponTemplateRef(), ZGEOM::RefOf(crate));
  EXPECT_EQ(medic->GetTeamId(), 0);
  EXPECT_EQ(civilian->GetTeamId(), 2);
  EXPECT_EQ(medic->GetTeam()->GetOwner(), medic);
  // Both sections were read to their ends in place.
  EXPECT_FALSE(log.Contains("mismatch")) << log.text();
  // Only the guard has animations; every other actor misses its dying ones.
  EXPECT_NE(guard->GetKickAnim(), nullptr);
  EXPECT_NE(guard->GetDieAnim(3), 0);
  // The game's reload animations take the revolver and shotgun slots; the set has none for the SMG.
  EXPECT_EQ(guard->GetHandAnim(HANDANIM_RELOAD_REVOLVER_L), guard->FindAnim("ub_reload_magnum"));
  EXPECT_EQ(guard->GetHandAnim(HANDANIM_RELOAD_REVOLVER_R), guard->FindAnim("ub_reload_magnum"));
  EXPECT_EQ(guard->GetHandAnim(HANDANIM_RELOAD_SHOTGUN), guard->FindAnim("UB_reload_SPAS12"));
  EXPECT_NE(guard->GetHandAnim(HANDANIM_RELOAD_REVOLVER_L), nullptr);
  EXPECT_EQ(guard->GetHandAnim(HANDANIM_RELOAD_SMG), nullptr);
  EXPECT_FALSE(log.Contains("Actor Guard is missing an anim file"));
  EXPECT_TRUE(log.Contains(
      "Actor Medic is missing an anim file or the anim file is missing one of the 'Die_*' anims"));
  // Every actor stands in the enemy list.
  auto* enemies = dynamic_cast<ZLIST*>(Find(ZLWActor::EnemyListName));
  ASSERT_NE(enemies, nullptr);
  EXPECT_EQ(enemies->GetMemberCount(), 6);
  EXPECT_EQ(enemies->GetMember(0), ZGEOM::RefOf(guard));
}

TEST_F(LWActorSceneTest, EnemiesOfOneGroupFormOneSquadAndALoneEnemyNone) {
  ASSERT_TRUE(data && guard && sergeant && corporal && loner && medic);
  ASSERT_EQ(data->GetSquadCount(), 1);
  ZLWSquadRecord* record = data->FindSquad(Find("Patrol"));
  ASSERT_NE(record, nullptr);
  const ZLWSquad squad(*record);
  ASSERT_EQ(squad.GetMemberCount(), 3);
  EXPECT_EQ(squad.GetMember(0), guard);
  EXPECT_EQ(squad.GetMember(1), sergeant);
  EXPECT_EQ(squad.GetMember(2), corporal);
  EXPECT_EQ(guard->GetSquad(), record);
  EXPECT_EQ(corporal->GetSquad(), record);
  EXPECT_EQ(loner->GetSquad(), nullptr);
  EXPECT_EQ(medic->GetSquad(), nullptr);

  corporal->LeaveSquad();
  EXPECT_EQ(corporal->GetSquadIndex(), -1);
  EXPECT_EQ(squad.GetMemberCount(), 2);
  // A seen character with a team record joins the squad's targets.
  sergeant->ReceiveMessage(EngineMessageId("ObjectVisible"), ZGEOM::RefOf(medic), nullptr);
  sergeant->ReceiveMessage(EngineMessageId("ObjectVisible"), ZGEOM::RefOf(crate), nullptr);
  sergeant->ReceiveMessage(EngineMessageId("ObjectVisible"), 0, nullptr);
  ASSERT_EQ(squad.GetTargetCount(), 1);
  EXPECT_EQ(squad.GetTargetRef(0), ZGEOM::RefOf(medic));
}

// The game data's squads load after the scene's objects: the members find theirs again.
TEST_F(LWActorSceneTest, SquadMembersKeepTheirSquadThroughASavedGame) {
  ASSERT_TRUE(data && guard && corporal);
  ASSERT_NE(guard->GetSquad(), nullptr);
  ASSERT_FALSE(database->SaveGame(1)) << log.text();
  ASSERT_TRUE(database->LoadGame(1)) << log.text();
  database->Frame(1);  // the restore runs at the end of the frame
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  data = ZLWGameData::Get();
  Bind();
  ASSERT_TRUE(data && guard && corporal && loner) << log.text();
  ZLWSquadRecord* squad = data->FindSquad(Find("Patrol"));
  ASSERT_NE(squad, nullptr);
  EXPECT_EQ(guard->GetSquad(), squad);
  EXPECT_EQ(corporal->GetSquad(), squad);
  EXPECT_EQ(loner->GetSquad(), nullptr);
}

TEST_F(LWActorSceneTest, SeersWatchTheTeamsTheyAreHostileToAndANeutralOnlyHeroes) {
  ASSERT_TRUE(guard && sergeant && medic && civilian);
  for (ZLWActor* actor : {guard, medic, civilian}) actor->UpdateSeerRegistration(true, true);
  EXPECT_TRUE(Watches(guard, medic));
  EXPECT_FALSE(Watches(guard, sergeant));
  EXPECT_FALSE(Watches(guard, civilian));
  EXPECT_TRUE(Watches(medic, guard));
  EXPECT_TRUE(Watches(medic, sergeant));
  EXPECT_FALSE(Watches(medic, civilian));
  for (ZGEOM* other : {static_cast<ZGEOM*>(guard), static_cast<ZGEOM*>(medic)})
    EXPECT_FALSE(Watches(civilian, other));
  // With nothing to watch the neutral is no seer.
  EXPECT_EQ(civilian->GetSeerIndex(), -1);

  // A character in the hero's role is watched by the neutral.
  medic->GetTeam()->SetRole(TeamMember::RoleHero);
  civilian->UpdateSeerRegistration(true, true);
  EXPECT_TRUE(Watches(civilian, medic));
  EXPECT_FALSE(Watches(civilian, guard));
  EXPECT_GE(civilian->GetSeerIndex(), 0);

  // Renewed without keeping, the others hostile to the actor watch it again.
  civilian->UpdateSeerRegistration(false, false);
  EXPECT_EQ(civilian->GetSeerIndex(), -1);
  EXPECT_FALSE(civilian->CanSee(medic));
  loner->UpdateSeerRegistration(true, false);
  EXPECT_TRUE(Watches(medic, loner));
}

TEST_F(LWActorSceneTest, TheTargetManagerHandsTheScriptOnlyLivingHostileTargets) {
  ASSERT_TRUE(guard && sergeant && medic && crate);
  auto seen = [this](ZGEOM* object) {
    guard->ReceiveMessage(EngineMessageId("ObjectVisible"), ZGEOM::RefOf(object), nullptr);
  };
  guard->EnableTargetManager(true);
  seen(medic);
  seen(sergeant);
  seen(crate);
  medic->SetNotATarget(true);
  seen(medic);
  std::vector<RecordedMessage> told = guard->toScript.Named("ObjectVisible");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].data, ZGEOM::RefOf(medic));
  EXPECT_TRUE(log.Contains("Ignoring object visible: 'Crate'"));

  guard->ReceiveMessage(EngineMessageId("ObjectNotVisible"), ZGEOM::RefOf(medic), nullptr);
  guard->ReceiveMessage(EngineMessageId("ObjectNotVisible"), 0, nullptr);
  EXPECT_EQ(guard->toScript.Named("ObjectNotVisible").size(), 1u);
}

TEST_F(LWActorSceneTest, AVisibleThreatIsKeptWhileItsPairStaysActive) {
  ASSERT_TRUE(guard && medic);
  EXPECT_EQ(guard->GetVisibleThreat(), nullptr);
  guard->UpdateSeerRegistration(true, true);
  CCheckVisible* checker = guard->GetVisibilityChecker();
  ASSERT_TRUE(checker && guard->GetSeerIndex() >= 0);
  u16* states = checker->GetSeer(guard->GetSeerIndex())->states;
  const int medicSlot = checker->FindObject(ZGEOM::RefOf(medic));
  ASSERT_GE(medicSlot, 0);
  EXPECT_EQ(guard->GetVisibleThreat(), nullptr);
  states[medicSlot] |= CCheckVisible::PairVisible;
  EXPECT_EQ(guard->GetVisibleThreat(), medic);
  EXPECT_TRUE(guard->CanSee(medic));
  states[medicSlot] &= u16(~CCheckVisible::PairActive);
  EXPECT_EQ(guard->GetVisibleThreat(), nullptr);

  // A player's movement draws attention only with the actor's switch on and the player's flag.
  ASSERT_NE(hero1, nullptr);
  hero1->SetControlFlags(0x400);
  EXPECT_FALSE(guard->NoticesMovementOf(hero1));
  guard->SetNoticeMovement(true);
  EXPECT_TRUE(guard->NoticesMovementOf(hero1));
  hero1->SetControlFlags(0);
  EXPECT_FALSE(guard->NoticesMovementOf(hero1));
  // A walking actor does not; neither does anything but a character.
  EXPECT_FALSE(guard->NoticesMovementOf(medic));
  EXPECT_FALSE(guard->NoticesMovementOf(crate));
}

TEST_F(LWActorSceneTest, SquadStatusIconsReachThePlayersTheTableNames) {
  RegisterHeroes();
  ASSERT_TRUE(medic);
  // Index 0 goes to every display, even without a player.
  medic->SetSquadStatus(0, true, nullptr, 0.0f);
  EXPECT_EQ(osd1.calls, (std::vector<std::string>{"remove Medic"}));
  EXPECT_EQ(osd2.calls, (std::vector<std::string>{"remove Medic"}));
  // The own player only; the player is kept.
  medic->SetSquadStatus(1, true, hero1, 5.0f);
  EXPECT_EQ(osd1.calls.back(), "add Medic 2 5");
  EXPECT_EQ(osd2.calls.size(), 1u);
  // Players on the team of the actor's player.
  medic->SetSquadStatus(5, true, nullptr, -1.0f);
  EXPECT_EQ(osd1.calls.back(), "add Medic 8 -1");
  EXPECT_EQ(osd2.calls.size(), 1u);
  medic->SetSquadStatus(4, true, nullptr, 2.0f);
  EXPECT_EQ(osd2.calls.back(), "add Medic 5 2");
  EXPECT_EQ(medic->GetSquadStatus(), 4);

  // An index without a row is refused.
  medic->SetSquadStatus(6, true, nullptr, 1.0f);
  EXPECT_EQ(medic->GetSquadStatus(), 4);
  EXPECT_TRUE(log.Contains("squad status 6"));
  EXPECT_EQ(osd1.calls.size(), 4u);

  // A team-0 actor's shots count for its player; a marked target shows on its display.
  medic->ReceiveMessage(EngineMessageId("WeaponFired"), 0, nullptr);
  EXPECT_EQ(display1.statValues, 1);
  medic->SetMarkedTarget(ZGEOM::RefOf(guard));
  EXPECT_EQ(osd1.calls.back(), "add Guard 5 0.1");
  EXPECT_TRUE(guard->IsMarked());
}

TEST_F(LWActorSceneTest, WallHitsCountUntilAHitOnTheAimTargetAndEmptyReportsAreIgnored) {
  ASSERT_TRUE(guard && medic && crate);
  for (int i = 0; i < 3; i++) SendHitObject(guard, crate, {1.0f, 2.0f, float(i)});
  EXPECT_EQ(guard->GetHitCount(), 3);
  EXPECT_EQ(guard->GetLastHitObject(), crate);
  EXPECT_EQ(guard->GetLastHitPosition().z, 2.0f);

  guard->ReceiveMessage(EngineMessageId("HitObject"), 0, nullptr);
  guard->ReceiveMessage(EngineMessageId("HitObject"), 12345, nullptr);
  EXPECT_EQ(guard->GetHitCount(), 3);

  guard->GetAimTarget().userData = s32(ZGEOM::RefOf(medic));
  SendHitObject(guard, medic, {});
  EXPECT_EQ(guard->GetHitCount(), 0);
  guard->ClearLastHitPosition();
  EXPECT_TRUE(guard->GetLastHitPosition().IsZero());
}

TEST_F(LWActorSceneTest, TheSavedRecordComesBackWholeInASceneWhoseAnimationDataMoved) {
  ASSERT_TRUE(guard && guard->GetKickAnim());
  guard->PushGoal(3, Patrol, 0, true, 5);
  guard->PushGoal(7, Attack, s32(ZGEOM::RefOf(medic)), true, 0);
  guard->SetMaxHitPoints(80);
  guard->SetHitPoints(60);
  guard->GetTeam()->SetRole(9);
  const std::vector<u8> saved = SavedRecord(guard);
  const u8* oldBase = database->GetAnimData();

  // The scene is loaded anew while the old animation data's place is taken.
  database->UnloadScene();
  void* filler = EngineAlloc(64 << 10);
  LoadInOneFrame("Camp");
  Bind();
  ASSERT_TRUE(guard && guard->GetKickAnim());
  EXPECT_NE(database->GetAnimData(), oldBase);
  ASSERT_TRUE(LoadRecord(guard, saved));
  EngineFree(filler);

  EXPECT_EQ(guard->GetKickAnim(), guard->FindAnim("CC_Kick_01"));
  EXPECT_EQ(guard->GetPunchAnim(), guard->FindAnim("CC_Punch_Head_01"));
  ASSERT_EQ(guard->GetGoals().GetCount(), 2u);
  EXPECT_EQ(guard->GetGoals().At(0).goal, Patrol);
  EXPECT_EQ(guard->GetGoals().GetActive().goal, Attack);
  EXPECT_EQ(guard->GetHitPoints(), 60);
  EXPECT_EQ(guard->GetMaxHitPoints(), 80);
  EXPECT_EQ(guard->GetTeam()->GetRole(), 9);
  EXPECT_NE(guard->GetSquad(), nullptr);
  EXPECT_EQ(SavedRecord(guard), saved);
}

TEST_F(LWActorSceneTest, AGoalCountAboveSixteenOrASquadOutsideTheArrayIsNotTaken) {
  ASSERT_TRUE(guard && loner);
  std::vector<u8> saved = SavedRecord(guard);
  // The goal count follows the engine actor's record and the fifteen words of the actor's own.
  ZSaveGame engineOnly;
  engineOnly.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  guard->ZActor::Save(&engineOnly);
  const size_t count =
      engineOnly.GetBuffer(SAVEBUFFER_GEOMSDATA).size() + 4 + 4 + 1 + 6 * 4 + 3 * 2 + 12 + 4 + 4;
  ASSERT_EQ(saved[count], 0u);
  std::vector<u8> seventeen = saved;
  seventeen[count] = 17;
  EXPECT_FALSE(LoadRecord(guard, seventeen));
  EXPECT_EQ(guard->GetGoals().GetCount(), 0u);

  // The squad index is the record's last word.
  std::vector<u8> farSquad = SavedRecord(loner);
  farSquad[farSquad.size() - 4] = 40;
  farSquad[farSquad.size() - 1] = 0;
  EXPECT_TRUE(LoadRecord(loner, farSquad));
  EXPECT_EQ(loner->GetSquadIndex(), -1);
  EXPECT_EQ(loner->GetSquad(), nullptr);
}

// A character's own group carries its placement and so stands where the character stands: of the
// groups above an actor, only one beyond that group that is not at its origin is warned of.
TEST_F(SceneLoadTest, OnlyAMovedGroupAboveTheActorsOwnGroupIsWarnedOf) {
  SceneWriter yard;
  const int guardGroup = yard.Add("GuardGroup", TestTypeGroup);
  yard[guardGroup].position = {300, 0, 200};
  yard[yard.Add("Guard", RecordingActor::TypeId, guardGroup)].properties = ActorBlock({.team = 1});
  const int outpost = yard.Add("Outpost", TestTypeGroup);
  yard[outpost].position = {-500, 0, 0};
  const int sentryGroup = yard.Add("SentryGroup", TestTypeGroup, outpost);
  yard[sentryGroup].position = {0, 0, 100};
  yard[yard.Add("Sentry", RecordingActor::TypeId, sentryGroup)].properties = ActorBlock({.team = 1});
  WriteScene(yard, "Yard");
  LoadInOneFrame("Yard");
  ASSERT_NE(Find("Outpost\\SentryGroup\\Sentry"), nullptr) << log.text();
  EXPECT_FALSE(log.Contains("parent group GuardGroup")) << log.text();
  EXPECT_FALSE(log.Contains("parent group SentryGroup")) << log.text();
  EXPECT_EQ(log.Count("parent group Outpost is not at its origin"), 1) << log.text();
}

// Actors made directly in a scene store ---------------------------------------------------------------

class LWActorStoreTest : public GameDataTest {
 protected:
  LWActorStoreTest() { system->SetConsole(&console); }
  ~LWActorStoreTest() override {
    DeleteGeoms();
    system->SetConsole(nullptr);
  }
  KeepingConsole console;
};

TEST_F(LWActorStoreTest, EachActorRegistersItsOwnConsoleVariablesAndWithdrawsOnlyThose) {
  auto* first = MakeAt<ZLWActor>("First", "ZLWActor", {});
  auto* second = MakeAt<ZLWActor>("Second", "ZLWActor", {});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(console.Count("ActorInfo"), 2);
  EXPECT_EQ(console.Count("No_Damage"), 2);
  Delete(first);
  ASSERT_EQ(console.Count("ActorInfo"), 1);
  EXPECT_EQ(console.Count("No_DamageFriendly"), 1);
  for (CConsoleCommand* command : console.commands)
    if (std::string(command->GetName()) == "ActorInfo") command->Execute("3");
  EXPECT_EQ(second->GetActorInfo(), 3);
}

TEST_F(LWActorStoreTest, HitPointsStayWithinTheirMaximum) {
  auto* actor = MakeAt<ZLWActor>("Guard", "ZLWActor", {});
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetHitPoints(), 100);
  actor->SetMaxHitPoints(50);
  EXPECT_EQ(actor->GetHitPoints(), 50);
  actor->SetMaxHitPoints(100);
  actor->SetHitPoints(200);
  EXPECT_EQ(actor->GetHitPoints(), 100);
  actor->SetCloseCombatStance(true);
  actor->SetCloseCombatImmunity(true);
  actor->SetCloseCombatStance(false);
  EXPECT_EQ(actor->GetFlagWord(), ZLWActor::FlagCloseCombatImmune);
  actor->EnableTargetManager(true);
  actor->EnableTargetManager(true);
  EXPECT_TRUE(log.Contains("Tried to re-enable ot re-disable TargetManager on 'Guard'"));
  EXPECT_TRUE(actor->IsTargetManagerOn());
}

}  // namespace
