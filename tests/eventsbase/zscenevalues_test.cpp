// Routines that publish scene values: a geom's reference under a defined name or its own name (then
// the routine leaves its geom), the fog distances sampled from a picture at the camera, and the
// binoculars' item-state listener that reads only live value records.
#include "engine/eventsbase/zgeomactivatebinoculars.h"
#include "engine/eventsbase/zgeomregisterscenevalname.h"
#include "engine/eventsbase/zgeomzsetzdefine.h"
#include "engine/eventsbase/zpicobjcamerafog.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zpicobj.h"
#include "engine/zstdlib/ccom.h"
#include "tests/eventsbase/routinescene.h"

namespace {

// A picture whose every pixel is the one colour.
class FogPicture : public ZPICOBJ {
 public:
  using ZPICOBJ::ZPICOBJ;
  // Read as 0xRRGGBB, the colour has red 0xFF and blue 0x80. CameraFog turns them into 255/255 =
  // 1.0 for CameraFogBegin and 128/255 = 0.502 for CameraFogFull; green is 0, so a mix-up of
  // channels would show in either value.
  u32 GetPixel(float, float, int) override { return 0xFF0080; }
};

}  // namespace

// The type number must stay equal to FogPictureType below, by which the scenes ask for this class.
ZGEOM_CLASSINFO(FogPicture, "ZPICOBJ", 0x2F7301, 0);

namespace {

constexpr u32 FogPictureType = 0x2F7301;

class SceneValueTest : public RoutineSceneTest {
 protected:
  // A name that was not published reads as -1, so a test can tell "absent" from a reference. A
  // stored -1 would look the same.
  s32 SceneLong(const char* name) {
    s32 value = -1;
    return database->GetSceneCom()->GetLongValue(name, &value) ? value : -1;
  }
  float SceneFloat(const char* name) {
    float value = -1.0f;
    return database->GetSceneCom()->GetFloatValue(name, &value) ? value : -1.0f;
  }
};

TEST_F(SceneValueTest, RegisterSceneValNamePublishesTheNameWithItsSuffixAndLeaves) {
  SceneWriter scene;
  int door = scene.Add("Door", TestTypeStdObj);
  scene[door].routines = {{"RegisterSceneValName", 0.0f}};
  scene[door].properties = SceneWriter::Block([](DBLKWriter& w) {
    // Door's section holds a suffix, so its reference goes under "Door_A". Gate has no section at
    // all and must fall back to its bare name.
    w.WriteString("_A");
    w.WriteGroup();
  });
  int gate = scene.Add("Gate", TestTypeStdObj);
  scene[gate].routines = {{"RegisterSceneValName", 0.0f}};
  Load(scene);
  FrameAt(100);
  EXPECT_EQ(SceneLong("Door_A"), s32(Ref(Find("Door"))));
  EXPECT_EQ(SceneLong("Gate"), s32(Ref(Find("Gate"))));
  // With a suffix the bare name must not be published as well.
  EXPECT_EQ(SceneLong("Door"), -1);
  // The routine has done its work once the value is out and takes itself off its geom.
  EXPECT_EQ(Find("Door")->FindEvent("RegisterSceneValName"), nullptr);
  EXPECT_EQ(Find("Gate")->FindEvent("RegisterSceneValName"), nullptr);
}

TEST_F(SceneValueTest, ZSetZDefinePublishesTheOwnerOrItsParentUnderTheDefinedOrOwnName) {
  SceneWriter scene;
  int hall = scene.Add("Hall", TestTypeGroup);
  struct Case {
    const char* geom;
    int useParent;  // -1: no entry
    const char* define;
  } cases[] = {{"Lamp", 1, "HallRef"}, {"Chair", -1, nullptr}, {"Table", 0, ""}, {"Bench", -1, "BenchRef"}};
  for (const Case& c : cases) {
    int index = scene.Add(c.geom, TestTypeStdObj, hall);
    scene[index].routines = {{"ZSetZDefine", 0.0f}};
    scene[index].properties = SceneWriter::Block([c](DBLKWriter& w) {
      if (c.useParent >= 0) w.WriteLong(c.useParent);
      if (c.define) w.WriteString(c.define);
      w.WriteGroup();
    });
  }
  Load(scene);
  // No frame has run yet: the values must be there as soon as the scene is loaded, unlike in the
  // test above, which runs one frame first.
  EXPECT_EQ(SceneLong("HallRef"), s32(Ref(Find("Hall"))));
  EXPECT_EQ(SceneLong("Chair"), s32(Ref(Find("Hall\\Chair"))));
  EXPECT_EQ(SceneLong("Table"), s32(Ref(Find("Hall\\Table"))));
  EXPECT_EQ(SceneLong("BenchRef"), s32(Ref(Find("Hall\\Bench"))));
  for (const Case& c : cases)
    EXPECT_EQ(Find(("Hall\\" + std::string(c.geom)).c_str())->FindEvent("ZSetZDefine"), nullptr) << c.geom;
}

TEST_F(SceneValueTest, CameraFogPublishesRedAndBlueOfThePictureAtTheCamera) {
  SceneWriter scene;
  int picture = scene.Add("FogMap", FogPictureType);
  scene[picture].routines = {{"CameraFog", 0.0f}};
  scene[picture].properties = SceneWriter::Block([](DBLKWriter& w) {
    // References in a written scene count from 1 in the order of Add: FogMap is 1 and Eye is 2, so
    // Eye serves as the camera. LostFog below gets 0, which is no geom.
    w.WriteGeomRef(2);
    w.WriteGroup();
  });
  scene.Add("Eye", TestTypeStdObj);
  int lost = scene.Add("LostFog", FogPictureType);
  scene[lost].routines = {{"CameraFog", 0.0f}};
  scene[lost].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGeomRef(0);
    w.WriteGroup();
  });
  Load(scene);
  FrameAt(100);
  EXPECT_FLOAT_EQ(SceneFloat("CameraFogBegin"), 1.0f);
  EXPECT_NEAR(SceneFloat("CameraFogFull"), 0.502f, 0.001f);

  // Without its camera the routine leaves the values as they were.
  Find("FogMap")->RemoveEventByName("CameraFog");
  // Only LostFog's routine is left now. Values that no picture pixel would give are set by hand,
  // so any write by that routine would show.
  database->GetSceneCom()->SetFloatTyped("CameraFogBegin", 0.25f, COMTYPE_FLOAT);
  database->GetSceneCom()->SetFloatTyped("CameraFogFull", 0.75f, COMTYPE_FLOAT);
  FrameAt(200);
  EXPECT_FLOAT_EQ(SceneFloat("CameraFogBegin"), 0.25f);
  EXPECT_FLOAT_EQ(SceneFloat("CameraFogFull"), 0.75f);
}

