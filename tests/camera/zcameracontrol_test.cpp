// The camera control routines: the main camera control choosing and following cameras, force
// cameras, the sorted camera list, the free camera flown from synthetic input, the saved states, and
// the object-in-container check.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/camera/zgeomchkobjinobj.h"
#include "engine/camera/zlistsortcameracontrols.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zinputdevice.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/camera/cameratestsupport.h"
#include "tests/common/savedrecord.h"

namespace {

// Leaves room for rounding in the conversion to radians and in the rotation matrices.
constexpr float Tolerance = 1e-4f;

// What the test cameras and the crosshair were sent: "<geom>:<message id>".
std::vector<std::string> g_sent;
// The fixture fills in both ids when it registers the names, before a test creates its cameras.
// They are globals because the engine creates the test classes by name and passes them no
// arguments of the test.
u16 g_priorityQuery = 0;
u16 g_crossHairMessage = 0;

// A geom "a" and message id 12 give "a:12". Tests build their expected entries with the same
// function, so they do not depend on the id a name receives.
std::string Sent(const char* geom, u16 message) { return std::string(geom) + ":" + std::to_string(message); }

// A camera that answers the priority query with its priority and records the other messages.
class TestCamera : public ZCAMERA {
 public:
  using ZCAMERA::ZCAMERA;
  // The priority query arrives again and again while the list is kept sorted, so it is answered
  // but not recorded; otherwise it would bury the messages the tests look for. The answer is
  // written through the record, and data that is no such record is left alone. The base class sees
  // the message in both cases.
  void* OnMessage(u32 message, uword data) override {
    if (message == g_priorityQuery) {
      if (float* answer = ZMsgRecord<float>::From(data)) *answer = priority;
    } else {
      g_sent.push_back(Sent(GetShownName(), u16(message)));
    }
    return ZCAMERA::OnMessage(message, data);
  }
  // Read at the time of the query, so a test can change it and see the effect in the next frame.
  float priority = 0.0f;
};

// The crosshair: records the modes it is asked for.
class TestCrossHair : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // The data is unwrapped only when the id fits, so other messages with other data add no mode.
  void* OnMessage(u32 message, uword data) override {
    auto* record = message == g_crossHairMessage ? ZMsgRecord<ZCrossHairModeRecord>::From(data) : nullptr;
    if (record) modes.push_back(record->mode);
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<s32> modes;
};

// A box of half-size 100 around its origin.
class TestContainer : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // A negative margin shrinks the box: with -10 the limit is 90, so a point 95 away is outside and
  // one 50 away is inside. A point exactly on the limit counts as inside.
  bool ContainsPoint(const ZVec3& p, float margin) override {
    float half = 100.0f + margin;
    return std::fabs(p.x) <= half && std::fabs(p.y) <= half && std::fabs(p.z) <= half;
  }
};

}  // namespace

// Registration under these names lets the fixture create the classes through the engine, as it
// does for its own geoms.
ZGEOM_CLASSINFO(TestCamera, "ZCAMERA", 0x407F42, 0);
ZGEOM_CLASSINFO(TestCrossHair, "ZSTDOBJ", 0x207F43, 0);
ZGEOM_CLASSINFO(TestContainer, "ZSTDOBJ", 0x207F44, 0);

namespace {

// The keyboard the input actions read their key nodes from: its state is the system's input records.
class StubKeyboard : public ZInputDevice {
 public:
  // The device does no work of its own: Update changes nothing, so the key flags a test sets stay
  // until the test clears them.
  StubKeyboard() : ZInputDevice(INPUTDEVICE_KEYBOARD) {}
  bool Init(void*) override { return true; }
  void Release() override {}
  void Update() override {}
  void* GetState() override { return nullptr; }
};

class KeyboardInput : public ZSysInput {
 public:
  explicit KeyboardInput(ZInputDevice* keyboard) { AddDevice(keyboard); }
};

// Windows virtual keys and the input records of the action keys.
constexpr int VkShift = 16, VkControl = 17, VkLeft = 37, VkUp = 38, VkSpace = 0x20;
// The two sets index different tables: the virtual keys go to GetKeyRecord, the input codes to
// GetInputRecord. Mixing them up would go unnoticed, since InputK, 0x25, is the same number as
// VkLeft, 37.
constexpr int InputK = 0x25, InputY = 0x15;

class ControlTest : public CameraTest {
 protected:
  // Input actions and configuration have to exist before a test creates or starts the routines
  // that use them. The record of sent messages is global and outlives a test, so it is cleared
  // here. The list and the main camera have no routines until Start or the test adds them.
  ControlTest() : input(&keyboard) {
    system->CreateInputActions();
    system->CreateConfiguration();
    g_sent.clear();
    g_priorityQuery = Msg("CamList_Priority");
    g_crossHairMessage = Msg("SigteCon_CrossHairMode");
    crossHair = static_cast<TestCrossHair*>(Add("crosshair", "TestCrossHair"));
    list = static_cast<ZLIST*>(Add("Cameras", "ZLIST"));
    main = AddCamera("Main");
  }
  // Runs before the base fixture's destructor, while the system that holds both objects still
  // exists.
  ~ControlTest() override {
    system->DeleteInputActions();
    system->DeleteConfiguration();
  }

