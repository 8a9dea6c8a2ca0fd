// Geom_If's methods called as the interpreter calls them, on geoms of a small scene.
#include <bit>
#include <cmath>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

// A box volume: the point lies inside when every coordinate is within the node's half-size less
// the margin, as box primitives answer.
class TestBoxPrimitive : public ZSTDOBJ {
 public:
  TestBoxPrimitive(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  bool ContainsPoint(const ZVec3& point, float margin) override {
    const ZVec3& half = GetNode()->GetBoundSize();
    // The point is taken as local to the node, since it is compared around zero without any
    // conversion. A negative margin widens the box: half-size 5 with margin -10 accepts
    // coordinates up to 15. A point exactly on the limit counts as inside.
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(point[i]) > half[i] - margin) return false;
    }
    return true;
  }
};

// Keeps the messages it receives and shows the data as a receiver takes it: the words of a
// registered record (when told how many), each a registered text or a number.
class MessageRecorder : public ZSTDOBJ {
 public:
  MessageRecorder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // The id is kept first, so a message is counted even when its data can't be shown. The data is
  // turned into strings during the call, so nothing here relies on the record or its texts living
  // longer. The base class still receives the message afterwards.
  void* OnMessage(u32 message, uword data) override {
    messages.push_back(message);
    if (!recordWords) {
      // With recordWords at 0 the data is itself the value and gives one entry. Otherwise it must
      // resolve to a registered record; if it doesn't, `shown` stays empty and a comparison with
      // expected words fails.
      shown.push_back(Show(data));
    } else if (const ScriptMessageRecord* record = ZMsgRecord<ScriptMessageRecord>::From(data)) {
      for (u32 i = 0; i < recordWords; ++i) shown.push_back(Show(record->words[i]));
    }
    return ZSTDOBJ::OnMessage(message, data);
  }
  // A word counts as text only if the record registry knows it; anything else is printed as a
  // decimal number, so zero data shows as "0".
  static std::string Show(uword word) {
    const char* text = ZMsgRecord<const char>::From(word);
    return text ? text : std::to_string(word);
  }
  std::vector<u32> messages;
  // Has to be set before the message is sent, and to no more words than the record holds, since
  // the loop reads exactly this many.
  u32 recordWords = 0;
  std::vector<std::string> shown;
};

ZGEOM_STANDIN_CLASSINFO(TestBoxPrimitive, "ZSTDOBJ", 0x2000E1, 0);
ZGEOM_CLASSINFO(MessageRecorder, "ZSTDOBJ", 0x2F0B01, 0);

