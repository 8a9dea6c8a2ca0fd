/*
 * Tests the player through a test player in a small scene: defaults, nested locks, held bodies,
 * console commands, cut sequences, saved records, movements, the order of the steps in a frame,
 * debug display, hands and number pad control. Subclasses are registered under class names, so the
 * scene can create them, and they note or replace the calls under test. Placement is read from the
 * parent group, which moves in place of the player. The fixtures tie lifetimes together: game data
 * and input actions must exist before the players that enter themselves there, and are released
 * after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/geomsbase/dedivugeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/geomsextend/actortestsupport.h"
#include "tests/geomsextend/itemtestsupport.h"

namespace {

// A test player that notes the messages it is given by name.
class NotingPlayer : public ZPlayerTest {
 public:
  // Each class registered in this file needs a type id of its own; IsKindOf and the class info
  // tell classes apart by it.
  static constexpr u32 TypeId = 0x2F0C31;
  using ZPlayerTest::ZPlayerTest;
  // Notes the message before handing it on, so it is heard even if the player's own handling does
  // nothing with it.
  void* OnMessage(u32 message, uword data) override {
    if (message == EngineMessageId("MSG_GIVEALLITEMS")) heard.push_back("MSG_GIVEALLITEMS");
    return ZPlayerTest::OnMessage(message, data);
  }
  // The qualified call bypasses the virtual Save and writes only the part up to the hands, which
  // lets a test find where the player's own fields begin.
  bool SaveHands(ZSaveGame* writer) { return ZLNKWHANDS::Save(writer); }
  std::vector<std::string> heard;
};

// Input actions whose answers the test sets by action name.
class ScriptedActions : public ZInputActions {
 public:
  bool IsActive(ZInputActionBase* object, uword) override {
    // A null object counts as inactive. The comparison is by name, so it works for whichever map
    // the action belongs to.
    return object && active.count(object->GetName()) != 0;
  }
  // Actions no map of the test defines ("CheatMove") are asked for by name.
  bool IsActiveByName(const char* name, uword) override { return active.count(name) != 0; }
  // Names held down at the moment. They stay active over frames until the test changes the set.
  std::set<std::string> active;
};

}  // namespace

extern "C" ZGEOMCLASSINFO ZPlayer_ClassInfo;
extern "C" ZGEOMCLASSINFO ZPlayerTest_ClassInfo;

// The fixtures create players by class name, which works through this registration. The parent is
// also given by name.
ZGEOM_CLASSINFO(NotingPlayer, "ZPlayerTest", NotingPlayer::TypeId, 0);

namespace {

// A test player whose standing movement cannot be allocated.
class NoStandPlayer : public NotingPlayer {
 public:
  static constexpr u32 TypeId = 0x2F0C32;
  using NotingPlayer::NotingPlayer;
  // Null is what a failed allocation looks like to the code that files the movements.
  ZMovement* CreateMovementStand() override { return nullptr; }
};

}  // namespace

ZGEOM_CLASSINFO(NoStandPlayer, "NotingPlayer", NoStandPlayer::TypeId, 0);

namespace {

// A movement that notes the player's calls as "type:operation".
class NotingMovement : public ZMovement {
 public:
  // The log belongs to the test and is shared by several movements, so that their calls can be
  // compared in one sequence.
  NotingMovement(ZPlayer* owner, s32 type, std::vector<std::string>* log)
      : ZMovement(owner, type), m_log(log) {}
  void Init() override { Note("Init"); }
  void FindAnims() override { Note("FindAnims"); }
  void OnAnimEnded() override { Note("OnAnimEnded"); }
  bool Leave(bool cancel) override {
    Note(cancel ? "Leave:cancel" : "Leave");
    return true;
  }
  // Writes the header only when there is one to show. Otherwise the caller's value stays, as it
  // does with the base movement.
  float GetAnim(const ZAnimRecord** anim, const ZMat3&, const ZVec3&, const ZMat3&, const ZVec3&) override {
    if (shown) *anim = shown;
    return m_phase;
  }
  bool SuppressesSecondaryAnim() override { return suppress; }

  // Animation to report, null for none. The movement does not own it.
  const ZAnimRecord* shown = nullptr;
  bool suppress = false;

 private:
  // The type in front tells movements apart in the shared log, as in "4:FindAnims".
  void Note(const char* what) { m_log->push_back(std::to_string(GetType()) + ":" + what); }
  std::vector<std::string>* m_log;
};

}  // namespace

namespace {

class PlayerTest : public ItemTest {
 protected:
  // The game data must be in place before the first player is made, because a new player enters
  // itself in its list.
  PlayerTest() {
    gameData = std::make_unique<ZGameData>();
    GameData = gameData.get();
    player = MakePlayer("Hero");
  }
  // Deleted players take themselves off the list in the game data, so the geoms go first and the
  // data after them.
  ~PlayerTest() override {
    DeleteGeoms();
    gameData.reset();
  }

  // A new player under a group of its own (the parent, which carries its placement).
  NotingPlayer* MakePlayer(const char* name) {
    // The group is named after the player, "HeroGroup" for "Hero", and starts without a placement
    // of its own.
    ZGROUP* group = AddGroup((std::string(name) + "Group").c_str());
    return static_cast<NotingPlayer*>(Add(name, "NotingPlayer", group));
  }
  // The messages of the name that reached the recording geom.
  int Received(ZGEOM* geom, const char* message) {
    // A recorded line reads name, "OnMessage", message number and data, separated by colons. The
    // colon after the number keeps 12 from also matching 123.
    const std::string seen =
        std::string(geom->GetShownName()) + ":OnMessage:" + std::to_string(EngineMessageId(message)) + ":";
    return int(std::count_if(g_seen.begin(), g_seen.end(),
                             [&](const std::string& line) { return line.rfind(seen, 0) == 0; }));
  }
  // Gives the names in order of arrival. Only the three drag messages are translated; others are
  // left out, so unrelated traffic does not disturb a comparison.
  std::vector<std::string> MessagesOf(ZGEOM* geom) {
    std::vector<std::string> names;
    const std::string prefix = std::string(geom->GetShownName()) + ":OnMessage:";
    for (const std::string& line : g_seen) {
      if (line.rfind(prefix, 0) != 0) continue;
      // The conversion stops at the colon behind the number, so the data that follows needs no
      // cutting off.
      const u32 id = u32(std::stoul(line.substr(prefix.size())));
      for (const char* name : {"MSG_DRAGSTART", "MSG_DRAGEND", "MSG_DRAGSTART2"})
        if (id == EngineMessageId(name)) names.push_back(name);
    }
    return names;
  }
  // Scene values hold a geom as its reference in a long, which is how the player finds the
  // interface and the display.
  void SceneValue(const char* name, ZGEOM* geom) {
    database->GetSceneCom()->SetLongTyped(name, s32(Ref(geom)), COMTYPE_LONG);
  }
  std::vector<u32> MembersOf(ZLIST* list) {
    std::vector<u32> refs;
    for (int i = 0; i < list->GetMemberCount(); i++) refs.push_back(list->GetMember(i));
    return refs;
  }
  // The world placement of the parent group, since moving a player means moving its parent.
  ZVec3 ParentPosition(ZPlayer* who) {
    ZMat3 mat;
    ZVec3 pos{};
    who->GetParent()->GetWorldMatPos(&mat, &pos);
    return pos;
  }

  std::unique_ptr<ZGameData> gameData;
  NotingPlayer* player = nullptr;
};

TEST_F(PlayerTest, ANewPlayerStartsWithItsDefaults) {
  // 0x100 is set from the start and is the only flag. Later checks that expect exactly 0x100 mean
  // that all the others are clear.
  EXPECT_EQ(player->GetControlFlags(), 0x100u);
  EXPECT_TRUE(player->IsControlEnabled());
  EXPECT_TRUE(player->IsCollisionEnabled());
  EXPECT_FALSE(player->IsOnGround());
  // A player only becomes ready in PreInit, which has not run here.
  EXPECT_FALSE(player->IsReady());
  EXPECT_EQ(player->GetMass(), 1.0e38f);
  EXPECT_TRUE(Near(player->GetCollisionRadii(), {35, 100, 35}));
  EXPECT_EQ(player->GetHeight(), 100.0f);
  EXPECT_EQ(player->GetHeldBody(), 0u);
  EXPECT_TRUE(player->HasPositionalSounds()) << "footsteps carry the player's GeomRef";
  EXPECT_TRUE(player->HasFootBones()) << "footsteps sound at the toes";
  EXPECT_EQ(GameData->players.count, 1);
  EXPECT_EQ(player->GetClassInfo()->GetTypeId(), NotingPlayer::TypeId);
  EXPECT_TRUE(player->IsKindOf(ZPlayer::TypeId));
  EXPECT_EQ(player->GetClassInfo()->GetParentName(), std::string("ZPlayerTest"));
}

// The first character of a scene makes the list of tracked characters with the routines it asks for,
// each of a class that exists: a level with characters prints no class-info warning for them.
TEST_F(PlayerTest, TheTrackListIsMadeWithExistingRoutinesOnly) {
  // The fixture's player has already made the list, so it is removed for the second player to be
  // the first again.
  delete root->FindChild(ZIKLNKOBJ::TrackListName);
  LogCapture log;
  MakePlayer("Second")->PreInit();
  auto* list = dynamic_cast<ZLIST*>(root->FindChild(ZIKLNKOBJ::TrackListName));
  ASSERT_NE(list, nullptr);
  int routines = 0;
  // The comma expression counts the routine and then answers true, which lets the walk go on to
  // the next one.
  list->ForEachEvent([&routines](ZEventBase*) { return ++routines, true; });
  EXPECT_EQ(routines, 4);
  EXPECT_FALSE(log.Contains("Unable to get class info")) << log.text();
}

TEST_F(PlayerTest, ThePlayerClassIsAbstractAndTheTestPlayerIsNot) {
  // A class without a factory cannot be created by name, which is what makes it abstract here.
  EXPECT_EQ(ZPlayer_ClassInfo.GetFactory(), nullptr);
  EXPECT_EQ(ZPlayer_ClassInfo.GetTypeId(), 0x80200014u);
  EXPECT_NE(ZPlayerTest_ClassInfo.GetFactory(), nullptr);
  EXPECT_EQ(ZPlayerTest_ClassInfo.GetTypeId(), 0x200016u);
}

// The list has room for four. The fixture's player takes one place and the three made here fill
// it.
TEST_F(PlayerTest, AFifthPlayerIsNotListedAndADeletedOneLeavesTheList) {
  std::vector<NotingPlayer*> more;
  for (const char* name : {"B", "C", "D"}) more.push_back(MakePlayer(name));
  EXPECT_EQ(GameData->players.count, 4);
  {
    LogCapture log;
    // The fifth player is still created and usable, and only its entry in the list is refused. The
    // log is captured for the length of this block.
    NotingPlayer* fifth = MakePlayer("E");
    EXPECT_EQ(GameData->players.count, 4);
    EXPECT_TRUE(std::find(GameData->players.begin(), GameData->players.end(), fifth) ==
                GameData->players.end());
  }
  delete more[0];
  EXPECT_EQ(GameData->players.count, 3);
  // The pointer is only compared here and not followed, since the player behind it is gone.
  EXPECT_TRUE(std::find(GameData->players.begin(), GameData->players.end(), more[0]) ==
              GameData->players.end());
}

// Locks ----------------------------------------------------------------------------------------------

TEST_F(PlayerTest, ControlLocksNestAndOnlyTheFirstAndLastReachTheInterface) {
  ZGEOM* cui = Add("Interface");
  // The player finds its interface through this scene value, so it must be set before the first
  // lock.
  SceneValue("CUI", cui);
  player->LockControl();
  player->LockControl();
  player->UnlockControl();
  EXPECT_EQ(player->GetControlFlags() & 0x200u, 0x200u);
  EXPECT_FALSE(player->IsControlEnabled());
  EXPECT_EQ(Received(cui, "MSG_CUILOCK"), 1);
  EXPECT_EQ(Received(cui, "MSG_CUIUNLOCK"), 0);
  player->UnlockControl();
  EXPECT_EQ(player->GetControlFlags(), 0x100u);
  EXPECT_TRUE(player->IsControlEnabled());
  EXPECT_EQ(Received(cui, "MSG_CUIUNLOCK"), 1);
}

// No interface is named in the scene, so there is nobody to tell, and the count alone has to
// decide.
TEST_F(PlayerTest, WithoutAnInterfaceTheLockStillCounts) {
  player->LockControl();
  EXPECT_FALSE(player->IsControlEnabled());
  player->UnlockControl();
  EXPECT_TRUE(player->IsControlEnabled());
}

TEST_F(PlayerTest, ControlMessagesLockAndUnlockOnlyOnceReady) {
  // The same message is sent before and after the player becomes ready, so readiness is the only
  // difference between the two outcomes.
  player->ReceiveMessage(EngineMessageId("msg_DisableControls"), 0, nullptr);
  EXPECT_TRUE(player->IsControlEnabled()) << "a player that is not ready ignores messages";
  player->SetReady(true);
  player->ReceiveMessage(EngineMessageId("msg_DisableControls"), 0, nullptr);
  EXPECT_FALSE(player->IsControlEnabled());
  player->ReceiveMessage(EngineMessageId("msg_EnableControls"), 0, nullptr);
  EXPECT_TRUE(player->IsControlEnabled());
}

TEST_F(PlayerTest, CollisionDisablesNest) {
  player->DisableCollision();
  player->DisableCollision();
  // One enable after two disables leaves the count at one; collision returns only when each
  // disable has been matched.
  player->EnableCollision();
  EXPECT_FALSE(player->IsCollisionEnabled());
  player->EnableCollision();
  EXPECT_TRUE(player->IsCollisionEnabled());
}

TEST_F(PlayerTest, AStartedPlayerIsReadyAndJoinsTheActionReceivers) {
  player->PreInit();
  EXPECT_TRUE(player->IsReady());
  EXPECT_EQ(player->GetControlMode(), 0) << "steered by the player";
  auto* list = dynamic_cast<ZLIST*>(database->GetRootGroup()->FindChild("ActionReceiverList"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(MembersOf(list), std::vector<u32>{Ref(player)});
  // A second player has to find the existing list by its name and join it behind the first, not
  // make a list of its own.
  NotingPlayer* second = MakePlayer("Second");
  second->PreInit();
  EXPECT_EQ(dynamic_cast<ZLIST*>(database->GetRootGroup()->FindChild("ActionReceiverList")), list);
  EXPECT_EQ(MembersOf(list), (std::vector<u32>{Ref(player), Ref(second)}));
}

// Bodies ---------------------------------------------------------------------------------------------

TEST_F(PlayerTest, ASecondDragLetsTheFirstBodyGo) {
  ZGEOM* a = Add("BodyA");
  ZGEOM* b = Add("BodyB");
  player->DragStart(a);
  // The first body must hear the end of its drag before the reference to it is replaced, or it
  // would go on believing that it is dragged.
  player->DragStart(b);
  EXPECT_EQ(MessagesOf(a), (std::vector<std::string>{"MSG_DRAGSTART", "MSG_DRAGEND"}));
  EXPECT_EQ(MessagesOf(b), (std::vector<std::string>{"MSG_DRAGSTART"}));
  EXPECT_EQ(player->GetHeldBody(), Ref(b));
  // The mask takes both body flags, 0x800 for dragging and 0x1000 for carrying, so the check also
  // shows that carrying is off.
  EXPECT_EQ(player->GetControlFlags() & 0x1800u, 0x800u);
  // The data of the message is the reference of the dragging player, so the expected line ends
  // with that number.
  const std::string dragStart = "BodyA:OnMessage:" + std::to_string(EngineMessageId("MSG_DRAGSTART")) + ":";
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), dragStart + std::to_string(Ref(player))), g_seen.end())
      << "the body learns who drags it";
  player->DragEnd(0);
  EXPECT_EQ(player->GetHeldBody(), 0u);
  EXPECT_EQ(player->GetControlFlags() & 0x1800u, 0u);
}

TEST_F(PlayerTest, ABodyDeletedWhileHeldIsLetGoWithoutAMessage) {
  ZGEOM* a = Add("BodyA");
  player->DragStart(a);
  // The player holds the body by reference. Once the geom is deleted it no longer resolves, so
  // there is nobody to send the end to.
  delete a;
  // CarryEnd ends a hold that began as a drag, and clears both body flags together with the
  // reference.
  player->CarryEnd(0);
  EXPECT_EQ(player->GetHeldBody(), 0u);
  EXPECT_EQ(player->GetControlFlags() & 0x1800u, 0u);
}

class CarryHandsTest : public PlayerTest, public testing::WithParamInterface<ZItemHands> {};

// Runs for a one-handed and a two-handed item, since either keeps the second hand from taking a
// body.
TEST_P(CarryHandsTest, CarryingTakesNothingWhileTheSecondHandHoldsAnItem) {
  ZGEOM* dragged = Add("Dragged");
  ZGEOM* body = Add("Body");
  player->DragStart(dragged);
  ZItem* item = Make(Template("Held", GetParam()));
  player->AttachSecondHand(Ref(item));
  // The request ends the drag in progress even though the new body is refused, so the player is
  // left holding nothing.
  player->CarryStart(body);
  EXPECT_EQ(MessagesOf(dragged), (std::vector<std::string>{"MSG_DRAGSTART", "MSG_DRAGEND"}));
  EXPECT_TRUE(MessagesOf(body).empty());
  EXPECT_EQ(player->GetHeldBody(), 0u);
  EXPECT_EQ(player->GetControlFlags() & 0x1800u, 0u);
  player->DetachSecondHand();
  // With the hand free the same call succeeds. Carrying announces itself by another message than
  // dragging and sets 0x1000 in place of 0x800.
  player->CarryStart(body);
  EXPECT_EQ(MessagesOf(body), (std::vector<std::string>{"MSG_DRAGSTART2"}));
  EXPECT_EQ(player->GetControlFlags() & 0x1800u, 0x1000u);
}

INSTANTIATE_TEST_SUITE_P(Hands, CarryHandsTest, testing::Values(IH_ONEHANDED, IH_TWOHANDED));

TEST_F(PlayerTest, DroppingAnItemWhileDraggingEndsTheDragFirst) {
  ZGEOM* body = Add("Body");
  player->SetReady(true);
  // The reference of the body travels as the message data. The player had to be made ready first,
  // or the message would be ignored.
  player->ReceiveMessage(EngineMessageId("DragdeadBody"), Ref(body), nullptr);
  EXPECT_EQ(player->GetHeldBody(), Ref(body));
  player->ReceiveMessage(EngineMessageId("MSG_DROPITEM"), 0, nullptr);
  EXPECT_EQ(MessagesOf(body), (std::vector<std::string>{"MSG_DRAGSTART", "MSG_DRAGEND"}));
  EXPECT_EQ(player->GetHeldBody(), 0u);
}

TEST_F(PlayerTest, DestroyingTheDragDeletesTheBodysParent) {
  ZGROUP* corpse = AddGroup("Corpse");
  // The body hangs under a group of its own, and it is this group that must go, taking the body
  // along.
  ZGEOM* body = Add("Body", "RecordingGeom", corpse);
  // Kept as a reference because the pointer is of no use once the group is deleted.
  const u32 corpseRef = Ref(corpse);
  player->SetReady(true);
  player->DragStart(body);
  player->ReceiveMessage(EngineMessageId("MSG_DESTROYDRAG"), 0, nullptr);
  EXPECT_FALSE(Alive(corpseRef));
  EXPECT_EQ(player->GetHeldBody(), 0u);
}

// Animations -------------------------------------------------------------------------------------------

struct HitCase {
  u8 zone;
  u8 front;
  const char* name;
};

class HitNameTest : public PlayerTest, public testing::WithParamInterface<HitCase> {};

TEST_P(HitNameTest, TheZoneAndSideNameTheHitAnimation) {
  const HitCase& c = GetParam();
  const char* name = player->HitAnimName({c.zone, c.front});
  if (!c.name) {
    EXPECT_EQ(name, nullptr);
  } else {
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name);
  }
}

// Torso and shoulder have a front and a back version. The leg zones 6 and 9 name their front
// animation for either side. Zones 10 and 12 have no hit animation, and the caller gets null.
INSTANTIATE_TEST_SUITE_P(Zones, HitNameTest,
                         testing::Values(HitCase{2, 0, "HitTorsoBack"}, HitCase{2, 1, "HitTorsoFront"},
                                         HitCase{6, 0, "HitLegLeftFront"}, HitCase{6, 1, "HitLegLeftFront"},
                                         HitCase{5, 0, "HitShoulderLeftBack"},
                                         HitCase{8, 1, "HitShoulderRightFront"},
                                         HitCase{9, 0, "HitLegRightFront"}, HitCase{10, 1, nullptr},
                                         HitCase{12, 0, nullptr}));

TEST_F(PlayerTest, AnimationInfoGivesSpeedPerStep) {
  // The frames run from 0 to 24. 57.6 / 24 is 2.4 units per frame, which comes out as a speed of 1
  // per step.
  TestAnim walk{{0, 0, 57.6f}, 0, 24, 30};
  ZPlayerAnimInfo info{walk.Header()};
  player->GetAnimInfo(&info);
  EXPECT_FLOAT_EQ(info.speed, 1.0f);
  EXPECT_EQ(info.frameCount, 24);
  EXPECT_TRUE(Near(info.travel, {0, 0, 57.6f}));

  // First and last frame are equal, so the count is zero and there is nothing to divide the travel
  // by.
  TestAnim still{{0, 0, 57.6f}, 5, 5, 30};
  // Filled with values that would be wrong answers, so the zeros below show that the fields were
  // written and not just left alone.
  info = {still.Header(), 9.0f, 9, {1, 1, 1}};
  player->GetAnimInfo(&info);
  EXPECT_EQ(info.speed, 0.0f) << "an animation without frames has no speed";
  EXPECT_EQ(info.frameCount, 0);

  // Without a header the travel is cleared as well, so no old value reaches a caller that reads it
  // unchecked.
  info = {nullptr, 9.0f, 9, {1, 1, 1}};
  player->GetAnimInfo(&info);
  EXPECT_EQ(info.speed, 0.0f);
  EXPECT_EQ(info.frameCount, 0);
  EXPECT_TRUE(Near(info.travel, {}));
}

// Console ----------------------------------------------------------------------------------------------

struct GotoCase {
  const char* text;
  bool moves;
};

class GotoTest : public PlayerTest, public testing::WithParamInterface<GotoCase> {};

// The starting rotation mirrors z, so it differs from the identity and a reset of the rotation
// would show.
TEST_P(GotoTest, OnlyThreeFiniteNumbersMoveTheParent) {
  ZMat3 turned;
  turned.r[0] = {1, 0, 0};
  turned.r[1] = {0, 1, 0};
  turned.r[2] = {0, 0, -1};
  player->GetParent()->SetRootTM(turned, {1, 2, 3});
  // A refused text must leave the position as it was. If the numbers were applied one by one,
  // "10,inf,30" would already have moved the parent along x.
  EXPECT_EQ(player->Goto(GetParam().text), GetParam().moves);
  ZMat3 mat;
  ZVec3 pos{};
  player->GetParent()->GetWorldMatPos(&mat, &pos);
  EXPECT_TRUE(Near(pos, GetParam().moves ? ZVec3{10, 20, 30} : ZVec3{1, 2, 3}));
  for (int row = 0; row < 3; row++) EXPECT_TRUE(Near(mat.r[row], turned.r[row])) << "the rotation is kept";
}

// 1e39 is a valid number but exceeds the largest float, about 3.4e38, and becomes infinite, so it
// is refused like "inf". Two numbers are too few, and an empty text has none.
INSTANTIATE_TEST_SUITE_P(Texts, GotoTest,
                         testing::Values(GotoCase{"10,20,30", true}, GotoCase{"10,20", false},
                                         GotoCase{"", false}, GotoCase{"x,20,30", false},
                                         GotoCase{"nan,20,30", false}, GotoCase{"10,inf,30", false},
                                         GotoCase{"10,20,1e39", false}));

TEST_F(PlayerTest, ConsoleCommandsRunForTheFirstPlayerThatStillExists) {
  // The fixture's player was made before this console existed and so could not register with it.
  // Making another player after SetConsole brings the commands in.
  auto console = std::make_unique<ZConsole>();
  system->SetConsole(console.get());
  NotingPlayer* second = MakePlayer("Second");  // registers the commands with the new console
  player->SetReady(true);
  second->SetReady(true);
  // Both players are ready and could both answer, so the empty list of the second shows that the
  // command is not sent to each of them.
  system->ExecuteConsoleLine("GiveAll");
  EXPECT_EQ(player->heard, std::vector<std::string>{"MSG_GIVEALLITEMS"});
  EXPECT_TRUE(second->heard.empty()) << "the command runs once, for the first player";
  system->ExecuteConsoleLine("Goto 10,20,30");
  EXPECT_TRUE(Near(ParentPosition(player), {10, 20, 30}));
  EXPECT_TRUE(Near(ParentPosition(second), {}));
  system->ExecuteConsoleLine("God 1");
  EXPECT_EQ(ZPlayer::GodMode(), 1.0f);
  // The value is shared by all players and outlives them, so it is put back to keep later tests
  // unaffected.
  ZPlayer::GodMode() = 0.0f;
  system->ExecuteConsoleLine("ShowHeroRoom 1");
  EXPECT_TRUE(player->IsShowingHeroRoom());
  EXPECT_TRUE(second->IsShowingHeroRoom()) << "display switches reach every player";

  delete player;
  // The pointer is cleared because the fixture's player has been deleted by the test itself.
  player = nullptr;
  system->ExecuteConsoleLine("GiveAll");
  // The first player that still exists is now the second one, so the same command line reaches it.
  EXPECT_EQ(second->heard.size(), 1u) << "the command stays while a player holds it";
  system->ExecuteConsoleLine("PlayerDisplayColiBounds 1");
  EXPECT_TRUE(second->IsShowingCollision());
  delete second;
  LogCapture log;
  // The console is detached before it is destroyed, so the system does not keep a pointer to it. A
  // command still held would be reported in the captured log.
  system->SetConsole(nullptr);
  console.reset();
  EXPECT_FALSE(log.Contains("still registered"))
      << "the last player takes its commands along: " << log.text();
}

TEST_F(PlayerTest, FacingAPointIsRefusedWithAnError) {
  ZMat3 before;
  ZVec3 beforePos{};
  player->GetWorldMatPos(&before, &beforePos);
  LogCapture log;
  // The point lies off to the side, so a player that did turn toward it would change its axes.
  player->FaceTowards({100, 0, 0});
  EXPECT_TRUE(log.Contains("ERROR:"));
  ZMat3 after;
  ZVec3 afterPos{};
  player->GetWorldMatPos(&after, &afterPos);
  EXPECT_TRUE(Near(after.r[0], before.r[0]));
  EXPECT_TRUE(Near(afterPos, beforePos));
}

// Placement and cut sequences -------------------------------------------------------------------------

TEST_F(PlayerTest, ThePlacementIsTheReferencePointAboveTheRoot) {
  ZMat3 mat;
  mat.SetIdentity();
  player->GetParent()->SetRootTM(mat, {5, 0, 7});
  ZVec3 pos{};
  // The reference point is the height of 100 above the parent's origin. A parent at y 0 gives 100,
  // and setting a placement of y 150 puts the parent at 50.
  player->GetPlacement(&mat, &pos);
  EXPECT_TRUE(Near(pos, {5, 100, 7}));
  player->SetPlacement(mat, {1, 150, 2});
  EXPECT_TRUE(Near(ParentPosition(player), {1, 50, 2}));
}

TEST_F(PlayerTest, ACutSequenceOnMovingGroundPutsThePlayerBackRelativeToIt) {
  ZGROUP* lift = AddGroup("Lift");
  ZMat3 identity;
  identity.SetIdentity();
  lift->SetRootTM(identity, {0, 10, 0});
  player->GetParent()->SetRootTM(identity, {3, 10, 4});
  // The ground must be known before the first start, since that is when the player's place
  // relative to it is recorded.
  player->SetGroundRef(Ref(lift));
  player->StartCutSequence();
  player->StartCutSequence();
  EXPECT_FALSE(player->IsControlEnabled());
  lift->SetRootTM(identity, {0, 60, 0});
  player->GetParent()->SetRootTM(identity, {-50, 0, -50});
  // The first end only lowers the count from two to one, so the player stays where the sequence
  // moved it and control stays locked.
  player->EndCutSequence();
  EXPECT_TRUE(Near(ParentPosition(player), {-50, 0, -50})) << "only the last end puts the player back";
  player->EndCutSequence();
  // The player stood at (3, 0, 4) from the lift. With the lift now at y 60, that offset gives (3,
  // 60, 4) and not the old height of 10.
  EXPECT_TRUE(Near(ParentPosition(player), {3, 60, 4}));
  EXPECT_TRUE(player->IsControlEnabled());
  EXPECT_EQ(player->GetCutSequenceCount(), 0);
}

TEST_F(PlayerTest, ACutSequenceWhoseGroundWentAwayLeavesThePlayerWhereItIs) {
  ZGROUP* lift = AddGroup("Lift");
  ZMat3 identity;
  identity.SetIdentity();
  player->GetParent()->SetRootTM(identity, {3, 10, 4});
  player->SetGroundRef(Ref(lift));
  player->StartCutSequence();
  // The place to return to was relative to the lift. Once the lift is deleted there is no frame to
  // resolve it in, so the position of the moment is kept.
  delete lift;
  player->GetParent()->SetRootTM(identity, {7, 0, 7});
  player->EndCutSequence();
  EXPECT_TRUE(Near(ParentPosition(player), {7, 0, 7}));
  // One more end than there were starts. The count has to stop at zero, or the next start would
  // bring it to zero instead of one and the sequence would not count.
  player->EndCutSequence();
  EXPECT_EQ(player->GetCutSequenceCount(), 0) << "an end without a start counts nothing";
}

// Saved games ------------------------------------------------------------------------------------------

TEST_F(PlayerTest, ASavedPlayerLoadsWithItsCountersAndTheDefaultRadii) {
  player->PreInit();
  ZGEOM* body = Add("Body");
  player->DragStart(body);
  player->LockControl();
  player->DisableCollision();
  player->SetSoundRef(77);
  player->SetMass(50.0f);
  // The radii are changed but not part of the record, so the copy comes back with its defaults
  // while the mass of 50 is carried over.
  player->SetCollisionRadii({1, 2, 3});
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(player->Save(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);

  NotingPlayer* copy = MakePlayer("Copy");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // The copy never ran PreInit. It is ready afterwards only because the load makes it so.
  ASSERT_TRUE(copy->Load(&reader));
  EXPECT_TRUE(copy->IsReady());
  EXPECT_EQ(copy->GetControlFlags(), player->GetControlFlags());
  // The same scene is still alive, so the saved reference leads to the same body.
  EXPECT_EQ(copy->GetHeldBody(), Ref(body));
  EXPECT_EQ(copy->GetControlLockCount(), 1);
  EXPECT_EQ(copy->GetCollisionDisableCount(), 1);
  EXPECT_FALSE(copy->IsControlEnabled());
  EXPECT_FALSE(copy->IsCollisionEnabled());
  EXPECT_EQ(copy->GetSoundRef(), 77);
  EXPECT_EQ(copy->GetMass(), 50.0f);
  EXPECT_TRUE(Near(copy->GetCollisionRadii(), {35, 100, 35}));
}

TEST_F(PlayerTest, ThePlayersRecordFollowsTheHandsFieldByField) {
  // Four different bytes make a wrong offset or byte order visible in the comparison below.
  player->SetControlFlags(0x12345678);
  player->SetSoundRef(-2);
  ZSaveGame hands;
  hands.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(player->SaveHands(&hands));
  ZSaveGame whole;
  whole.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // PreInit has not run, so no movements exist and the record ends with the mass. With movements
  // their phases would follow.
  ASSERT_TRUE(player->Save(&whole));
  const std::vector<u8> head = hands.GetBuffer(SAVEBUFFER_GEOMSDATA);
  const std::vector<u8> bytes = whole.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // Held body, flags, on ground, velocity; spare float, matrix, vector; ground placement; cut
  // ground and placement; four bytes; three counters; sound reference and mass.
  ASSERT_EQ(bytes.size(), head.size() + 21 + 52 + 48 + 52 + 4 + 12 + 8);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  const u8* own = bytes.data() + head.size();
  // The held body takes the first four bytes and the flags the next four.
  EXPECT_EQ((std::vector<u8>(own + 4, own + 8)), (std::vector<u8>{0x78, 0x56, 0x34, 0x12}))
      << "little-endian";
  const size_t tail = bytes.size() - 8;
  // The sound reference lies eight bytes before the end, in front of the mass. As a signed value,
  // -2 is stored as FE FF FF FF.
  EXPECT_EQ((std::vector<u8>(bytes.begin() + long(tail), bytes.begin() + long(tail) + 4)),
            (std::vector<u8>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(PlayerTest, APlayerRecordCutShortFailsTheLoad) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(player->Save(&writer));
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // Two of the four bytes of the mass, the last field, are missing. Even so late a gap must fail
  // the load instead of leaving the field half read.
  bytes.resize(bytes.size() - 2);
  NotingPlayer* copy = MakePlayer("Copy");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  EXPECT_FALSE(copy->Load(&reader));
}

// Movements ------------------------------------------------------------------------------------------

TEST_F(PlayerTest, AStartedPlayerFilesFiveMovementsByTypeAndStands) {
  EXPECT_EQ(player->GetMovementCount(), 0u);
  EXPECT_EQ(player->GetCurrentMovement(), nullptr);
  player->PreInit();
  // The movements are made in PreInit. The count is five because the types run from 1 to 5.
  EXPECT_EQ(player->GetMovementCount(), 5u);
  for (s32 index = 1; index <= 5; index++) {
    ZMovement* movement = player->GetMovement(index);
    ASSERT_NE(movement, nullptr) << index;
    EXPECT_EQ(movement->GetType(), index);
    EXPECT_EQ(movement->GetOwner(), player);
  }
  // 0 and 6 lie just outside the filled types, 31 is the last possible index, and 32 is the first
  // one past the list. Each gives null without an access out of range.
  for (s32 empty : {-1, 0, 6, 31, 32, 1000}) EXPECT_EQ(player->GetMovement(empty), nullptr) << empty;
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeStand);
  EXPECT_EQ(player->GetCurrentMovement(), player->GetMovement(2));
}

TEST_F(PlayerTest, SettingAnEmptyIndexKeepsTheCurrentMovement) {
  player->PreInit();
  EXPECT_EQ(player->SetMovement(3), player->GetMovement(3));
  for (s32 empty : {0, 6, -4, 99}) {
    // The answer is the movement still in use and not null, so a caller can go on with the result
    // of a refused change.
    EXPECT_EQ(player->SetMovement(empty), player->GetMovement(3)) << empty;
    EXPECT_EQ(player->GetMovementIndex(), 3);
  }
}

TEST_F(PlayerTest, AddedMovementsGoToTheirOwnIndexAndARebuildKeepsTheCount) {
  player->PreInit();
  ZMovement* stand = player->GetMovement(2);
  // A movement of type 9 goes to index 9 and leaves 6 to 8 empty. The count becomes 9, so it is
  // the highest index in use and not the number of movements; a loop over it has to allow for
  // null.
  player->AddMovement(new ZMovement(player, 9));
  auto* replacement = new ZMovement(player, 2);
  player->AddMovement(replacement);
  EXPECT_EQ(player->GetMovementCount(), 9u);
  EXPECT_NE(player->GetMovement(9), nullptr);
  EXPECT_EQ(player->GetMovement(2), replacement);
  // The old pointer is only compared, since the movement it named has been replaced.
  EXPECT_NE(player->GetCurrentMovement(), stand) << "the replaced movement is no longer current";
  // Types outside the list are refused, and nothing is filed for null.
  player->AddMovement(new ZMovement(player, 0));
  player->AddMovement(new ZMovement(player, 32));
  player->AddMovement(nullptr);
  EXPECT_EQ(player->GetMovementCount(), 9u);
  EXPECT_EQ(player->GetMovement(0), nullptr);

  player->CreateMovements();
  EXPECT_EQ(player->GetMovementCount(), 9u) << "a rebuild does not lower the count";
  // The rebuild drops the added movement, but the count still covers its index. A walk up to the
  // count therefore meets null here.
  EXPECT_EQ(player->GetMovement(9), nullptr);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeStand);
}

TEST_F(PlayerTest, AFailedMovementFactoryIsNotFiled) {
  // This player needs a parent group like the others, since its placement is kept there.
  auto* failing = static_cast<NoStandPlayer*>(Add("NoStand", "NoStandPlayer", AddGroup("NoStandGroup")));
  failing->PreInit();
  EXPECT_EQ(failing->GetMovement(2), nullptr);
  for (s32 index : {1, 3, 4, 5}) EXPECT_NE(failing->GetMovement(index), nullptr) << index;
  // One movement is missing, but the ladder with type 5 is still the highest index.
  EXPECT_EQ(failing->GetMovementCount(), 5u);
  // Standing is what PreInit would have made current. Code that uses the current movement must
  // therefore allow for null.
  EXPECT_EQ(failing->GetCurrentMovement(), nullptr);
  failing->SetMovement(3);
  failing->SetMovement(2);
  EXPECT_EQ(failing->GetMovementIndex(), 3);
}

TEST_F(PlayerTest, ThePlayerHandsItsHooksOnToItsMovementsInOrder) {
  player->PreInit();
  std::vector<std::string> log;
  // Types 1, 2 and 4 are replaced by noting ones. Types 3 and 5 keep their usual movements and do
  // not appear in the log.
  for (s32 type : {1, 2, 4}) player->AddMovement(new NotingMovement(player, type, &log));
  player->PostInit();
  EXPECT_EQ(log, (std::vector<std::string>{"1:Init", "2:Init", "4:Init"}));
  log.clear();
  player->FindHandAnims();
  // The animations are looked up from the highest index down, while Init goes from the lowest up.
  EXPECT_EQ(log, (std::vector<std::string>{"4:FindAnims", "2:FindAnims", "1:FindAnims"}));
  log.clear();
  player->SetMovement(4);
  // The flags 0x20 and 0x1020 differ only in bit 0x1000, so that bit alone decides whether the
  // current movement hears of the end.
  player->OnAnimEnded("Climb", 0x20);
  EXPECT_TRUE(log.empty()) << "only a job that drives the whole body";
  player->OnAnimEnded("Climb", 0x1020);
  EXPECT_EQ(log, std::vector<std::string>{"4:OnAnimEnded"});
}

TEST_F(PlayerTest, MovementPhasesAreSavedAndTheLoadedPlayerStands) {
  player->PreInit();
  // Multiples of 0.125 are exact in binary, so each phase must come back bit for bit, and each
  // movement has a value of its own.
  for (s32 index = 1; index <= 5; index++) player->GetMovement(index)->SetPhase(0.125f * float(index));
  player->SetMovement(3);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(player->Save(&writer));
  const std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // The record ends with one phase per movement, type 1 first; the ladder's (type 5) is followed by
  // the GeomRef of its guide list, none here.
  const u8* last = bytes.data() + bytes.size() - 8;
  EXPECT_EQ((std::vector<u8>(last, last + 8)), (std::vector<u8>{0x00, 0x00, 0x20, 0x3F, 0, 0, 0, 0}))
      << "0.625f";

  NotingPlayer* copy = MakePlayer("Copy");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(copy->Load(&reader));
  // Movement 3 was current when the record was written. The index is not restored, and the loaded
  // player starts from standing.
  EXPECT_EQ(copy->GetMovementIndex(), ZMovement::TypeStand);
  for (s32 index = 1; index <= 5; index++) {
    ASSERT_NE(copy->GetMovement(index), nullptr);
    EXPECT_EQ(copy->GetMovement(index)->GetPhase(), 0.125f * float(index));
  }
}

TEST_F(PlayerTest, TheBaseMovementKeepsThePlayerWhereItIs) {
  // With no time passing, speed has no effect on the position, which leaves the base movement's
  // own rules to be seen.
  system->SetFrameDuration(0.0f);
  ZMovement movement(player, 7);
  ZMat3 mat;
  mat.SetIdentity();
  const ZVec3 pos{1, 2, 3};
  EXPECT_TRUE(movement.Leave(true));
  EXPECT_TRUE(movement.TryEnter(mat, pos, {}));
  EXPECT_FALSE(movement.SuppressesSecondaryAnim());
  EXPECT_FALSE(movement.IsGuided());

  ZMat3 newMat;
  ZVec3 newPos{9, 9, 9};
  ZVec3 velocity{4, 5, 6};
  EXPECT_FALSE(movement.Move(mat, pos, &newMat, &newPos, &velocity)) << "no collision box to sweep";
  EXPECT_TRUE(Near(newPos, pos)) << "a step of no time";
  // The horizontal parts 4 and 6 are dropped. Keeping the 5 lets a fall or a rise continue over a
  // step in which the movement asks for no motion.
  EXPECT_TRUE(Near(velocity, {0, 5, 0})) << "only the vertical velocity carries over";
  EXPECT_TRUE(Near(newMat.YAxis(), mat.YAxis()));

  ZVec3 chosen{1, 1, 1};
  ZVec3 turn{1, 1, 1};
  movement.ChooseMotion(mat, pos, &chosen, &turn);
  // Base class answers: both outputs are written with zero and not left at the caller's ones.
  EXPECT_TRUE(Near(chosen, {}));
  EXPECT_TRUE(Near(turn, {}));

  movement.SetPhase(0.25f);
  TestAnim anim{{0, 0, 0}, 0, 10, 25};
  const ZAnimRecord* header = anim.Header();
  // The caller passes in the header it already has. The base movement answers only its phase, so
  // that animation stays in use.
  EXPECT_EQ(movement.GetAnim(&header, mat, pos, mat, pos), 0.25f);
  EXPECT_EQ(header, anim.Header()) << "the header is not written";
}

TEST_F(PlayerTest, TheStepLengthStandsInForTheFrameTime) {
  ZMovement movement(player, 2);
  const float frame = SysInterface->GetFrameDuration();
  EXPECT_EQ(movement.GetFrameTime(), frame);
  // The first argument becomes the step time and the second replaces the frame time.
  movement.SetStep(0.5f, 0.01f);
  EXPECT_EQ(movement.GetFrameTime(), 0.01f);
  EXPECT_EQ(movement.GetStepTime(), 0.5f);
  // Zero withdraws the replacement, and the frame time is again asked of the system.
  movement.SetStep(0.0f, 0.0f);
  EXPECT_EQ(movement.GetFrameTime(), frame);
}

TEST_F(PlayerTest, TheStartOffsetIsInSecondsAndNeedsAFrameRate) {
  ZMovement movement(player, 2);
  TestAnim anim{{0, 0, 0}, 0, 10, 25};
  const s32 offset = 50;
  // The offset is copied into the raw bytes of the header at the place the engine reads it from.
  memcpy(anim.bytes + ZAnimRecord::StartOffsetAt, &offset, sizeof offset);
  // 50 frames at 25 per second are 2 seconds.
  EXPECT_FLOAT_EQ(movement.GetAnimStartOffset(anim.Header()), 2.0f);
  TestAnim noRate{{0, 0, 0}, 0, 10, 0};
  memcpy(noRate.bytes + ZAnimRecord::StartOffsetAt, &offset, sizeof offset);
  // With a rate of zero the division has no result, so the answer is zero, as it is for a missing
  // header.
  EXPECT_EQ(movement.GetAnimStartOffset(noRate.Header()), 0.0f);
  EXPECT_EQ(movement.GetAnimStartOffset(nullptr), 0.0f);
}

TEST_F(PlayerTest, MeasuringAnAnimationIsThePlayersAnimationInfo) {
  ZMovement movement(player, 3);
  TestAnim walk{{0, 0, 57.6f}, 0, 24, 30};
  ZPlayerAnimInfo entry{walk.Header()};
  // The movement passes the question to its owner and gives the same numbers as GetAnimInfo: speed
  // 1 over 24 frames.
  movement.MeasureAnim(&entry);
  EXPECT_FLOAT_EQ(entry.speed, 1.0f);
  EXPECT_EQ(entry.frameCount, 24);
}

// A test player that notes the calls of its frame and its hands by name.
class FramePlayer : public NotingPlayer {
 public:
  static constexpr u32 TypeId = 0x2F0C33;
  using NotingPlayer::NotingPlayer;
  // Notes the call and still runs the real one, so pressed actions take effect. PushObjects, Move
  // and UpdateHandAction are replaced outright.
  void UpdateControl() override {
    calls.push_back("UpdateControl");
    NotingPlayer::UpdateControl();
  }
  void PushObjects() override { calls.push_back("PushObjects"); }
  // Goes a fixed step without any collision, so the distance the parent moves shows whether the
  // frame called this at all.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos) override {
    calls.push_back("Move");
    *newMat = mat;
    *newPos = pos + step;
    return true;
  }
  void UpdateHandAction() override { calls.push_back("UpdateHandAction"); }
  // Records the pose instead of adding it: header, phase and start offset in seconds.
  void AddPoseFrame(const ZAnimRecord* header, float value, float p, bool, const u32*) override {
    poses.push_back({header, value, p});
  }
  // Null, the default, means that no second pose is laid over the movement's.
  const ZAnimRecord* GetUpperBodyAnim() override { return upperBody; }
  // Only notes the request. The item therefore stays in the hand, which the hand cases below rely
  // on.
  void DoHandAction(s32 type, u32 ref) override {
    calls.push_back("DoHandAction:" + std::to_string(type) + ":" + std::to_string(ref));
  }
  void StopAnims(bool keep) override {
    calls.push_back(keep ? "StopAnims:keep" : "StopAnims");
    NotingPlayer::StopAnims(keep);
  }

  struct Pose {
    const ZAnimRecord* header;
    float value;
    float offset;
    // Lets whole lists of poses be compared at once, with exact floats.
    bool operator==(const Pose&) const = default;
  };
  std::vector<std::string> calls;
  std::vector<Pose> poses;
  ZVec3 step{};
  const ZAnimRecord* upperBody = nullptr;
};

// A camera whose pick along the view answers what the test gives it.
class PickCamera : public ZCAMERA {
 public:
  static constexpr u32 TypeId = 0x2F0C34;
  using ZCAMERA::ZCAMERA;
  // A pick with reference zero means that nothing was hit, and then the answer is false although
  // the output is still written.
  bool PickAlongView(ZCameraPick* out, uword, uword kind, float) override {
    kinds.push_back(kind);
    *out = pick;
    return pick.ref != 0;
  }
  ZCameraPick pick{{0, 0, 0}, 0};
  std::vector<uword> kinds;
};

// The scene's debug geom: hands out box handles and notes what is done with them.
class BoxNotingDebugGeom : public DEdivuGeom {
 public:
  using DEdivuGeom::DEdivuGeom;
  // The handle 7 is arbitrary but not zero, because the player keeps zero for having no box.
  int DebugDraw5Create(uword mat, uword centre, uword half, uword colour, uword) override {
    Note("add", mat, centre, half, colour);
    return 7;
  }
  int DebugDraw6(uword handle, uword mat, uword centre, uword half, uword colour, uword) override {
    Note("update " + std::to_string(handle), mat, centre, half, colour);
    return 0;
  }
  int DebugDraw1C(uword handle) override {
    boxes.push_back("remove " + std::to_string(handle));
    return 0;
  }
  std::vector<std::string> boxes;
  ZMat3 lastMat{};
  ZVec3 lastCentre{};
  ZVec3 lastHalf{};
  u32 lastColour = 0;

 private:
  void Note(const std::string& what, uword mat, uword centre, uword half, uword colour) {
    boxes.push_back(what);
    // The arguments are addresses carried as integers. The values are copied, since the caller's
    // objects need not outlive the call.
    lastMat = *reinterpret_cast<const ZMat3*>(mat);
    lastCentre = *reinterpret_cast<const ZVec3*>(centre);
    lastHalf = *reinterpret_cast<const ZVec3*>(half);
    lastColour = u32(colour);
  }
};

// A view that notes the debug shapes it is asked to draw.
class ShapeView : public ZViewBase {
 public:
  void DrawDebugBox(const ZMat3&, const ZVec3& centre, const ZVec3& halfSize) override {
    boxes.push_back({centre, halfSize});
  }
  void DrawDebugLine(const ZVec3& from, const ZVec3& to, u32) override { lines.push_back({from, to}); }
  std::vector<std::pair<ZVec3, ZVec3>> boxes;
  std::vector<std::pair<ZVec3, ZVec3>> lines;
};

}  // namespace

ZGEOM_CLASSINFO(FramePlayer, "NotingPlayer", FramePlayer::TypeId, 0);
ZGEOM_CLASSINFO(PickCamera, "ZCAMERA", PickCamera::TypeId, 0);
ZGEOM_CLASSINFO(BoxNotingDebugGeom, "DEdivuGeom", 0x2F0C35, 0);

namespace {

class PlayerFrameTest : public PlayerTest {
 protected:
  PlayerFrameTest() {
    // The scripted actions are installed before the framed player is made, so that this player
    // builds its action map in them.
    SysInterface->RestoreInputActions(new ScriptedActions);
    actions = static_cast<ScriptedActions*>(SysInterface->GetInputActions());
    framed = static_cast<FramePlayer*>(Add("Framed", "FramePlayer", AddGroup("FramedGroup")));
    framed->PreInit();
    // Calls made during start-up are thrown away, so the lists in the tests begin with the first
    // frame.
    framed->calls.clear();
  }
  // A test player gives back its action map when it is deleted, so the geoms have to go before the
  // input actions.
  ~PlayerFrameTest() override {
    DeleteGeoms();
    SysInterface->DeleteInputActions();
  }
  // A movement of the type that shows the animation, filed and current.
  NotingMovement* ShowingMovement(s32 type, const ZAnimRecord* anim) {
    auto* movement = new NotingMovement(framed, type, &movementLog);
    movement->shown = anim;
    framed->AddMovement(movement);
    framed->SetMovement(type);
    return movement;
  }
  ZMat3 Identity() {
    ZMat3 mat;
    mat.SetIdentity();
    return mat;
  }

  ScriptedActions* actions = nullptr;
  FramePlayer* framed = nullptr;
  std::vector<std::string> movementLog;
};

// The conditions under which a frame leaves out part of its steps.
enum class FrameState { Ready, NotReady, Hidden, ExternallyDriven };

// Expected calls in order, and how far along x the parent group must have gone.
struct FrameCase {
  FrameState state;
  std::vector<std::string> calls;
  float moved;
};

class PlayerFrameStateTest : public PlayerFrameTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(PlayerFrameStateTest, TheFrameRunsTheStepsItsStateAllows) {
  framed->step = {5, 0, 0};
  switch (GetParam().state) {
    case FrameState::Ready:
      break;
    case FrameState::NotReady:
      framed->SetReady(false);
      break;
    case FrameState::Hidden:
      // The flag is set on the parent's node, so a hidden group stops the player beneath it.
      framed->GetParent()->GetNode()->ModifyFlags(ZBaseGeom::Hidden, 0);
      break;
    case FrameState::ExternallyDriven:
      framed->SetExternallyDriven();
      break;
  }
  framed->FrameUpdate();
  EXPECT_EQ(framed->calls, GetParam().calls);
  EXPECT_TRUE(Near(ParentPosition(framed), {GetParam().moved, 0, 0}));
}

// Only a ready player goes through all four steps. Pushing objects comes before control and
// movement, and also runs for a player that is hidden or not ready. A player driven from outside
// neither moves nor pushes, but its hands are still updated.
INSTANTIATE_TEST_SUITE_P(States, PlayerFrameStateTest,
                         testing::Values(FrameCase{FrameState::Ready,
                                                   {"PushObjects", "UpdateControl", "Move",
                                                    "UpdateHandAction"},
                                                   5},
                                         FrameCase{FrameState::NotReady, {"PushObjects"}, 0},
                                         FrameCase{FrameState::Hidden, {"PushObjects"}, 0},
                                         FrameCase{FrameState::ExternallyDriven, {"UpdateHandAction"}, 0}));

// Follows one player through several frames, and each stage builds on the last animation and time
// left by the one before.
TEST_F(PlayerFrameTest, TheMovementsAnimationIsTheFramesPoseWithTheUpperBodyOverIt) {
  TestAnim walk{{0, 0, 10}, 0, 24, 30};
  TestAnim hold{{0, 0, 0}, 0, 10, 30};
  // An offset of 60 frames at 30 per second gives the 2.0 seconds expected as the offset of the
  // walking pose.
  const s32 offset = 60;
  memcpy(walk.bytes + ZAnimRecord::StartOffsetAt, &offset, sizeof offset);
  framed->upperBody = hold.Header();
  NotingMovement* movement = ShowingMovement(6, walk.Header());
  movement->SetPhase(0.25f);
  // An active movement key makes the upper body share the walking phase of 0.25. Without one it is
  // held at phase 0, as the next stage shows.
  actions->active = {"MovementUp"};
  framed->FrameUpdate();
  using Pose = FramePlayer::Pose;
  EXPECT_EQ(framed->poses, (std::vector<Pose>{{walk.Header(), 0.25f, 2.0f}, {hold.Header(), 0.25f, 0.0f}}));
  EXPECT_EQ(framed->GetLastMoveAnim(), walk.Header());
  EXPECT_EQ(framed->GetAnimSwitchTime(), -1000.0f) << "the first animation";

  // Standing: the upper body at phase 0; a movement without an animation keeps the last one.
  actions->active.clear();
  framed->poses.clear();
  movement->shown = nullptr;
  framed->FrameUpdate();
  // The phase still comes from the movement although it shows nothing, and the header is the one
  // remembered from the frame before.
  EXPECT_EQ(framed->poses, (std::vector<Pose>{{walk.Header(), 0.25f, 2.0f}, {hold.Header(), 0.0f, 0.0f}}));

  // Another animation: the switch time is the frame's.
  framed->poses.clear();
  // 2048 ticks of 1/1024 s are the 2.0 seconds expected as the switch time.
  system->SetEngineTime(ZTime(2048));
  movement->shown = hold.Header();
  movement->suppress = true;
  framed->FrameUpdate();
  EXPECT_EQ(framed->poses, (std::vector<Pose>{{hold.Header(), 0.25f, 0.0f}})) << "the upper body suppressed";
  EXPECT_EQ(framed->GetAnimSwitchTime(), 2.0f);

  // Dead: no pose at all, but the hand action still runs.
  framed->poses.clear();
  framed->calls.clear();
  // This replaces all flags, so nothing but the dead flag can explain the missing poses.
  framed->SetControlFlags(ZPlayer::ControlDead);
  framed->FrameUpdate();
  EXPECT_TRUE(framed->poses.empty());
  EXPECT_EQ(framed->calls.back(), "UpdateHandAction");
}

TEST_F(PlayerFrameTest, CancellingAnActionLeavesTheCurrentMovement) {
  ShowingMovement(6, nullptr);
  // The movement is told that the leave is a cancel. It answers true, yet the player does not
  // change to another one.
  framed->CancelAction();
  EXPECT_EQ(movementLog, std::vector<std::string>{"6:Leave:cancel"});
  EXPECT_EQ(framed->GetMovementIndex(), 6) << "the answer is not acted on";
}

TEST_F(PlayerFrameTest, ToggleDebugDisplaySwitchesBoneBoxesAndCollisionTogether) {
  // The bone slots must exist before the switch is used, since each slot keeps its own flag for
  // drawing the box.
  framed->SetBoneCount(3);
  actions->active = {"ToggleDebugDisplay"};
  framed->FrameUpdate();
  EXPECT_TRUE(framed->IsShowingCollision());
  EXPECT_NE(framed->GetBoneSlot(0)->flags & ZLnkBoneSlot::DrawBox, 0u);
  // The action is still active, so the second frame switches everything off again.
  framed->FrameUpdate();
  EXPECT_FALSE(framed->IsShowingCollision());
  EXPECT_EQ(framed->GetBoneSlot(0)->flags & ZLnkBoneSlot::DrawBox, 0u);
}

TEST_F(PlayerFrameTest, CheatMovePlacesThePlayerAtTheScreenCentreAndResetsTheTrackedTimers) {
  ZRenderDraw window;
  auto* camera = static_cast<PickCamera*>(Add("Eye", "PickCamera"));
  // The pick goes through the camera of the window, so the camera has to be a root of the window
  // before the action is used.
  window.AddRootGeom(camera, 0.0f);
  // A recording geom in place of the list the character made, to hear the event.
  delete root->FindChild(ZIKLNKOBJ::TrackListName);
  ZGEOM* tracked = Add(ZIKLNKOBJ::TrackListName);
  actions->active = {"CheatMove"};
  ZMat3 turned;
  turned.r[0] = {0, 0, 1};
  turned.r[1] = {0, 1, 0};
  turned.r[2] = {-1, 0, 0};
  // A quarter turn about y, so that the upright result below cannot be the old rotation.
  framed->GetParent()->SetRootTM(turned, {1, 2, 3});

  framed->FrameUpdate();
  EXPECT_TRUE(Near(ParentPosition(framed), {1, 2, 3})) << "nothing under the centre";
  EXPECT_EQ(Received(tracked, "Msg_ResetTimers"), 0);

  // The reference only has to differ from zero for the pick to count. The position then becomes
  // the new place of the parent.
  camera->pick = {{40, 5, -7}, Ref(tracked)};
  framed->FrameUpdate();
  // One pick per frame, each asking for kind 7, also in the frame that found nothing.
  EXPECT_EQ(camera->kinds, (std::vector<uword>{7, 7}));
  EXPECT_TRUE(Near(ParentPosition(framed), {40, 5, -7}));
  ZMat3 mat;
  ZVec3 pos{};
  framed->GetParent()->GetWorldMatPos(&mat, &pos);
  for (int row = 0; row < 3; row++) EXPECT_TRUE(Near(mat.r[row], Identity().r[row])) << "placed upright";
  // The count is one after two frames, since the frame without a hit placed nobody and reset
  // nothing.
  EXPECT_EQ(Received(tracked, "Msg_ResetTimers"), 1);
}

class HeroRoomTest : public PlayerFrameTest {
 protected:
  HeroRoomTest() {
    // The room display is a debugging aid, so the options are switched on before any frame draws
    // it.
    system->EnableDebugOptions();
    debugGeom = static_cast<BoxNotingDebugGeom*>(Add("DebugGeomIntern", "BoxNotingDebugGeom"));
    database->SetDebugGeomRef(Ref(debugGeom));
  }
  // The reference is cleared in the database before the base fixture deletes the debug geom it
  // points to.
  ~HeroRoomTest() override { database->SetDebugGeomRef(0); }
  // The rooms the player's parent stands in, first one first.
  void StandIn(std::initializer_list<ZROOM*> rooms) {
    ZBaseGeom* node = framed->GetParent()->GetNode();
    // The parent is marked dynamic before its rooms are set. The rooms are entered in the order
    // given, each with a share of 1.
    node->ModifyFlags(ZBaseGeom::Dynamic, 0);
    std::vector<ZROOM*> list(rooms);
    std::vector<float> shares(list.size(), 1.0f);
    node->AdjustRoomList(shares.data(), list.data(), int(list.size()));
  }
  ZROOM* Room(const char* name) { return static_cast<ZROOM*>(Add(name, "ZROOM")); }
  std::string Row(int row) {
    const char* grid = window.GetTextGrid();
    if (!grid || row < 0 || row >= window.GetTextRows()) return "";
    const char* at = grid + size_t(row) * size_t(window.GetTextColumns());
    // A row that fills the whole width has no terminator, so the length is limited to the number
    // of columns.
    return std::string(at, strnlen(at, size_t(window.GetTextColumns())));
  }
  // First row of the room text, counted from the height of the window. Height / 6 - 4 in the last
  // test is the same as Top() + 6.
  int Top() { return window.GetHeight() / 6 - 10; }

  ZRenderDraw window;
  BoxNotingDebugGeom* debugGeom = nullptr;
  // The dash lines are 83 long and are cut at the width of the grid before they are compared.
  const std::string dashes = std::string(83, '-');
};

TEST_F(HeroRoomTest, OneRoomGivesOneNameLineThenFiveDashLines) {
  ZROOM* hall = Room("Hall");
  StandIn({hall});
  framed->SetShowingHeroRoom(true);
  framed->FrameUpdate();
  // The names come first and the dashes fill up to six rows: one room leaves five dash lines, and
  // the seventh row stays empty.
  EXPECT_EQ(Row(Top()), "Hero Room: Hall");
  for (int i = 1; i < 6; i++)
    EXPECT_EQ(Row(Top() + i), dashes.substr(0, size_t(window.GetTextColumns()))) << i;
  EXPECT_EQ(Row(Top() + 6), "");
}

TEST_F(HeroRoomTest, EveryRoomIsNamedAfterItsLastSlash) {
  // Only the part behind the last slash is shown, so "Wing/Cellar" becomes "Cellar" while "Hall"
  // stays whole.
  StandIn({Room("Hall"), Room("Wing/Cellar")});
  framed->SetShowingHeroRoom(true);
  framed->FrameUpdate();
  EXPECT_EQ(Row(Top()), "Hero Room: Hall");
  EXPECT_EQ(Row(Top() + 1), "Hero Room: Cellar");
  EXPECT_EQ(Row(Top() + 2).substr(0, 3), "---");
}

TEST_F(HeroRoomTest, TheRoomBoxIsAddedThenMovedAndGoesWithTheDisplay) {
  ZROOM* hall = Room("Hall");
  ZMat3 mat;
  mat.SetIdentity();
  hall->SetRootTM(mat, {100, 0, 0});
  hall->GetNode()->SetBoundCenter({1, 2, 3});
  hall->GetNode()->SetBoundSize({10, 20, 30});
  StandIn({hall});
  framed->SetShowingHeroRoom(true);
  framed->FrameUpdate();
  // The second frame must move the existing box by its handle. Adding another would leave the
  // first one in the scene with no one to remove it.
  framed->FrameUpdate();
  EXPECT_EQ(debugGeom->boxes, (std::vector<std::string>{"add", "update 7"}));
  EXPECT_EQ(debugGeom->lastColour, 0xaa8800u);
  // The room stands at x 100 and its bounds are centred at x 1, which gives 101. The half-size is
  // not touched by the room's position.
  EXPECT_TRUE(Near(debugGeom->lastCentre, {101, 2, 3})) << "the bound centre in the world";
  EXPECT_TRUE(Near(debugGeom->lastHalf, {10, 20, 30})) << "the half-size along the room's axes";
  EXPECT_EQ(framed->GetRoomBox(), 7);

  framed->SetShowingHeroRoom(false);
  framed->FrameUpdate();
  // A second frame with the display off must not remove again, because the handle was set back to
  // zero by the first.
  framed->FrameUpdate();
  EXPECT_EQ(debugGeom->boxes.back(), "remove 7");
  EXPECT_EQ(debugGeom->boxes.size(), 3u) << "removed once";
  EXPECT_EQ(framed->GetRoomBox(), 0);
  // The row below the text holds a single blank here, not the empty row found while the display is
  // on.
  EXPECT_EQ(Row(window.GetHeight() / 6 - 4), " ");
}

// Hands, ground and placement ---------------------------------------------------------------------------

struct HandCase {
  bool second;
  ZItemHands held;
  bool immediate;
  const char* action;  // null: the new item is taken
};

class PlayerHandItemTest : public PlayerFrameTest, public testing::WithParamInterface<HandCase> {};

TEST_P(PlayerHandItemTest, ABusyHandPutsItsItemAwayUnlessAtOnce) {
  const HandCase& c = GetParam();
  ZItem* newItem = Make(Template("New", IH_ONEHANDED));
  // IH_NONE leaves the hand empty, so no old item is made for that case.
  if (c.held != IH_NONE) {
    ZItem* held = Make(Template("Old", c.held));
    c.second ? framed->AttachSecondHand(Ref(held)) : framed->AttachFirstHand(Ref(held));
  }
  c.second ? framed->SetOtherHandItem(newItem, c.immediate) : framed->SetHandItem(newItem, c.immediate);
  ZItem* now = c.second ? framed->GetSecondHandItem() : framed->GetFirstHandItem();
  if (c.action) {
    EXPECT_EQ(framed->calls, std::vector<std::string>{c.action});
    // The put-away action was only requested and noted, so the new item must not be in the hand
    // yet.
    EXPECT_NE(now, newItem);
  } else {
    EXPECT_TRUE(framed->calls.empty());
    EXPECT_EQ(now, newItem);
    // An item taken into the hand is in the normal state, whatever path led there.
    EXPECT_EQ(newItem->GetState(), IS_NORMAL);
  }
}

// The action depends on the hand and on the size of the old item. The second hand asks for 5 or 9
// and the first for 6 or 10, each pair for one-handed and two-handed items. An immediate change
// asks for no action even when the hand is full.
INSTANTIATE_TEST_SUITE_P(Hands, PlayerHandItemTest,
                         testing::Values(HandCase{true, IH_ONEHANDED, false, "DoHandAction:5:0"},
                                         HandCase{true, IH_TWOHANDED, false, "DoHandAction:9:0"},
                                         HandCase{false, IH_ONEHANDED, false, "DoHandAction:6:0"},
                                         HandCase{false, IH_TWOHANDED, false, "DoHandAction:10:0"},
                                         HandCase{true, IH_NONE, false, nullptr},
                                         HandCase{false, IH_ONEHANDED, true, nullptr}));

// The item already in the right hand stays there, whether the change is at once or through the hand:
// no hand action puts it away. The left hand has no such check.
TEST_F(PlayerFrameTest, TheItemAlreadyInTheRightHandStaysThere) {
  ZItem* held = Make(Template("Held", IH_TWOHANDED));
  framed->AttachFirstHand(Ref(held));
  // The two rounds follow each other on the same held item, so the first must leave it in place
  // for the second.
  for (bool immediate : {false, true}) {
    framed->SetHandItem(held, immediate);
    EXPECT_TRUE(framed->calls.empty()) << immediate;
    EXPECT_EQ(framed->GetFirstHandItem(), held) << immediate;
  }
}

TEST_F(PlayerFrameTest, AnEmptyItemEmptiesTheHand) {
  ZItem* held = Make(Template("Old", IH_ONEHANDED));
  framed->AttachFirstHand(Ref(held));
  // A null item is a valid request and means an empty hand. At once, no action is needed to put
  // the old item away.
  framed->SetHandItem(nullptr, true);
  EXPECT_EQ(framed->GetFirstHandItem(), nullptr);
}

TEST_F(PlayerFrameTest, ClearingNoSneakAnimsStopsTheAnimationsOnlyWhenItWasSet) {
  // The flag is already clear, so this call changes nothing and must not interrupt running
  // animations.
  framed->SetNoSneakAnims(false);
  framed->SetNoSneakAnims(true);
  EXPECT_TRUE(framed->calls.empty());
  framed->SetNoSneakAnims(false);
  EXPECT_EQ(framed->calls, std::vector<std::string>{"StopAnims"});
  EXPECT_FALSE(framed->GetNoSneakAnims());
}

TEST_F(PlayerFrameTest, WithoutAJobOnTheRootThereIsNoRootMotion) {
  ZMat3 mat = Identity();
  ZVec3 pos{7, 7, 7};
  // The false answer tells the caller that the outputs hold nothing new, so they must not be taken
  // for a motion.
  EXPECT_FALSE(framed->GetRootMotion(&mat, &pos));
  EXPECT_TRUE(Near(pos, {7, 7, 7})) << "left as it was";
}

TEST_F(PlayerFrameTest, ACopiedPlayerAndItsParentLoseNodeFlagOne) {
  // The flag is set on both nodes first; otherwise its absence after the copy would show nothing.
  framed->GetNode()->ModifyFlags(0x1, 0);
  framed->GetParent()->GetNode()->ModifyFlags(0x1, 0);
  framed->CopyFrom(player);
  EXPECT_EQ(framed->GetNode()->GetFlags() & 0x1u, 0u);
  EXPECT_EQ(framed->GetParent()->GetNode()->GetFlags() & 0x1u, 0u);
}

TEST_F(PlayerFrameTest, PlacingAtAPointRaisesItByTheHeightAndStandsThere) {
  framed->PlaceAt(Identity(), {4, 5, 6});
  EXPECT_TRUE(Near(ParentPosition(framed), {4, 5, 6}));
  ZMat3 mat;
  ZVec3 reference{};
  // The point given is where the feet stand. The reference point lies the height of 100 above it,
  // so y 5 becomes 105.
  framed->GetPlacement(&mat, &reference);
  EXPECT_TRUE(Near(reference, {4, 105, 6}));
}

TEST_F(PlayerFrameTest, TheGroundReferenceRecordsWhereMovingGroundStood) {
  ZGROUP* floor = AddGroup("Floor");
  ZGROUP* lift = AddGroup("Lift");
  // Only ground marked dynamic is recorded, because only such ground can carry a player along. The
  // floor above lacks the flag.
  lift->GetNode()->ModifyFlags(ZBaseGeom::Dynamic, 0);
  lift->SetRootTM(Identity(), {0, 30, 0});
  framed->SetGroundRef(Ref(floor));
  EXPECT_EQ(framed->GetGroundRef(), Ref(floor));
  ZMat3 mat;
  ZVec3 pos{};
  framed->GetGroundPlacement(&mat, &pos);
  EXPECT_TRUE(Near(pos, {})) << "static ground is not recorded";
  framed->SetGroundRef(Ref(lift));
  framed->GetGroundPlacement(&mat, &pos);
  EXPECT_TRUE(Near(pos, {0, 30, 0}));
  // Taken before the deletion, so that the call below gets a number that once was valid but no
  // longer resolves. The ground is then cleared to zero and not kept.
  const u32 gone = Ref(lift);
  delete lift;
  framed->SetGroundRef(gone);
  EXPECT_EQ(framed->GetGroundRef(), 0u) << "a reference that does not resolve";
}

TEST_F(PlayerFrameTest, TheCollisionVolumeIsDrawnOnlyWhenShown) {
  ShapeView view;
  framed->GetParent()->SetRootTM(Identity(), {10, 0, 0});
  framed->Draw(&view, nullptr, Identity(), {});
  // The first call must draw nothing, so the shape found after switching on comes from the second
  // call alone.
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_FALSE(framed->GetFlags() & GEOMDEBUG_DRAW);
  framed->SetShowCollision(true);
  EXPECT_TRUE(framed->GetFlags() & GEOMDEBUG_DRAW) << "the view's debug pass draws only such geoms";
  framed->Draw(&view, nullptr, Identity(), {});
  ASSERT_EQ(view.boxes.size(), 1u) << "the volume alone: the geom's own bounds need a debug bit";
  // The box is centred on the reference point, 100 above the root, and its half-sizes are the
  // collision radii.
  EXPECT_TRUE(Near(view.boxes[0].first, {10, 100, 0}));
  EXPECT_TRUE(Near(view.boxes[0].second, {35, 100, 35}));
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_TRUE(Near(view.lines[0].first, {10, 100, 0}));
  // The line runs from that centre straight down to the root, where the feet are.
  EXPECT_TRUE(Near(view.lines[0].second, {10, 0, 0}));
  framed->SetShowCollision(false);
  EXPECT_FALSE(framed->GetFlags() & GEOMDEBUG_DRAW);
}

// Properties, item information and the inventory ----------------------------------------------------

struct SoundRefCase {
  bool withSound;
  s32 expected;
};

class PlayerPropertiesTest : public PlayerTest, public testing::WithParamInterface<SoundRefCase> {};

// Each class in the chain reads its own values and then a group end, starting from the base. One
// missing or extra group end would shift all classes after it.
TEST_P(PlayerPropertiesTest, TheSoundReferenceIsOptionalAndEveryGroupEnds) {
  Properties block;
  block.WriteGroup();  // linked object
  block.WriteGroup();  // IK object
  block.WriteGroup();  // controllable object
  block.WriteLong(0);
  block.WriteGroup();  // hands
  if (GetParam().withSound) block.WriteSndRef(42);
  block.WriteGroup();  // player
  block.WriteGroup();  // test player
  // A marker behind the last group. Reading it back shows that the optional sound was neither
  // skipped too far nor left unread.
  block.WriteLong(99);
  DBLK data = block.Read();
  // A reference other than zero beforehand shows that a block without a sound resets it.
  player->SetSoundRef(5);
  // Set on both nodes first, so the checks at the end show that reading the properties clears it.
  player->GetNode()->ModifyFlags(0x1, 0);
  player->GetParent()->GetNode()->ModifyFlags(0x1, 0);
  player->ReadProperties(&data);
  EXPECT_EQ(player->GetSoundRef(), GetParam().expected);
  s32 next = 0;
  data.GetInts(&next, 1);
  EXPECT_EQ(next, 99) << "each class reads up to its own group's end";
  EXPECT_EQ(player->GetNode()->GetFlags() & 0x1u, 0u);
  EXPECT_EQ(player->GetParent()->GetNode()->GetFlags() & 0x1u, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sounds, PlayerPropertiesTest,
                         testing::Values(SoundRefCase{true, 42}, SoundRefCase{false, 0}));

TEST_F(PlayerTest, ItemInformationActivatesTellsTheDisplayAndDropsTheOldestRecord) {
  ZGEOM* display = Add("Display");
  // The display is found by this scene value, which must be set before the first update.
  SceneValue("rOSD", display);
  ZItemTemplate* gunTemplate = Template("Gun", IH_ONEHANDED);
  // The shift binds tighter than the bar, so the mask is 0x1 with 0x8. The item needs a geom for
  // IS_ACTIVATE to be able to take that state.
  StateGeom(gunTemplate, "Muzzle", 1u << IS_NORMAL | 1u << IS_ACTIVATE);
  ZItem* gun = Make(gunTemplate);
  player->AttachFirstHand(Ref(gun));
  player->QueueItemInfo(11, {1, 2, 3});
  player->QueueItemInfo(12, {4, 5, 6});
  player->UpdateItemInfo();
  EXPECT_EQ(gun->GetState(), IS_ACTIVATE);
  EXPECT_EQ(Received(display, "MSG_UPDATEITEMINFO"), 1);
  ASSERT_EQ(player->GetItemInfoQueue().size(), 1u);
  // The record queued first has gone, so the queue works in order of arrival and each update takes
  // one record at most.
  EXPECT_EQ(player->GetItemInfoQueue().front().ref, 12u);
  player->UpdateItemInfo();
  // This third update finds the queue empty. It still tells the display, hence three messages for
  // two records.
  player->UpdateItemInfo();
  EXPECT_TRUE(player->GetItemInfoQueue().empty());
  EXPECT_EQ(Received(display, "MSG_UPDATEITEMINFO"), 3);
}

TEST_F(PlayerTest, GiveAllReachesThePlayersInventory) {
  Template("Pistol", IH_ONEHANDED);
  Template("Rifle", IH_TWOHANDED);
  // The inventory finds the templates through this global value, so the group must be named before
  // it is started.
  database->GetGlobalCom()->SetLongTyped("ItemsGroup", s32(Ref(items)), COMTYPE_LONG);
  auto* inventory = static_cast<ZGEOM_Inventory*>(player->CreateEvent("ZGEOM_Inventory", -1));
  ASSERT_NE(inventory, nullptr);
  // The inventory reads an empty section and then goes through its init and start events before it
  // can take items.
  Properties block;
  block.WriteGroup();
  DBLK data = block.Read();
  DBREAD reader(data);
  inventory->ReadProperties(&reader);
  inventory->CallTimed(EVENT_INIT, 0, 0);
  inventory->CallTimed(EVENT_START, 0, 0);
  auto console = std::make_unique<ZConsole>();
  system->SetConsole(console.get());
  NotingPlayer* other = MakePlayer("Other");  // registers the commands with the console
  player->SetReady(true);
  system->ExecuteConsoleLine("GiveAll");
  // The two entries are the two templates under the items group. They are taken from there and not
  // from anything the player held before.
  EXPECT_EQ(inventory->GetItemTable()->GetCount(), 2);
  // Both players go before the console is detached, so the commands they hold on it are given back
  // first.
  delete other;
  delete player;
  player = nullptr;
  system->SetConsole(nullptr);
  // The global value can outlive this scene, so it is cleared to leave no reference to the deleted
  // items group.
  database->GetGlobalCom()->SetLongTyped("ItemsGroup", 0, COMTYPE_LONG);
}

// The test player ----------------------------------------------------------------------------------------

class TestControlTest : public PlayerTest {
 protected:
  TestControlTest() {
    // Installed before the two players are made, so that both of them share the action map in
    // these actions. The fixture's own player is older and has no part in it.
    SysInterface->RestoreInputActions(new ScriptedActions);
    actions = static_cast<ScriptedActions*>(SysInterface->GetInputActions());
    steered = MakePlayer("Steered");
    second = MakePlayer("Second");
  }
  ~TestControlTest() override {
    DeleteGeoms();
    SysInterface->DeleteInputActions();
  }
  ScriptedActions* actions = nullptr;
  NotingPlayer* steered = nullptr;
  NotingPlayer* second = nullptr;
};

// The actions held down and the flags they must give, apart from the bit that is kept.
struct ControlCase {
  std::set<std::string> pressed;
  u32 flags;
};

class TestControlFlagsTest : public TestControlTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(TestControlFlagsTest, TheNumberPadWritesTheControlFlags) {
  actions->active = GetParam().pressed;
  // Starts with flags that must go, 0x100 among them, and with 0x10000, which must stay. An
  // implementation that only adds bits would fail in every case.
  steered->SetControlFlags(0x100 | 0x4 | 0x20 | 0x40 | 0x80000 | 0x10000);
  steered->UpdateControl();
  EXPECT_EQ(steered->GetControlFlags(), GetParam().flags | 0x10000) << "bits outside the cleared set stay";
}

// The number pad walks the test player straight: neither turn bit (0x20, 0x40) is ever set.
INSTANTIATE_TEST_SUITE_P(Presses, TestControlFlagsTest,
                         testing::Values(ControlCase{{"MovementUp", "RunModi"}, 0x2},
                                         ControlCase{{"MovementUp"}, 0x1}, ControlCase{{"MovementDown"}, 0x5},
                                         ControlCase{{"MovementUp", "MovementDown"}, 0x1},
                                         ControlCase{{"MovementLeft", "MovementRight"}, 0x0},
                                         ControlCase{{}, 0x0}, ControlCase{{"Action"}, 0x80000}));

TEST_F(TestControlTest, TestPlayersShareOneActionMapRemovedWithTheLast) {
  // The map is found by name, and the pointer is kept to see that it remains the same object while
  // a player still holds it.
  ZActionMap* map = actions->FindActionMap("PlayerTestControl");
  ASSERT_NE(map, nullptr);
  EXPECT_NE(map->FindAction("MovementUp"), nullptr);
  EXPECT_NE(map->FindAction("ToggleDebugDisplay"), nullptr);
  delete steered;
  EXPECT_EQ(actions->FindActionMap("PlayerTestControl"), map) << "the other test player holds it";
  delete second;
  // The fixture's first player is still alive here, but it was made before these actions were
  // installed and so does not hold the map.
  EXPECT_EQ(actions->FindActionMap("PlayerTestControl"), nullptr);
}

}  // namespace