  u16 Msg(const char* name) { return database->RegisterMessageName(name, 0, ZSRC); }
  // Goes through ReceiveMessage of the geom, so the routines on it hear the message too. This is
  // how a message sent to the main camera reaches its control.
  void Send(ZGEOM* to, const char* message, uword data) { to->ReceiveMessage(Msg(message), data, nullptr); }

  // The camera joins the list as a plain member. The tests call this before Start, whose routine
  // then takes the members over as entries and asks for their priorities.
  TestCamera* AddListCamera(const char* name, float priority) {
    TestCamera* camera = NewCamera(name);
    camera->priority = priority;
    list->AddRef(Ref(camera));
    return camera;
  }
  TestCamera* NewCamera(const char* name) { return static_cast<TestCamera*>(AddCamera(name, "TestCamera")); }

  // The routine knows its messages by their place in the block, so the order of the names matters.
  // "CamList_Priority" is the name behind g_priorityQuery, which is why the test cameras answer.
  // The request and reply names are also given to the main control, so both sides use the same
  // ids.
  ZLIST_SortCameraControls* AddSortRoutine(ZLIST* owner) {
    auto* routine = static_cast<ZLIST_SortCameraControls*>(owner->CreateEvent("SortCameraControls", 0));
    DBLKWriter writer(nullptr, 0);
    for (const char* name : {"CamList_Add", "CamList_Remove", "CamList_Unused", "CamList_Priority",
                             "CamList_Request", "CamList_Reply", "CamList_Seventh"})
      writer.WriteMsg(Msg(name));
    ReadParameters(routine, &writer);
    return routine;
  }
  // Written in reading order: the camera list, four messages, then the crosshair. A cameraList of
  // 0 makes a control that has no list to choose from.
  ZCAMERA_MainCameraControl* AddMainControl(ZCAMERA* camera, u32 cameraList) {
    auto* control = static_cast<ZCAMERA_MainCameraControl*>(camera->CreateEvent("MainCameraControl", 0));
    DBLKWriter writer(nullptr, 0);
    writer.WriteGeomRef(cameraList);
    for (const char* name : {"CamList_A", "CamList_B", "CamList_Request", "CamList_Reply"})
      writer.WriteMsg(Msg(name));
    writer.WriteGeomRef(Ref(crossHair));
    ReadParameters(control, &writer);
    return control;
  }
  // Frees the writer's block once the routine has read it, so a writer serves for one call and
  // must not be used afterwards.
  static void ReadParameters(ZEventBase* routine, DBLKWriter* writer) {
    DBLK block(writer->GetBlock());
    DBREAD reader(block);
    routine->ReadProperties(&reader);
    EngineFree(writer->GetBlock());
  }

  // The list's sort routine and the main camera's control, initialised and started.
  void Start(u32 cameraList = u32(-1)) {
    sort = AddSortRoutine(list);
    // The default of -1 stands for the fixture's own list, because 0 is needed as a real argument
    // meaning no list.
    control = AddMainControl(main, cameraList == u32(-1) ? Ref(list) : cameraList);
    // Both geoms get their init event before either gets its start event, so at the start the
    // list's routine and the control are both initialised.
    for (int event : {EVENT_INIT, EVENT_START}) {
      list->CallEvent(event, 0, 0, nullptr);
      main->CallEvent(event, 0, 0, nullptr);
    }
  }
  // The order carries the tests: first the actions read the keys, then the list sorts itself, then
  // the control picks from it. A key or priority changed before the call therefore shows on the
  // main camera in the same frame.
  void Frame() {
    system->GetInputActions()->Update();
    list->CallEvent(EVENT_FRAME, 0, 0, nullptr);
    main->CallEvent(EVENT_FRAME, 0, 0, nullptr);
  }
  // The action key goes down for one frame.
  void TapInput(int input) {
    system->GetInputRecord(input)->flags |= KEYREC_DOWN;
    Frame();
    // The second update lets the actions see the key up. Without it, two taps in a row would look
    // like one long press and toggle once.
    system->GetInputRecord(input)->flags &= u8(~KEYREC_DOWN);
    system->GetInputActions()->Update();
  }
  void ReleaseKeys() {
    for (int key : {VkShift, VkControl, VkLeft, VkUp, VkSpace}) system->GetKeyRecord(key)->flags = 0;
  }
  ZVec3 MainPos() { return main->GetNode()->GetPos(); }
  // Row 0 of the matrix is the forward axis; row 2, used further down, is the right axis.
  ZVec3 MainForward() { return main->GetNode()->GetMat().r[0]; }