namespace {

// The values are the method indices handed to NativeCall, so they must follow the interface's
// method order. The message methods between 24 and 50 are mostly driven by the number in
// MessageCase instead of by a name here.
enum GeomMethod : u16 {
  SetContext = 0,
  WorldToLocalPos = 1,
  GetWorldPos = 2,
  SetWorldPos = 3,
  SetWorldDir = 4,
  FacePoint = 5,
  FaceObject = 6,
  IsInsideList = 7,
  BoxCheckInside = 8,
  CheckPointInsideBox = 9,
  GetDistanceToObject = 10,
  GetDistanceToPoint = 11,
  RotateLocalY = 15,
  RotateAroundAxis = 17,
  GetSceneRef = 18,
  Deactivate = 19,
  Activate = 20,
  EnableDrawNotify = 21,
  DisableDrawNotify = 22,
  MessageToRef = 23,
  MessageToRefText = 33,
  GetRelativeHeading = 51,
};

// The call must already have been run with a result count of 3, as in `On(geom, 3)`; methods
// without a result are run with 0.
ZVec3 Vector(NativeCall& call) {
  return {call.Result(0).GetFloat(), call.Result(1).GetFloat(), call.Result(2).GetFloat()};
}

void ExpectNear(const ZVec3& actual, const ZVec3& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

class GeomIfTest : public InterfaceTest {
 protected:
  ZVec3 WorldPos(ZGeomIf* geom) {
    NativeCall call("GetWorldPos", GetWorldPos);
    return Vector(call.On(geom, 3));
  }
  // Reads the orientation from the geom directly, not through the interface, so a turning method
  // is checked against the object's real state. Row 0 is the direction the tests treat as facing.
  static ZMat3 WorldMat(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 position;
    geom->GetWorldMatPos(&mat, &position);
    return mat;
  }
  // The arguments must already be on `call`; it is run here and its single result is read as a
  // float.
  float FloatCall(ZGeomIf* geom, NativeCall& call) { return call.On(geom).Result().GetFloat(); }
  // A box of the half-size at the position.
  ZGEOM* Box(const char* name, ZVec3 position, ZVec3 half) {
    ZGEOM* box = Add(name, position, "TestBoxPrimitive");
    // ContainsPoint reads its limits from the node, so the half-size has to be set there before
    // any inside check.
    box->GetNode()->SetBoundSize(half);
    return box;
  }
  const char* InsideList(ZGeomIf* geom, s32 object, s32 list) {
    // The call is kept in a member so that the returned text can still be read after this method
    // ends. The next InsideList replaces the call, so a result should be used before asking again.
    m_inside = std::make_unique<NativeCall>("Script_IsInsideList", IsInsideList);
    m_inside->Int(object).Int(list).Factory(&strings).On(geom);
    return m_inside->TextResult();
  }

 private:
  std::unique_ptr<NativeCall> m_inside;
};

TEST_F(GeomIfTest, PositionsAndDistancesAreWorldPositionsOfTheOwnObject) {
  ZGEOM* yard = Add("Yard", {100.0f, 0.0f, 0.0f}, "ZGROUP");
  ZGeomIf* crate = Interface(Add("Crate", {1.0f, 2.0f, 3.0f}, "ZSTDOBJ", yard));
  ZGEOM* barrel = Add("Barrel", {101.0f, 2.0f, 8.0f});
  // The crate sits at 1, 2, 3 inside a group at 100, 0, 0, which puts it at 101, 2, 3 in the
  // world. Answering the local position would fail here.
  ExpectNear(WorldPos(crate), {101.0f, 2.0f, 3.0f});
  NativeCall local("WorldToLocalPos", WorldToLocalPos);
  // The crate is not rotated, so the local position is the plain difference: 101, 2, 13 less 101,
  // 2, 3 is 0, 0, 10.
  ExpectNear(Vector(local.Float(101.0f).Float(2.0f).Float(13.0f).On(crate, 3)), {0.0f, 0.0f, 10.0f});
  NativeCall toPoint("GetDistanceToPoint", GetDistanceToPoint);
  // The differences are 0, 4 and 3, so the distance is the root of 16 + 9, which is 5. The barrel
  // below differs only in its last coordinate, 8 - 3 = 5.
  EXPECT_FLOAT_EQ(FloatCall(crate, toPoint.Float(101.0f).Float(6.0f).Float(6.0f)), 5.0f);
  NativeCall toObject("GetDistanceToObject", GetDistanceToObject);
  EXPECT_FLOAT_EQ(FloatCall(crate, toObject.Int(s32(Ref(barrel)))), 5.0f);
  NativeCall sceneRef("GetSceneRef", GetSceneRef);
  EXPECT_EQ(sceneRef.On(crate).IntResult(), s32(crate->GetBoundRef()));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, DistancesToObjectsThatAreNotThereAreZeroAndReported) {
  ZGeomIf* crate = Interface(Add("Crate"));
  NativeCall bad("GetDistanceToObject", GetDistanceToObject);
  EXPECT_EQ(FloatCall(crate, bad.Int(-1)), 0.0f);
  EXPECT_TRUE(Logged("BAD refObject in GetDistanceToObject"));
  ZGEOM* gone = Add("Gone");
  // The reference is taken while the geom still exists. After the delete it is a once valid number
  // that resolves to nothing, which logs a different message from the -1 above.
  s32 goneRef = s32(Ref(gone));
  gone->GetNode()->Delete();
  NativeCall missing("GetDistanceToObject", GetDistanceToObject);
  EXPECT_EQ(FloatCall(crate, missing.Int(goneRef)), 0.0f);
  EXPECT_TRUE(Logged("WARNING: GetDistance to object called with invalid geom!"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, PlacingKeepsTheOrientationAndTurningKeepsThePosition) {
  ZGEOM* crate = Add("Crate", {1.0f, 2.0f, 3.0f});
  ZGeomIf* geom = Interface(crate);
  NativeCall dir("SetWorldDir", SetWorldDir);
  // The direction has length 2 while the expected row has length 1, so SetWorldDir has to
  // normalize what it is given.
  dir.Float(2.0f).Float(0.0f).Float(0.0f).On(geom, 0);
  ExpectNear(WorldMat(crate).r[0], {1.0f, 0.0f, 0.0f});
  ExpectNear(WorldPos(geom), {1.0f, 2.0f, 3.0f});
  NativeCall place("SetWorldPos", SetWorldPos);
  place.Float(-5.0f).Float(0.0f).Float(4.0f).On(geom, 0);
  ExpectNear(WorldPos(geom), {-5.0f, 0.0f, 4.0f});
  ExpectNear(WorldMat(crate).r[0], {1.0f, 0.0f, 0.0f});
  // Setting the position must also raise the node's Moved flag, not just store new coordinates.
  EXPECT_TRUE(crate->GetNode()->Has(ZBaseGeom::Moved));
}

TEST_F(GeomIfTest, FacingTurnsLevelAndAPointStraightAboveGivesTheDefaultOrientation) {
  ZGEOM* crate = Add("Crate");
  ZGeomIf* geom = Interface(crate);
  // The facing direction runs from the point to the object, levelled.
  NativeCall face("FacePoint", FacePoint);
  // From the point 10, 7, 0 to the crate at the origin runs -10, -7, 0; levelling drops the -7 and
  // normalizing leaves -1, 0, 0.
  face.Float(10.0f).Float(7.0f).Float(0.0f).On(geom, 0);
  ExpectNear(WorldMat(crate).r[0], {-1.0f, 0.0f, 0.0f});
  NativeCall above("FacePoint", FacePoint);
  // Levelling 0, -50, 0 leaves no length to normalize, so the default facing 0, 0, 1 is expected
  // in place of a division by zero.
  above.Float(0.0f).Float(50.0f).Float(0.0f).On(geom, 0);
  ExpectNear(WorldMat(crate).r[0], {0.0f, 0.0f, 1.0f});
  ZGEOM* barrel = Add("Barrel", {0.0f, -3.0f, -8.0f});
  NativeCall faceObject("Script_FaceObject", FaceObject);
  faceObject.Int(s32(Ref(barrel))).On(geom, 0);
  // Crate less barrel is 0, 3, 8, levelled to 0, 0, 8 and so 0, 0, 1.
  ExpectNear(WorldMat(crate).r[0], {0.0f, 0.0f, 1.0f});
  NativeCall invalid("Script_FaceObject", FaceObject);
  invalid.Int(0).On(geom, 0);
  EXPECT_TRUE(Logged("Warning: Script_FaceObject(): Invalid pObject"));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, RotationsTurnAboutTheObjectsAxesAndHeadingsDifferInDegrees) {
  ZGEOM* crate = Add("Crate");
  ZGEOM* barrel = Add("Barrel");
  ZGeomIf* turned = Interface(crate);
  NativeCall local("RotateLocalY", RotateLocalY);
  local.Float(90.0f).On(turned, 0);
  ZVec3 facing = WorldMat(crate).r[0];
  // The absolute value accepts a quarter turn either way round; what matters is that facing moved
  // from the z axis onto the x axis. The exact result then serves as the expectation for
  // RotateAroundAxis.
  EXPECT_NEAR(std::fabs(facing.x), 1.0f, 1e-5f);
  EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
  // A turn about the world's vertical is the same turn for an upright object.
  NativeCall world("RotateAroundAxis", RotateAroundAxis);
  // The arguments are the angle in degrees, then the axis 0, 1, 0.
  world.Float(90.0f).Float(0.0f).Float(1.0f).Float(0.0f).On(Interface(barrel), 0);
  ExpectNear(WorldMat(barrel).r[0], facing);

  NativeCall self("GetRelativeHeading", GetRelativeHeading);
  EXPECT_FLOAT_EQ(FloatCall(turned, self.Int(s32(Ref(crate)))), 0.0f);
  ZGeomIf* upright = Interface(Add("Upright"));
  NativeCall ahead("GetRelativeHeading", GetRelativeHeading);
  NativeCall behind("GetRelativeHeading", GetRelativeHeading);
  // The same pair is measured from both sides. The upright object sees the turned crate at 90; the
  // crate sees the upright one at -90, brought into range as -90 + 360 = 270.
  float there = FloatCall(upright, ahead.Int(s32(Ref(crate))));
  float back = FloatCall(turned, behind.Int(s32(Ref(upright->GetBoundGeom()))));
  EXPECT_NEAR(there, 90.0f, 0.01f);
  // The smaller heading answers the difference plus 360.
  EXPECT_NEAR(back, 270.0f, 0.01f);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, SetContextRebindsAndKeepsTheBindingForAReferenceToNothing) {
  ZGEOM* crate = Add("Crate", {1.0f, 0.0f, 0.0f});
  ZGEOM* barrel = Add("Barrel", {2.0f, 0.0f, 0.0f});
  ZGeomIf* geom = Interface(crate);
  NativeCall invalid("SetContext", SetContext);
  // Reference 0 names no geom. The refusal is logged and the old binding must survive, so a
  // script's interface never ends up unbound this way.
  invalid.Int(0).On(geom, 0);
  EXPECT_TRUE(Logged("ZGeomIF: Cannot change interface context to invalid geom object"));
  EXPECT_EQ(geom->GetBoundGeom(), crate);
  NativeCall rebind("SetContext", SetContext);
  rebind.Int(s32(Ref(barrel))).On(geom, 0);
  EXPECT_EQ(geom->GetBoundGeom(), barrel);
  ExpectNear(WorldPos(geom), {2.0f, 0.0f, 0.0f});
}

TEST_F(GeomIfTest, ActivationAndDrawNotificationSwitchTheObjectsFlags) {
  ZGEOM* crate = Add("Crate");
  ZGeomIf* geom = Interface(crate);
  NativeCall("Deactivate", Deactivate).On(geom, 0);
  // The node's flag means the opposite of active: Deactivate sets it and Activate clears it.
  EXPECT_TRUE(crate->GetNode()->Has(ZBaseGeom::Inactive));
  NativeCall("Activate", Activate).On(geom, 0);
  EXPECT_FALSE(crate->GetNode()->Has(ZBaseGeom::Inactive));
  NativeCall("EnableDrawNotify", EnableDrawNotify).On(geom, 0);
  // Draw notification is bit 0 of the extra flags; the mask leaves the other bits out of the
  // check.
  EXPECT_EQ(crate->GetExtraFlags() & 1u, 1u);
  NativeCall("DisableDrawNotify", DisableDrawNotify).On(geom, 0);
  EXPECT_EQ(crate->GetExtraFlags() & 1u, 0u);
}

TEST_F(GeomIfTest, IsInsideListAnswersTheFirstMemberInListOrderThatContainsTheObject) {
  ZGeomIf* geom = Interface(Add("Guard"));
  ZGEOM* visitor = Add("Visitor", {3.0f, 0.0f, 0.0f});
  auto* list = static_cast<ZLIST*>(Add("Rooms", {}, "ZLIST"));
  ZGEOM* hall = Add("Hall", {}, "ZGROUP");
  list->AddGeom(hall);
  list->AddGeom(Box("Far", {100.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
  list->AddGeom(Box("Near", {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
  list->AddGeom(Box("Wide", {0.0f, 0.0f, 0.0f}, {50.0f, 50.0f, 50.0f}));
  // The visitor at x = 3 lies in both Near (limit 5) and Wide (limit 50), and Near was added
  // first. Hall comes before them but is a group without a volume, so it is skipped with a
  // warning, and Far is 97 units away.
  EXPECT_STREQ(InsideList(geom, s32(Ref(visitor)), s32(Ref(list))), "Near");
  EXPECT_TRUE(Logged("WARNING: ZGeomIf::Script_IsInsideList(..); 'Hall' is not a ZStdObj."));
  // An object reference of 0, and a list reference naming a group instead of a ZLIST, both give an
  // empty text and nothing fatal.
  EXPECT_STREQ(InsideList(geom, 0, s32(Ref(list))), "");
  EXPECT_STREQ(InsideList(geom, s32(Ref(visitor)), s32(Ref(hall))), "");
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, BoxChecksAllowTenUnitsBeyondTheBox) {
  ZGeomIf* geom = Interface(Add("Guard"));
  ZGEOM* box = Box("Gate", {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f});
  ZGEOM* near = Add("Near", {14.5f, 0.0f, 0.0f});
  ZGEOM* far = Add("Far", {15.5f, 0.0f, 0.0f});
  // A fresh NativeCall is made for each check, so arguments from an earlier check can't carry
  // over.
  auto boxCheck = [&](s32 boxRef, s32 actorRef) {
    NativeCall call("BoxCheckInside", BoxCheckInside);
    return call.Int(boxRef).Int(actorRef).On(geom).IntResult();
  };
  // Half-size 5 plus the 10 units allowed gives a limit of 15: 14.5 is inside and 15.5 is outside.
  EXPECT_EQ(boxCheck(s32(Ref(box)), s32(Ref(near))), 1);
  EXPECT_EQ(boxCheck(s32(Ref(box)), s32(Ref(far))), 0);
  EXPECT_EQ(boxCheck(0, s32(Ref(near))), 0);
  EXPECT_TRUE(Logged("uses reference to zboxprimitive which does not translate to a zgeom"));
  EXPECT_EQ(boxCheck(s32(Ref(box)), 0), 0);
  EXPECT_TRUE(Logged("uses reference to zactor which does not translate to a zgeom"));
  // Any other object is asked all the same, with a warning.
  EXPECT_EQ(boxCheck(s32(Ref(far)), s32(Ref(near))), 0);
  EXPECT_TRUE(Logged("WARNING: CheckPointInsideBox has unlegal reference to box object"));

  NativeCall point("CheckPointInsideBox", CheckPointInsideBox);
  // The y coordinate of -14.9 is within the same limit of 15, so the allowance holds on the
  // negative side as well.
  EXPECT_EQ(point.Int(s32(Ref(box))).Float(0.0f).Float(-14.9f).Float(3.0f).On(geom).IntResult(), 1);
  EXPECT_EQ(FatalCalls(), 0);
  NativeCall untyped("CheckPointInsideBox", CheckPointInsideBox);
  // An integer where the first coordinate should be a float is a fatal error, unlike the bad
  // references above, which are only logged. The count is checked to be 0 just before so that the
  // 1 belongs to this call.
  untyped.Int(s32(Ref(box))).Int(0).Float(0.0f).Float(0.0f).On(geom);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(GeomIfTest, AnInterfaceWhoseGeomIsGoneAnswersItsDefaults) {
  ZGEOM* crate = Add("Crate", {4.0f, 4.0f, 4.0f});
  auto* target = static_cast<MessageRecorder*>(Add("Target", {}, "MessageRecorder"));
  ZGeomIf* geom = Interface(crate);
  // The interface outlives its geom here, so every method called below has to notice the missing
  // object before using it.
  crate->GetNode()->Delete();
  ExpectNear(WorldPos(geom), {0.0f, 0.0f, 0.0f});
  EXPECT_STREQ(InsideList(geom, s32(Ref(target)), s32(Ref(target))), "");
  NativeCall message("MessageToRef", MessageToRef);
  message.Int(s32(Ref(target))).Text("MSG_LOST").On(geom, 0);
  // The target is still there and able to receive; the message is dropped because its sender is
  // gone.
  EXPECT_TRUE(target->messages.empty());
  NativeCall sceneRef("GetSceneRef", GetSceneRef);
  EXPECT_EQ(sceneRef.On(geom).IntResult(), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(GeomIfTest, AMessageNameThatIsNoTextIsRefused) {
  auto* target = static_cast<MessageRecorder*>(Add("Target", {}, "MessageRecorder"));
  ZGeomIf* geom = Interface(Add("Crate"));
  NativeCall message("MessageToRefText", MessageToRefText);
  // The name argument is the number 5. The call must fail before anything is sent, so the target's
  // message list stays empty.
  message.Int(s32(Ref(target))).Int(5).Text("data").On(geom, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION No CStr Rep"));
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_TRUE(target->messages.empty());
}

// Each message method: how its data is made from the arguments after the target and the name.
struct MessageCase {
  u16 index;
  // One letter per data word: 'v' a number, 't' a text, 'o' a text object, 'f' a number sent as a
  // float, '0' a zero word without an argument.
  const char* items;
  // None sends zero data, Word sends the single value as the data itself, and Record puts the
  // values into a registered record. A record may hold just one word, as for index 31, so the form
  // can't be worked out from the length of `items`.
  enum Form { None, Word, Record } form;
};

class GeomIfMessageTest : public GeomIfTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(GeomIfMessageTest, TheDataHoldsTheArgumentsInOrder) {
  const MessageCase& row = GetParam();
  auto* target = static_cast<MessageRecorder*>(Add("Target", {}, "MessageRecorder"));
  ZGeomIf* geom = Interface(Add("Sender"));
  std::string name = "MSG_" + std::to_string(row.index);
  // Owns the string objects passed to the call. Only their inner pointer is handed over, so they
  // have to live until the call has run.
  std::vector<std::unique_ptr<StringRef>> objects;
  NativeCall call(name.c_str(), row.index);
  call.Int(s32(Ref(target)));
  bool objectTexts = strchr(row.items, 'o') != nullptr;
  // A row with a text object also passes the message name as a string object; the other rows pass
  // it as plain text.
  if (objectTexts) {
    objects.push_back(std::make_unique<StringRef>(name.c_str()));
    call.Object(objects.back()->s);
  } else {
    call.Text(name.c_str());
  }
  std::vector<std::string> expected;
  // Text values name their characters: they stay here for the whole call.
  std::vector<std::string> texts(8);
  for (u32 i = 0; row.items[i]; ++i) {
    // There are eight slots, as many as the longest row, "vvvvvvvf", needs. A longer row needs
    // more of them, made before the loop, because growing the vector later could move characters
    // the call already points to.
    std::string& text = texts[i] = "text" + std::to_string(i);
    switch (row.items[i]) {
      case 'v':
        call.Int(s32(10 + i));
        // Each value depends on its position, 10, 11, 12 and so on, so swapped or repeated
        // arguments show up as a mismatch.
        expected.push_back(std::to_string(10 + i));
        break;
      case 'f':
        call.Int(s32(10 + i));
        // The argument goes in as an integer but must arrive as the bits of a float. In row 49 it
        // is the eighth item, so 17 is expected as the bits of 17.0, shown as 1099431936.
        expected.push_back(std::to_string(std::bit_cast<u32>(float(10 + i))));
        break;
      case 't':
        call.Text(text.c_str());
        expected.push_back(text);
        break;
      case 'o':
        objects.push_back(std::make_unique<StringRef>(text.c_str()));
        call.Object(objects.back()->s);
        expected.push_back(text);
        break;
      default:
        // Expects a zero word without adding an argument, so the method has to supply it itself.
        expected.push_back("0");
    }
  }
  // Must come before the call, since the recorder reads the count while the message is being
  // delivered.
  if (row.form == MessageCase::Record) target->recordWords = u32(expected.size());
  call.On(geom, 0);

  ASSERT_EQ(target->messages.size(), 1u);
  EXPECT_EQ(target->messages[0], EngineMessageId(name.c_str()));
  // With no items `expected` is empty, yet the recorder still shows the zero data as one entry.
  if (row.form == MessageCase::None) expected = {"0"};
  EXPECT_EQ(target->shown, expected);
  EXPECT_EQ(FatalCalls(), 0);
}

// The method index is unique among the rows, which keeps the generated test names distinct and
// tells which method failed.
std::string MessageCaseName(const testing::TestParamInfo<MessageCase>& info) {
  return "Index" + std::to_string(info.param.index);
}

// The rows cover indices 23 to 50 without a gap. Each string in `items` describes only what
// follows the target and the name, so a method's full argument list is two longer, except that '0'
// adds no argument.
INSTANTIATE_TEST_SUITE_P(
    MessageMethods, GeomIfMessageTest,
    testing::Values(
        MessageCase{23, "", MessageCase::None}, MessageCase{24, "v", MessageCase::Word},
        MessageCase{25, "v", MessageCase::Word}, MessageCase{26, "vv", MessageCase::Record},
        MessageCase{27, "vv", MessageCase::Record}, MessageCase{28, "vv", MessageCase::Record},
        MessageCase{29, "vv", MessageCase::Record}, MessageCase{30, "vvv", MessageCase::Record},
        MessageCase{31, "v", MessageCase::Record}, MessageCase{32, "vvv", MessageCase::Record},
        MessageCase{33, "t", MessageCase::Word}, MessageCase{34, "vt", MessageCase::Record},
        MessageCase{35, "vvt", MessageCase::Record}, MessageCase{36, "v", MessageCase::Word},
        MessageCase{37, "0", MessageCase::Record}, MessageCase{38, "v", MessageCase::Record},
        MessageCase{39, "v", MessageCase::Record}, MessageCase{40, "o", MessageCase::Word},
        MessageCase{41, "vv", MessageCase::Record}, MessageCase{42, "vv", MessageCase::Record},
        MessageCase{43, "vv", MessageCase::Record}, MessageCase{44, "vvv", MessageCase::Record},
        MessageCase{45, "vvvv", MessageCase::Record}, MessageCase{46, "vvvvv", MessageCase::Record},
        MessageCase{47, "vvvvv", MessageCase::Record}, MessageCase{48, "vvvv", MessageCase::Record},
        MessageCase{49, "vvvvvvvf", MessageCase::Record}, MessageCase{50, "v", MessageCase::Record}),
    MessageCaseName);

}  // namespace