TEST_F(SceneValueTest, CameraFogOnAGeomThatIsNoPictureDoesNothing) {
  SceneWriter scene;
  int plain = scene.Add("Plain", TestTypeStdObj);
  scene[plain].routines = {{"CameraFog", 0.0f}};
  scene[plain].properties = SceneWriter::Block([](DBLKWriter& w) {
    // The reference is Plain itself, a valid geom, so a missing camera cannot be the reason that
    // nothing is published.
    w.WriteGeomRef(1);
    w.WriteGroup();
  });
  Load(scene);
  FrameAt(100);
  EXPECT_FALSE(database->GetSceneCom()->Exists("CameraFogBegin", 0));
}

TEST_F(SceneValueTest, BinocularsReadTheStateOfALiveRecordOnly) {
  SceneWriter scene;
  int glasses = scene.Add("Glasses", TestTypeStdObj);
  scene[glasses].routines = {{"ActivateBinoculars", 0.0f}};
  Load(scene);
  auto* binoculars = RoutineOf<ZGEOM_ActivateBinoculars>("Glasses", "ActivateBinoculars");
  ASSERT_NE(binoculars, nullptr);
  // Counts fatal errors instead of letting them end the test; the check at the end wants none, so
  // bad messages must be turned away quietly.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  Send(Find("Glasses"), "MSG_ITEMSETSTATE", 3);  // a number is no record
  EXPECT_EQ(binoculars->GetLastState(), -1);
  CCom wrongType;
  // The right name with the wrong type: the float must not be taken for the long state, which
  // stays at -1.
  wrongType.SetFloatTyped("lState", 2.0f, COMTYPE_FLOAT);
  {
    // The record exists only within this block, so it is still alive while Send delivers it.
    ZMsgRecord<CCom> sent(&wrongType);
    Send(Find("Glasses"), "MSG_ITEMSETSTATE", sent.Data());
  }
  EXPECT_EQ(binoculars->GetLastState(), -1);
  CCom values;
  values.SetLongTyped("lState", 4, COMTYPE_LONG);
  {
    ZMsgRecord<CCom> sent(&values);
    Send(Find("Glasses"), "MSG_ITEMSETSTATE", sent.Data());
  }
  EXPECT_EQ(binoculars->GetLastState(), 4);
  EXPECT_EQ(hook.calls(), 0);
}

}  // namespace