  // Must stay declared before input, whose constructor is handed its address: members are built in
  // this order and destroyed in reverse.
  StubKeyboard keyboard;
  KeyboardInput input;
  TestCrossHair* crossHair;
  ZLIST* list;
  ZCAMERA* main;
  ZLIST_SortCameraControls* sort = nullptr;
  ZCAMERA_MainCameraControl* control = nullptr;
};

// Camera b gets a value of its own for each property the control copies, and the lowest entry a
// stands elsewhere, so a wrong choice shows at once.
TEST_F(ControlTest, TheMainCameraFollowsTheListCameraOfHighestPriority) {
  TestCamera* a = AddListCamera("a", 1.0f);
  TestCamera* b = AddListCamera("b", 5.0f);
  TestCamera* c = AddListCamera("c", 3.0f);
  a->SetPos({-5.0f, 0.0f, 0.0f});
  b->SetPos({10.0f, 20.0f, 30.0f});
  b->SetFov(50.0f);
  b->SetNear(4.0f);
  b->SetFar(1000.0f);
  b->SetViewRect(0.0f, 0.25f, 1.0f, 0.5f);
  b->SetCameraFlags(CAMFLAG_GATESDISABLED | CAMFLAG_FOGDISABLED, CAMFLAG_GATESDISABLED | CAMFLAG_FOGDISABLED);
  b->SetAuxScale(3.0f);
  b->SetCutFlag(1);
  b->SetWindowListPriority(9.0f);
  // Set before Start, which reads it. The factor 2 turns b's far distance of 1000 into 2000.
  system->GetConfiguration()->SetOption("DrawDistance", "2");
  Start();
  Frame();
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(b), Ref(c), Ref(a)}));
  EXPECT_EQ(control->GetCurrentCameraRef(), Ref(b));
  // One activation and nothing else: cameras that are not chosen hear nothing.
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("b", Msg("MainCameraControl_ActivateCamera"))}));
  EXPECT_VEC3_NEAR(MainPos(), 10, 20, 30, 0);
  EXPECT_NEAR(main->GetFov(), b->GetFov(), Tolerance);
  EXPECT_FLOAT_EQ(main->GetNear(), 4.0f);
  EXPECT_FLOAT_EQ(main->GetFar(), 2000.0f) << "the far distance takes the draw distance";
  ZViewRect rect = main->GetViewRect();
  EXPECT_FLOAT_EQ(rect.y, 0.25f);
  EXPECT_FLOAT_EQ(rect.h, 0.5f);
  EXPECT_FLOAT_EQ(main->GetRectAspect(), 0.5f);
  EXPECT_EQ(main->GetCameraFlags() & CAMFLAG_COPIED, u32(CAMFLAG_GATESDISABLED | CAMFLAG_FOGDISABLED));
  EXPECT_FALSE(main->GetCameraFlags() & CAMFLAG_MAINCAMERA);
  EXPECT_FLOAT_EQ(main->GetAuxScale(), 3.0f);
  EXPECT_EQ(main->GetCutFlag(), 1);
  // The control clears the flag on the camera it copies it from, so the cut is not repeated in the
  // next frame.
  EXPECT_EQ(b->GetCutFlag(), 0) << "the cut is taken once";
  EXPECT_EQ(main->GetWindowListPriority(), 9);
  EXPECT_EQ(main->GetActiveCamera(), b);

  // A change of priority re-sorts the list, and the choice follows.
  g_sent.clear();
  // No message announces the change; the list notices it when it asks again. With 10, 5 and 3 the
  // order becomes a, b, c, and the old camera is switched off before the new one is switched on.
  a->priority = 10.0f;
  Frame();
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(a), Ref(b), Ref(c)}));
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("b", Msg("MainCameraControl_DeactivateCamera")),
                                              Sent("a", Msg("MainCameraControl_ActivateCamera"))}));
  EXPECT_VEC3_NEAR(MainPos(), -5, 0, 0, 0);
  // Camera a does not have the flag, so the one copied from b has to be cleared and not merely
  // left standing.
  EXPECT_FALSE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED);
}

// Each camera has its own x position, so MainPos tells which one is shown: 1 for the list, 2 and 3
// for the force cameras. Neither force camera is a member of the list.
TEST_F(ControlTest, AForceCameraWinsUntilItIsRemoved) {
  AddListCamera("listed", 5.0f)->SetPos({1.0f, 0.0f, 0.0f});
  TestCamera* first = NewCamera("first");
  TestCamera* second = NewCamera("second");
  first->SetPos({2.0f, 0.0f, 0.0f});
  second->SetPos({3.0f, 0.0f, 0.0f});
  Start();
  Send(main, "MainCameraControl_AddForceCamera", Ref(first));
  Send(main, "MainCameraControl_AddForceCamera", Ref(second));
  Frame();
  EXPECT_FLOAT_EQ(MainPos().x, 2.0f) << "the first force camera added";
  Frame();
  EXPECT_FLOAT_EQ(MainPos().x, 2.0f);
  Send(main, "MainCameraControl_RemoveForceCamera", Ref(first));
  Frame();
  EXPECT_FLOAT_EQ(MainPos().x, 3.0f);
  Send(main, "MainCameraControl_RemoveForceCamera", Ref(second));
  Frame();
  EXPECT_FLOAT_EQ(MainPos().x, 1.0f) << "back to the list";
  // Each camera added sends the crosshair mode 4 and each one removed sends mode 5.
  EXPECT_EQ(crossHair->modes, (std::vector<s32>{4, 4, 5, 5}));
  Send(main, "MainCameraControl_RemoveForceCamera", Ref(second));
  EXPECT_TRUE(log.Contains("WARNING: unable to remove REF"));
}

TEST_F(ControlTest, EntriesThatMoveGoBehindEntriesOfEqualPriority) {
  Start();
  TestCamera* five = NewCamera("five");
  TestCamera* threeA = NewCamera("threeA");
  TestCamera* threeB = NewCamera("threeB");
  TestCamera* asked = NewCamera("asked");
  // Sent in the order 3, 5, 3, so that the list has to sort them and keep threeA before threeB.
  // Entries sent with a priority are fixed: their cameras are not asked for it later.
  ZCameraPriorityRecord records[] = {{Ref(threeA), 3.0f}, {Ref(five), 5.0f}, {Ref(threeB), 3.0f}};
  for (ZCameraPriorityRecord& record : records) {
    ZMsgRecord<ZCameraPriorityRecord> sent(&record);
    Send(list, "Camera_AddWithPrio", sent.Data());
  }
  Send(list, "CamList_Add", Ref(asked));
  // A camera added without a priority starts at 0 and so lands at the end.
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(five), Ref(threeA), Ref(threeB), Ref(asked)}));
  // Adding an entry by message also adds the camera to the list geom itself.
  EXPECT_EQ(list->GetMemberCount(), 4);

  // Asked each frame: from 0 to 3 it stays behind both entries of 3.
  asked->priority = 3.0f;
  Frame();
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(five), Ref(threeA), Ref(threeB), Ref(asked)}));
  asked->priority = 4.0f;
  Frame();
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(five), Ref(asked), Ref(threeA), Ref(threeB)}));
  // Fixed entries keep their priority; moving one down puts it behind its equals too.
  five->priority = -1.0f;
  Frame();
  EXPECT_EQ(sort->GetHead()->cameraRef, Ref(five));
  // From 5 to 3 the entry passes asked with its 4 and then both entries of 3, and so ends up last.
  sort->SetEntryPriority(sort->FindEntry(Ref(five)), 3.0f);
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(asked), Ref(threeA), Ref(threeB), Ref(five)}));

  // threeA is made current first, because the step to the next entry matters only when the current
  // one is removed.
  sort->SetCurrent(sort->FindEntry(Ref(threeA)));
  Send(list, "CamList_Remove", Ref(threeA));
  EXPECT_EQ(sort->GetCurrent(), sort->FindEntry(Ref(threeB))) << "the successor becomes current";
  EXPECT_EQ(list->GetMemberCount(), 3);
}

TEST_F(ControlTest, ACameraThatIsGoneLeavesTheHeadOfTheList) {
  TestCamera* gone = AddListCamera("gone", 5.0f);
  TestCamera* kept = AddListCamera("kept", 3.0f);
  kept->SetPos({7.0f, 0.0f, 0.0f});
  Start();
  Frame();
  // Taken while the camera still exists, for comparison with the member that remains.
  u32 goneRef = Ref(gone);
  delete gone;
  // Only the control runs: the dead camera is still at the head when it looks.
  main->CallEvent(EVENT_FRAME, 0, 0, nullptr);
  // The control drops the dead entry and goes on to the next within the same call, so kept is
  // shown without a lost frame. The list geom loses its member as well.
  EXPECT_EQ(sort->GetCameraRefs(), (std::vector<u32>{Ref(kept)}));
  EXPECT_EQ(list->GetMemberCount(), 1);
  EXPECT_NE(list->GetMember(0), goneRef);
  EXPECT_FLOAT_EQ(MainPos().x, 7.0f);
}

TEST_F(ControlTest, WithoutAListRoutineTheMainCameraIsLeftAlone) {
  AddListCamera("listed", 5.0f)->SetPos({1.0f, 0.0f, 0.0f});
  main->SetPos({4.0f, 5.0f, 6.0f});
  main->SetCameraFlags(CAMFLAG_FOGDISABLED, CAMFLAG_FOGDISABLED);
  // With 0 as its list the control finds no list routine, and there is no force camera either. The
  // position and flag set above must therefore survive the frame.
  Start(0);
  Frame();
  EXPECT_VEC3_NEAR(MainPos(), 4, 5, 6, 0);
  EXPECT_EQ(main->GetCameraFlags(), u32(CAMFLAG_RENDERING | CAMFLAG_FOGDISABLED | CAMFLAG_PROJECTIONCHANGED));
  EXPECT_EQ(control->GetListRoutine(), nullptr);
  EXPECT_EQ(main->GetActiveCamera(), nullptr);
}

TEST_F(ControlTest, SceneSettingsBackColourOverridesAndFog) {
  CCom* scene = database->GetSceneCom();
  s32 rgb[3] = {1, 2, 3};
  scene->SetIntArrayTyped("CameraBackColor", rgb, 3, COMTYPE_LONG);
  // Below the smallest near distance the control accepts: 0.5 comes out as 1, while the far
  // distance passes unchanged.
  scene->SetFloatTyped("CameraNear", 0.5f, COMTYPE_FLOAT);
  scene->SetFloatTyped("CameraFar", 6000.0f, COMTYPE_FLOAT);
  Start();
  EXPECT_FLOAT_EQ(main->GetNear(), 1.0f);
  EXPECT_FLOAT_EQ(main->GetFar(), 6000.0f);
  EXPECT_NEAR(main->GetFov(), 67.4f * ZCAMERA::DegreesToRadians, Tolerance);
  EXPECT_EQ(main->GetBackColor(), 0x010203u);
  // The scene names no fog distances yet, so these two are the defaults.
  EXPECT_FLOAT_EQ(main->GetFogNear(), 0.65f);
  EXPECT_FLOAT_EQ(main->GetFogFar(), 0.95f);

  struct Case {
    const char* name;
    bool overrides;
  };
  // The name decides: it has to contain the underscore together with the word, in upper or lower
  // case. The two names without that pair keep the scene's colour.
  const Case cases[] = {{"Sky_OverrideBackCol", true},
                        {"_OverrideBackCol", true},
                        {"SKY_OVERRIDEBACKCOL", true},
                        {"OverrideBackCol", false},
                        {"Sky", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCamera* camera = NewCamera(c.name);
    // The same colour for each case, so only the name can make the difference.
    camera->SetBackColor(0x405060);
    Send(main, "MainCameraControl_AddForceCamera", Ref(camera));
    Frame();
    u32 expected = c.overrides ? 0x405060u : 0x010203u;
    EXPECT_EQ(main->GetBackColor(), expected);
    // The root keeps its colour with the outer bytes exchanged: 0x405060 is expected as 0x605040,
    // and 0x010203 as 0x030201.
    EXPECT_EQ(root->GetColour(), (expected & 0xFF00) | (expected & 0xFF) << 16 | expected >> 16);
    // The first force camera added wins, so one left behind would also be shown in the next case.
    Send(main, "MainCameraControl_RemoveForceCamera", Ref(camera));
  }

  // A camera's own fog counts when either distance is set; else the scene's (or the defaults).
  TestCamera* foggy = NewCamera("foggy");
  // One distance other than zero is enough: the near distance of 0 is then taken as meant and not
  // replaced.
  foggy->SetFog(0.0f, 100.0f);
  Send(main, "MainCameraControl_AddForceCamera", Ref(foggy));
  Frame();
  EXPECT_FLOAT_EQ(main->GetFogNear(), 0.0f);
  EXPECT_FLOAT_EQ(main->GetFogFar(), 100.0f);
  foggy->SetFog(0.0f, 0.0f);
  // Set long after Start and still picked up, so the control reads the scene's fog while it runs.
  // Only the begin is named, which gives 5 and 0 and not a mix with the default 0.95.
  scene->SetFloatTyped("CameraFogBegin", 5.0f, COMTYPE_FLOAT);
  Frame();
  EXPECT_FLOAT_EQ(main->GetFogNear(), 5.0f);
  EXPECT_FLOAT_EQ(main->GetFogFar(), 0.0f) << "the defaults only replace both at once";
}

TEST_F(ControlTest, MessagesOfTheControl) {
  AddListCamera("a", 2.0f);
  AddListCamera("b", 1.0f);
  Start();
  Frame();
  EXPECT_EQ(control->GetListRoutine(), sort);
  ZGEOM* hero = Add("hero");
  Send(main, "CamFollowGeom", Ref(hero));
  u32 cell = 0;
  {
    // The control writes its answer through the record into cell.
    ZMsgRecord<u32> asked(&cell);
    Send(main, "MainCameraControl_GetFollowGeom", asked.Data());
  }
  EXPECT_EQ(cell, Ref(hero));
  // A number sent by name is no answer cell, even when it is the cell's address.
  cell = 0;
  Send(main, "MainCameraControl_GetFollowGeom", 0);
  // The call has to leave the cell at 0, although the number is its real address: a number is not
  // followed as a pointer.
  Send(main, "MainCameraControl_GetFollowGeom", uword(&cell));
  EXPECT_EQ(cell, 0u);

  g_sent.clear();
  Send(main, "MSG_CAMERAPLANESTART", 42);
  Send(main, "MSG_CAMERAPLANEEND", 42);
  // The control passes both messages on to the cameras of its list, shown or not, in the order of
  // the list.
  EXPECT_EQ(g_sent, (std::vector<std::string>{
                        Sent("a", Msg("MSG_CAMERAPLANESTART")), Sent("b", Msg("MSG_CAMERAPLANESTART")),
                        Sent("a", Msg("MSG_CAMERAPLANEEND")), Sent("b", Msg("MSG_CAMERAPLANEEND"))}));

  // The control keeps the factor it has read, so a changed option counts after this message.
  system->GetConfiguration()->SetOption("DrawDistance", "0.5");
  Send(main, "UpdateConfiguration", 0);
  EXPECT_FLOAT_EQ(control->GetDrawDistance(), 0.5f);

  // The followed geom leaving a cut sequence resets the shown camera once.
  g_sent.clear();
  // The message has to name the geom the control follows, set to hero above. The reset goes to the
  // shown camera a and not to b, and the object is forgotten afterwards, so the second frame sends
  // nothing.
  Send(main, "MSG_LNKOBJOUTOFCUTSEQ", Ref(hero));
  Frame();
  Frame();
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("a", Msg("MSG_RESETCAMTOBESTPOS"))}));
  EXPECT_EQ(control->GetCutSequenceObject(), 0u);
}

struct DrawDistanceRow {
  const char* option;
  float factor;
};

// Lets the test framework print the option's text for a failed row instead of the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const DrawDistanceRow& row) {
  return out << '"' << row.option << '"';
}

// The parameter interface is mixed in separately because the fixture ControlTest itself has no
// parameter.
class DrawDistanceTest : public ControlTest, public ::testing::WithParamInterface<DrawDistanceRow> {};

// The factor on the far distance as the options file gives it: a value that would draw nothing, or
// no number at all, is the default.
TEST_P(DrawDistanceTest, IsThePositiveNumberOfTheOptionsFileElseOne) {
  AddListCamera("a", 1.0f);
  Start();
  // Set after Start, so the value has to come in through the message and replace the one already
  // read.
  system->GetConfiguration()->SetOption("DrawDistance", GetParam().option);
  Send(main, "UpdateConfiguration", 0);
  EXPECT_EQ(control->GetDrawDistance(), GetParam().factor);
  Frame();
  // The factor is multiplied into the far distance, so a bad one would leave the main camera with
  // a range that is endless, empty or no number.
  EXPECT_TRUE(std::isfinite(main->GetFar()) && main->GetFar() > 0.0f) << main->GetFar();
}

// "inf" is greater than zero and "nan" compares false with zero either way, so a simple sign check
// could let one of them through. Each has its own row for that reason, as have zero and the
// negative numbers.
INSTANTIATE_TEST_SUITE_P(Options, DrawDistanceTest,
                         ::testing::Values(DrawDistanceRow{"1.2", 1.2f}, DrawDistanceRow{"inf", 1.0f},
                                           DrawDistanceRow{"-inf", 1.0f}, DrawDistanceRow{"nan", 1.0f},
                                           DrawDistanceRow{"0", 1.0f}, DrawDistanceRow{"-0.5", 1.0f}));

// Two switches are combined here: the control's toggle and the flag of the shown camera. Gates are
// off on the main camera when either is set.
TEST_F(ControlTest, TheGatesActionTogglesGatesOnTheMainCamera) {
  TestCamera* camera = AddListCamera("a", 1.0f);
  Start();
  Frame();
  EXPECT_FALSE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED);
  TapInput(InputY);
  EXPECT_TRUE(control->GetGatesToggle());
  EXPECT_TRUE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED);
  Frame();
  EXPECT_TRUE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED) << "a tap toggles once";
  TapInput(InputY);
  EXPECT_FALSE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED);
  // The second tap has left the toggle off, so the flag below can only come from the shown camera.
  camera->SetCameraFlags(CAMFLAG_GATESDISABLED, CAMFLAG_GATESDISABLED);
  Frame();
  EXPECT_TRUE(main->GetCameraFlags() & CAMFLAG_GATESDISABLED) << "the shown camera's switch counts too";
}

// The steps build on one another: position, direction and the speed gained carry over from frame
// to frame. A frame added or removed in between changes the numbers after it.
TEST_F(ControlTest, TheFreeCameraFliesFromTheKeys) {
  AddListCamera("a", 1.0f);
  Start();
  Frame();
  g_sent.clear();
  TapInput(InputK);
  EXPECT_TRUE(control->IsFreeCameraOn());
  // While the free camera flies no camera is shown, so the current reference is 0 and camera a is
  // told to switch off.
  EXPECT_EQ(control->GetCurrentCameraRef(), 0u);
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("a", Msg("MainCameraControl_DeactivateCamera"))}));
  EXPECT_EQ(crossHair->modes, (std::vector<s32>{1}));

  // Each frame held speeds up: 0.4, then 0.8 of the acceleration at a tenth of a second.
  system->SetFrameDuration(0.1f);
  system->HoldKey(VkUp);
  Frame();
  EXPECT_VEC3_NEAR(MainPos(), 0, 0, 36, Tolerance);
  Frame();
  // The second step is twice the first: 36 and then 72, together 108.
  EXPECT_VEC3_NEAR(MainPos(), 0, 0, 108, 1e-3f);
  system->HoldKey(VkControl);
  Frame();
  // This is the third step in a row and three times the first, 108, so pressing Ctrl does not
  // start the speed over. The movement now goes along y, and z stays where it was.
  EXPECT_VEC3_NEAR(MainPos(), 0, -108, 108, 1e-3f) << "with Ctrl, Up slides down";
  ReleaseKeys();
  // A frame without keys moves nothing and also sets the speed back, which the turn below relies
  // on with its factor of 0.4.
  Frame();
  EXPECT_VEC3_NEAR(MainPos(), 0, -108, 108, 1e-3f) << "no key, no move";
  // The accelerations started again.
  system->HoldKey(VkLeft);
  Frame();
  // One frame of 0.1 seconds at the first speed step: 3 times 0.01885 is about 0.0565 radians, a
  // little over 3 degrees. Turning left takes the forward axis towards negative x.
  float angle = 0.1f * 30.0f * (0.4f * 9.424778f * 0.005f);
  EXPECT_VEC3_NEAR(MainForward(), -std::sin(angle), 0, std::cos(angle), Tolerance);
  // With Shift, Up pitches up and Left rolls.
  ReleaseKeys();
  system->HoldKey(VkShift);
  system->HoldKey(VkUp);
  Frame();
  EXPECT_GT(MainForward().y, 0.0f);
  ZVec3 forward = MainForward();
  // Only Up is let go while Shift stays down, so Left now rolls. A roll turns the camera about its
  // forward axis, which therefore must not change.
  system->GetKeyRecord(VkUp)->flags = 0;
  system->HoldKey(VkLeft);
  Frame();
  EXPECT_VEC3_NEAR(MainForward(), forward.x, forward.y, forward.z, Tolerance);
  EXPECT_LT(main->GetNode()->GetMat().r[2].y, 0.0f) << "the right axis tips down";
  ReleaseKeys();

  // The ground line under the camera while the space key is down.
  PickRoom* room = UsePickRoom();
  system->HoldKey(VkSpace);
  Frame();
  // The line asked for runs 200 straight down from the camera.
  EXPECT_VEC3_NEAR(room->askedDelta, 0, -200, 0, 0);
  EXPECT_EQ(room->askedValues, (std::vector<uword>{0, 5, uword(-1), 1, 0}));
  ReleaseKeys();

  // Off again: the crosshair mode from before, and the list camera is shown.
  g_sent.clear();
  // Only leaves a request; the switch itself happens in the next frame.
  control->RequestFreeCamToggle();
  Frame();
  EXPECT_FALSE(control->IsFreeCameraOn());
  EXPECT_EQ(crossHair->modes, (std::vector<s32>{1, 0}));
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("a", Msg("MainCameraControl_ActivateCamera"))}));
  // Camera a stands at the origin, so the place the free camera had reached is given up.
  EXPECT_VEC3_NEAR(MainPos(), 0, 0, 0, 0);
}

TEST_F(ControlTest, TheMouseTurnsTheFreeCameraAndTheInvertedSettingTurnsPitchBackTwice) {
  float* mouse = system->GetMousePosition();
  // Zeroed before the control starts, so that the first movement is counted from 0.
  mouse[0] = mouse[1] = 0.0f;
  Start();
  control->RequestFreeCamToggle();
  Frame();
  // The turn follows the change in position: 50 units give 0.2 radians, which is 0.004 per unit.
  mouse[0] = 50.0f;
  Frame();
  EXPECT_VEC3_NEAR(MainForward(), std::sin(0.2f), 0, std::cos(0.2f), Tolerance);
  // A movement below the threshold turns nothing.
  mouse[0] = 50.001f;
  Frame();
  EXPECT_VEC3_NEAR(MainForward(), std::sin(0.2f), 0, std::cos(0.2f), Tolerance);

  ZMat3 identity;
  identity.SetIdentity();
  // Levels the camera again, so the pitch below is that of one movement. From 0 to 25 it is 0.1
  // radians, downwards.
  main->SetMat(identity);
  mouse[1] = 25.0f;
  Frame();
  EXPECT_NEAR(MainForward().y, -std::sin(0.1f), Tolerance) << "the mouse moving down pitches down";
  main->SetMat(identity);
  system->GetConfiguration()->SetInvertMouse(true);
  // Again a movement of 25 units, but with the inverted setting it gives 0.2 radians upwards: the
  // opposite direction and twice the amount.
  mouse[1] = 50.0f;
  Frame();
  EXPECT_NEAR(MainForward().y, std::sin(0.2f), Tolerance);
  // The pitch stops short of straight up.
  mouse[1] = 5000.0f;
  Frame();
  EXPECT_NEAR(MainForward().y, std::sin(1.553343f), Tolerance);
}

// Before saving, the state is moved away from its defaults wherever the test looks, so a field
// that is not saved or not loaded shows up.
TEST_F(ControlTest, SavedControlAndListStatesComeBack) {
  TestCamera* a = AddListCamera("a", 1.0f);
  TestCamera* b = AddListCamera("b", 2.0f);
  Start();
  Frame();
  ZGEOM* hero = Add("hero");
  Send(main, "CamFollowGeom", Ref(hero));
  Send(main, "MainCameraControl_AddForceCamera", Ref(a));
  // Camera a is already in the list with priority 1. The fixed record adds a second entry for it,
  // which explains the three entries after loading: a with 7.5, b with 2, a with 1.
  ZCameraPriorityRecord fixed = {Ref(a), 7.5f};
  ZMsgRecord<ZCameraPriorityRecord> sent(&fixed);
  Send(list, "Camera_AddWithPrio", sent.Data());
  // b is not at the head, so a load that simply made the first entry current would fail.
  sort->SetCurrent(sort->FindEntry(Ref(b)));
  TapInput(InputY);
  control->SetBaseRect(0.1f, 0.2f, 0.3f, 0.4f);
  control->SetMainFlagRequest(true);

  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  // Both states go into one buffer one after the other, with nothing between them in this test.
  // They have to be loaded in the same order, control first.
  ASSERT_TRUE(control->SaveState(&writer));
  ASSERT_TRUE(sort->SaveState(&writer));
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, writer.GetBuffer(SAVEBUFFER_EVENTSDATA));
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);

  // Into the routines of a second main camera and list, as a loaded scene has them.
  system->GetInputActions()->RemoveAllActionMaps();
  ZCAMERA* otherMain = AddCamera("OtherMain");
  // Created with no list, so the reference checked below can only come from the saved state.
  auto* loadedControl = AddMainControl(otherMain, 0);
  ZLIST_SortCameraControls* loadedSort = AddSortRoutine(static_cast<ZLIST*>(Add("OtherList", "ZLIST")));
  // An entry of its own, which has to be gone after loading: the saved list is not appended to it.
  loadedSort->AppendEntry(Ref(hero), 1.0f, false);
  ASSERT_TRUE(loadedControl->LoadState(&reader));
  ASSERT_TRUE(loadedSort->LoadState(&reader));

  EXPECT_EQ(loadedControl->GetFollowGeom(), Ref(hero));
  EXPECT_TRUE(loadedControl->GetGatesToggle());
  EXPECT_TRUE(loadedControl->GetMainFlagRequest());
  ZViewRect base = loadedControl->GetBaseRect();
  EXPECT_FLOAT_EQ(base.w, 0.3f);
  EXPECT_EQ(loadedControl->GetCameraList(), Ref(list));
  EXPECT_EQ(loadedControl->GetCrossHairGeom(), Ref(crossHair));
  ASSERT_EQ(loadedControl->GetForceCameras()->GetCount(), 1);
  EXPECT_EQ(loadedControl->GetForceCameras()->GetAt(0), uword(Ref(a)));
  // The shown camera and the list routine do not come back with the state, although the saved
  // control had a list routine.
  EXPECT_EQ(loadedControl->GetCurrentCameraRef(), 0u);
  EXPECT_EQ(loadedControl->GetListRoutine(), nullptr);
  EXPECT_NE(system->GetInputActions()->FindActionMap("MainCameraControl"), nullptr);

  EXPECT_EQ(loadedSort->GetCameraRefs(), sort->GetCameraRefs()) << "the saved list replaces the scene's";
  ASSERT_EQ(loadedSort->GetCount(), 3);
  EXPECT_EQ(loadedSort->GetHead()->fixed, 1) << "the fixed entry went to the head";
  EXPECT_FLOAT_EQ(loadedSort->GetHead()->priority, 7.5f);
  EXPECT_EQ(loadedSort->GetTail()->fixed, 0);
  EXPECT_EQ(loadedSort->GetCurrent(), loadedSort->FindEntry(Ref(b)));
  EXPECT_TRUE(log.Contains("camera loaded into list:b"));
}

TEST_F(ControlTest, AListStateWithoutItsEndIsRefused) {
  Start();
  // Nine bytes, 4 + 1 + 4, and then nothing where the list should go on or end.
  const std::vector<u8> record = SavedBytes(
      [](ZSaveGame* writer) { writer->Write(s32(5))->Write(u8(0))->Write(1.0f); }, SAVEBUFFER_EVENTSDATA);
  EXPECT_FALSE(LoadStateRecord(sort, record));
  // What was read before the data ran out is not kept, so a refused load leaves no half-filled
  // list.
  EXPECT_EQ(sort->GetCount(), 0);
  EXPECT_TRUE(log.Contains("ERROR: the camera list of a saved game does not end"));
}

class ChkObjInObjTest : public ControlTest {
 protected:
  // The block holds three references and then two messages, the one for entering first. The init
  // event goes to the owner after the parameters are read.
  ZGEOM_ChkObjInObj* AddCheck(ZGEOM* owner, u32 container, u32 object, u32 target) {
    auto* check = static_cast<ZGEOM_ChkObjInObj*>(owner->CreateEvent("ChkObjInObj", 0));
    DBLKWriter writer(nullptr, 0);
    for (u32 ref : {container, object, target}) writer.WriteGeomRef(ref);
    writer.WriteMsg(Msg("Entered"));
    writer.WriteMsg(Msg("Left"));
    ReadParameters(check, &writer);
    owner->CallEvent(EVENT_INIT, 0, 0, nullptr);
    return check;
  }
};

TEST_F(ChkObjInObjTest, TheTargetHearsTheObjectEnterAndLeave) {
  ZGEOM* container = Add("box", "TestContainer");
  ZGEOM* object = Add("object");
  TestCamera* target = NewCamera("target");
  ZGEOM* watcher = Add("watcher");
  ZGEOM_ChkObjInObj* check = AddCheck(watcher, Ref(container), Ref(object), Ref(target));
  // Runs the watcher alone, since the check sits on it and not on the container, the object or the
  // target.
  auto frame = [&] { watcher->CallEvent(EVENT_FRAME, 0, 0, nullptr); };
  object->SetPos({0.0f, -50.0f, 0.0f});  // tested 100 higher: inside
  frame();
  frame();
  // The height tested is -5 + 100 = 95, and the box less its margin ends at 90. Without the margin
  // the object would still be inside.
  object->SetPos({0.0f, -5.0f, 0.0f});  // 95 up: within the margin of 10, outside
  frame();
  // Two frames inside give one message: the target hears of changes and not of the state.
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("target", Msg("Entered")), Sent("target", Msg("Left"))}));
  EXPECT_FALSE(check->IsInside());
}

TEST_F(ChkObjInObjTest, AMissingTargetKeepsTheChangePending) {
  ZGEOM* container = Add("box", "TestContainer");
  ZGEOM* object = Add("object");
  ZGEOM* watcher = Add("watcher");
  ZGEOM* doomed = Add("doomed");
  // Taken before the geom is deleted, so the check is given a reference that no longer leads to a
  // geom.
  u32 missing = Ref(doomed);
  delete doomed;
  ZGEOM_ChkObjInObj* check = AddCheck(watcher, Ref(container), Ref(object), missing);
  object->SetPos({0.0f, -50.0f, 0.0f});
  for (int i = 0; i < 3; ++i) watcher->CallEvent(EVENT_FRAME, 0, 0, nullptr);
  // The object is inside in all three frames, yet the state stays false. It changes together with
  // the message, so a change that cannot be delivered is tried again.
  EXPECT_FALSE(check->IsInside()) << "nobody was told";
  // The target is named anew (a copy of the parameters); the pending change is sent once.
  ZGEOM* other = Add("other");
  TestCamera* target = NewCamera("target");
  ZGEOM_ChkObjInObj* named = AddCheck(other, Ref(container), Ref(object), Ref(target));
  check->CopyFrom(named);
  // Takes the second check off its geom after the copy, so that the message counted below can come
  // from the first check alone.
  named->Remove(other);
  for (int i = 0; i < 3; ++i) watcher->CallEvent(EVENT_FRAME, 0, 0, nullptr);
  EXPECT_TRUE(check->IsInside());
  EXPECT_EQ(g_sent, (std::vector<std::string>{Sent("target", Msg("Entered"))}));
  // Without the object nothing is inside.
  delete object;
  watcher->CallEvent(EVENT_FRAME, 0, 0, nullptr);
  EXPECT_FALSE(check->IsInside());
}

}  // namespace
