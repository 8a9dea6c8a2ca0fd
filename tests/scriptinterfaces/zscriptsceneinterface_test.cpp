// Scene_If's methods called as the interpreter calls them, on a small scene below a ZROOM root:
// scene values, scene requests, finding and naming objects, positions and placement, visibility,
// activity, messages and the scene tree; and a compiled script counting through the scene store.
#include "engine/ScriptInterfaces/zscriptsceneinterface.h"

#include <cmath>

#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

using namespace ScriptOp;

// The values are the indices by which the interface looks its methods up, so they must keep the
// order of its method table. They run from 0 to 42, which matches the count of 43 that
// IndicesPastTheMethodsAreNoSuchMethod expects; a method inserted in the middle shifts every
// number after it.
enum SceneMethod : u16 {
  AddSceneInt = 0,
  GetSceneInt = 1,
  GetSceneIntToo = 2,
  GetSceneString = 3,
  GetSceneFloat = 4,
  GetSceneBool = 5,
  SetSceneInt = 6,
  SetSceneIntToo = 7,
  SetSceneString = 8,
  SetSceneFloat = 9,
  SetSceneBool = 10,
  ExchangeSceneBool = 11,
  QueuePushScene = 12,
  QueuePopScene = 13,
  FindTrackLinkObject = 14,
  GetObjectParent = 15,
  GetObjectOwner = 16,
  GetObjectName = 17,
  GetObjectParentName = 18,
  GetObjectPathName = 19,
  FindObject = 20,
  FindLocation = 21,
  GetDistanceBetweenObjects = 22,
  GetDistanceToPoint = 23,
  SetPosDirFromObject = 24,
  SetPosDirFromObjectPivot = 25,
  GetObjectPos = 26,
  GetObjectRelPos = 27,
  GetLinkPos = 28,
  GetObjectFacing = 29,
  HideObject = 30,
  HideRecursive = 31,
  UnhideObject = 32,
  UnhideRecursive = 33,
  MakeObjectActive = 34,
  MakeObjectInactive = 35,
  GetObjectActive = 36,
  SendMessageToObject = 37,
  FindBestRoom = 38,
  AttachToGroup = 39,
  MakeObjectDynamic = 40,
  MakeObjectStatic = 41,
  RefToInt = 42,
};

// Keeps the messages it receives.
std::vector<std::pair<u32, uword>> g_received;

}  // namespace

class SceneIfListener : public ZSTDOBJ {
 public:
  SceneIfListener(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // Recorded before the base class handles the message, so the entry exists whatever the base
    // does with it. The data word is kept raw, which lets a test check how a script integer was
    // widened.
    g_received.push_back({message, data});
    return ZSTDOBJ::OnMessage(message, data);
  }
};

// Registers the class by name, which is how MessagesByNameReachTheTarget creates its listener
// through Add.
ZGEOM_CLASSINFO(SceneIfListener, "ZSTDOBJ", 0x2F0B41, 0);

namespace {

// x, y, z of results 0 to 2 as floats.
ZVec3 VectorResult(NativeCall& call) {
  // The call must already have run with three results requested, and they must be floats. A failed
  // GetLinkPos answers integers instead, so that test looks at the tags rather than coming through
  // here.
  return {call.Result(0).GetFloat(), call.Result(1).GetFloat(), call.Result(2).GetFloat()};
}

// Compares with an absolute tolerance per component, because rotated positions pick up rounding
// error. The component index in the failure text tells which axis was off.
void ExpectNear(const ZVec3& a, const ZVec3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << "component " << i;
}

// A matrix turned by the angle (degrees) about the vertical axis.
ZMat3 Turned(float degrees) {
  ZMat3 mat;
  Mat3FromAxisAngleDeg(mat, degrees, 0.0f, 1.0f, 0.0f);
  return mat;
}

// Fixture shared by the tests: a room root, a group A at (100, 0, 0) and an object B below it at
// local (0, 0, 50). As A starts unturned, B stands at world (100, 0, 50), the figure the distance
// and position tests calculate with.
class SceneIfTest : public InterfaceTest {
 protected:
  SceneIfTest() : InterfaceTest("ZROOM") {
    // The message list is a global and outlives a single test, so it is emptied here before the
    // scene is built.
    g_received.clear();
    sceneIf = InterfaceOf("Scene_If", nullptr);
    groupA = Add("A", {100, 0, 0}, "ZGROUP");
    b = Add("B", {0, 0, 50}, "ZSTDOBJ", groupA);
  }

  // Pushes the integers in the order given and asks for one integer result. Object references
  // travel as plain integers too, so the same helper serves both.
  s32 IntCall(SceneMethod index, std::initializer_list<s32> refs) {
    NativeCall call("SceneMethod", index);
    for (s32 ref : refs) call.Int(ref);
    return call.On(sceneIf).IntResult();
  }
  // The text is pushed first and the integers after it, the argument order of the scene value
  // methods. Setters go through here as well, with the answer ignored; float and string values
  // need a call of their own because this helper pushes integers.
  s32 TextIntCall(SceneMethod index, const char* text, std::initializer_list<s32> values = {}) {
    NativeCall call("SceneMethod", index);
    call.Text(text);
    for (s32 value : values) call.Int(value);
    return call.On(sceneIf).IntResult();
  }
  // For methods that answer nothing: zero results are requested.
  void Call(SceneMethod index, std::initializer_list<s32> refs) {
    NativeCall call("SceneMethod", index);
    for (s32 ref : refs) call.Int(ref);
    call.On(sceneIf, 0);
  }
  // Methods that answer text need a string factory to make the result with. Returning std::string
  // copies the text before the local call object goes away.
  std::string TextCall(SceneMethod index, s32 ref) {
    NativeCall call("SceneMethod", index);
    return call.Int(ref).Factory(&strings).On(sceneIf).TextResult();
  }
  // Asks for three results, one per component, which VectorResult then gathers while the call
  // object is still alive.
  ZVec3 VectorCall(SceneMethod index, s32 ref) {
    NativeCall call("SceneMethod", index);
    return VectorResult(call.Int(ref).On(sceneIf, 3));
  }
  s32 RefOfGeom(ZGEOM* geom) { return s32(Ref(geom)); }
  CCom* values() { return database->GetSceneCom(); }

  OpaqueType_t* sceneIf = nullptr;
  ZGEOM* groupA = nullptr;
  ZGEOM* b = nullptr;
  // A reference that resolves to no object in the small scene. It is 31420 in decimal, so the
  // expected texts show it as 31420, as 0x7abc or as "<REF: 0x 7abc>", depending on how the method
  // prints it.
  static constexpr s32 Gone = 0x7ABC;
};

// Scene values ----------------------------------------------------------------------------------

TEST_F(SceneIfTest, SceneIntegersAreAddedAndAnswered) {
  // The add answers the value from before the addition. On an unknown name it starts from 0, so
  // adding 3 answers 0 and stores 3; adding 5 then answers 3 and stores 8.
  EXPECT_EQ(TextIntCall(AddSceneInt, "Kills", {3}), 0);
  EXPECT_EQ(TextIntCall(GetSceneInt, "Kills"), 3);
  EXPECT_EQ(TextIntCall(AddSceneInt, "Kills", {5}), 3);
  EXPECT_EQ(TextIntCall(GetSceneInt, "Kills"), 8);
  EXPECT_EQ(TextIntCall(GetSceneIntToo, "Kills"), 8);
  EXPECT_EQ(values()->GetType("Kills")->id, COMTYPE_LONG);

  // Setting replaces the value where adding accumulates. Writing with one setter and reading with
  // the other getter shows that both pairs work on the same store.
  TextIntCall(SetSceneInt, "Doors", {4});
  EXPECT_EQ(TextIntCall(GetSceneIntToo, "Doors"), 4);
  TextIntCall(SetSceneIntToo, "Doors", {-9});
  EXPECT_EQ(TextIntCall(GetSceneInt, "Doors"), -9);
  // A name that was not stored reads as 0 and is not a fatal error.
  EXPECT_EQ(TextIntCall(GetSceneInt, "Nothing"), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SceneIfTest, FloatsTextsAndBooleansKeepTheirTypes) {
  NativeCall("SetSceneFloat", SetSceneFloat).Text("Speed").Float(1.5f).On(sceneIf, 0);
  NativeCall("SetSceneString", SetSceneString).Text("Title").Text("Harbour").On(sceneIf, 0);
  // Any nonzero integer counts as true: the 7 stored here is read back as 1 further down.
  TextIntCall(SetSceneBool, "Open", {7});
  EXPECT_EQ(values()->GetType("Speed")->id, COMTYPE_FLOAT);
  EXPECT_EQ(values()->GetType("Title")->id, COMTYPE_STRING);
  EXPECT_EQ(values()->GetType("Open")->id, COMTYPE_BOOL);

  NativeCall speed("GetSceneFloat", GetSceneFloat);
  // Exact comparison is fine here, since 1.5 has an exact binary form and is stored and read
  // without arithmetic.
  EXPECT_EQ(speed.Text("Speed").On(sceneIf).Result().GetFloat(), 1.5f);
  NativeCall title("GetSceneString", GetSceneString);
  EXPECT_STREQ(title.Text("Title").Factory(&strings).On(sceneIf).TextResult(), "Harbour");
  NativeCall missing("GetSceneString", GetSceneString);
  // A missing string reads as empty text, the counterpart of 0 for a missing integer or boolean.
  EXPECT_STREQ(missing.Text("NoTitle").Factory(&strings).On(sceneIf).TextResult(), "");
  EXPECT_EQ(TextIntCall(GetSceneBool, "Open"), 1);
  EXPECT_EQ(TextIntCall(GetSceneBool, "Closed"), 0);

  // The exchange answers what was stored before: nothing (0), then the new value.
  EXPECT_EQ(TextIntCall(ExchangeSceneBool, "Alarm", {1}), 0);
  EXPECT_EQ(TextIntCall(ExchangeSceneBool, "Alarm", {0}), 1);
  EXPECT_EQ(TextIntCall(GetSceneBool, "Alarm"), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SceneIfTest, SceneRequestsQueueForTheEndOfTheFrame) {
  NativeCall("QueuePushScene", QueuePushScene).Text("Levels/Dock").On(sceneIf, 0);
  SceneRecord* record = database->HeadRecord();
  ASSERT_NE(record, nullptr);
  // The forward slash of the script's path has become a backslash in the record.
  EXPECT_STREQ(record->name, "Levels\\Dock");
  EXPECT_TRUE(record->active && record->push);
  // The request is merely queued at this point: the record waits at the head while the scene stack
  // is still empty.
  EXPECT_EQ(database->GetSceneStackDepth(), 0);
  // A pop before the push was carried out cancels it.
  Call(QueuePopScene, {});
  EXPECT_EQ(database->HeadRecord(), nullptr);
}

// Finding and naming objects ------------------------------------------------------------------------

TEST_F(SceneIfTest, PathsFromTheRootFindTheSameObjectAndNameItsPath) {
  // A path may start with the root's own name or directly with one of its children, so "ROOT\A\B"
  // and "A\B" lead to the same object.
  EXPECT_EQ(TextIntCall(FindObject, "ROOT"), RefOfGeom(root));
  EXPECT_EQ(TextIntCall(FindObject, "ROOT\\A\\B"), RefOfGeom(b));
  EXPECT_EQ(TextIntCall(FindObject, "A\\B"), RefOfGeom(b));
  // A plain name is looked for among the root's own children only.
  EXPECT_EQ(TextIntCall(FindObject, "B"), 0);
  EXPECT_EQ(TextIntCall(FindObject, "A"), RefOfGeom(groupA));

  EXPECT_EQ(TextCall(GetObjectPathName, RefOfGeom(b)), "ROOT\\A\\B");
  // With no object to walk up from, the path method answers a placeholder holding the reference in
  // hex, while the name methods answer "<NONAME>". The root gets "<NONAME>" for its parent's name
  // too.
  EXPECT_EQ(TextCall(GetObjectPathName, Gone), "<REF: 0x 7abc>");
  EXPECT_EQ(TextCall(GetObjectName, RefOfGeom(b)), "B");
  EXPECT_EQ(TextCall(GetObjectParentName, RefOfGeom(b)), "A");
  EXPECT_EQ(TextCall(GetObjectName, Gone), "<NONAME>");
  EXPECT_EQ(TextCall(GetObjectParentName, RefOfGeom(root)), "<NONAME>");
  EXPECT_EQ(IntCall(GetObjectParent, {RefOfGeom(b)}), RefOfGeom(groupA));
  EXPECT_EQ(IntCall(GetObjectParent, {Gone}), 0);
  // Owner and parent differ for B: its parent is the group A, its owner is the room at the root.
  EXPECT_EQ(IntCall(GetObjectOwner, {RefOfGeom(b)}), RefOfGeom(root));
  // The reference is handed back as a number without having to resolve to an object.
  EXPECT_EQ(IntCall(RefToInt, {Gone}), Gone);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SceneIfTest, FindTrackLinkObjectAnswersTheFirstEntryWhoseParentHasTheName) {
  // This is the list the method searches. Its order matters: B comes first, then the two children
  // of Guard.
  auto* tracked = static_cast<ZLIST*>(Add("TrackLinkObjects", {}, "ZLIST"));
  ZGEOM* guard = Add("Guard", {}, "ZGROUP");
  ZGEOM* first = Add("Body", {}, "ZSTDOBJ", guard);
  ZGEOM* second = Add("Head", {}, "ZSTDOBJ", guard);
  tracked->AddGeom(b);
  tracked->AddGeom(first);
  tracked->AddGeom(second);
  // The name is compared with the parent of an entry, ignoring case, so "guard" matches both Body
  // and Head and the earlier one is answered. "Gu*" finds nothing, because the star is not treated
  // as a wildcard.
  EXPECT_EQ(TextIntCall(FindTrackLinkObject, "guard"), RefOfGeom(first));
  EXPECT_EQ(TextIntCall(FindTrackLinkObject, "A"), RefOfGeom(b));
  EXPECT_EQ(TextIntCall(FindTrackLinkObject, "Gu*"), 0);
}

TEST_F(SceneIfTest, FindLocationLooksOnlyInsideAGroup) {
  NativeCall inGroup("FindLocation", FindLocation);
  EXPECT_EQ(inGroup.Text("B").Int(RefOfGeom(groupA)).On(sceneIf).IntResult(), RefOfGeom(b));
  NativeCall notGroup("FindLocation", FindLocation);
  // B is a plain object here and not a group, so the search answers 0 and logs a warning even
  // though the name asked for exists in the scene.
  EXPECT_EQ(notGroup.Text("B").Int(RefOfGeom(b)).On(sceneIf).IntResult(), 0);
  EXPECT_TRUE(Logged("WARNING: Unable to find location B"));
}

// Distances, positions and placement -------------------------------------------------------------------

TEST_F(SceneIfTest, DistancesBetweenWorldPositions) {
  // B is at world (100, 0, 50), so C differs by 30 in y and 40 in z, which gives a distance of 50.
  // Had B's local position been used, the result would be different.
  ZGEOM* c = Add("C", {100, 30, 90});
  NativeCall same("getDistanceBetweenObjects", GetDistanceBetweenObjects);
  EXPECT_EQ(same.Int(RefOfGeom(b)).Int(RefOfGeom(b)).On(sceneIf).Result().GetFloat(), 0.0f);
  NativeCall apart("getDistanceBetweenObjects", GetDistanceBetweenObjects);
  EXPECT_FLOAT_EQ(apart.Int(RefOfGeom(b)).Int(RefOfGeom(c)).On(sceneIf).Result().GetFloat(), 50.0f);
  NativeCall gone("getDistanceBetweenObjects", GetDistanceBetweenObjects);
  ScriptValue_t& answer = gone.Int(Gone).Int(RefOfGeom(b)).On(sceneIf).Result();
  // The failure answer is the integer -1, not a float, so the tag is checked before the value is
  // read.
  EXPECT_EQ(answer.GetTag(), ScriptValue_t::TagInt);
  EXPECT_EQ(answer.GetInt(), -1);
  EXPECT_TRUE(Logged("Warning bad ref in Scene.getDistanceBetweenObjects"));

  NativeCall point("GetDistanceToPoint", GetDistanceToPoint);
  // From (100, 0, 50) to (100, 0, 10) leaves 40 along z.
  point.Int(RefOfGeom(b)).Float(100).Float(0).Float(10);
  EXPECT_FLOAT_EQ(point.On(sceneIf).Result().GetFloat(), 40.0f);
}

TEST_F(SceneIfTest, PositionsAndFacingsInWorldSpace) {
  ExpectNear(VectorCall(GetObjectPos, RefOfGeom(b)), {100, 0, 50});
  NativeCall origin("GetObjectRelPos", GetObjectRelPos);
  // A zero offset must give the object's own world position.
  ExpectNear(VectorResult(origin.Int(RefOfGeom(b)).Float(0).Float(0).Float(0).On(sceneIf, 3)), {100, 0, 50});
  // Turning the group also swings B around it and turns B's axes, so the offset of 10 has to pass
  // through the whole parent chain to match LocalToWorldPoint.
  groupA->SetMat(Turned(90.0f));
  NativeCall ahead("GetObjectRelPos", GetObjectRelPos);
  ExpectNear(VectorResult(ahead.Int(RefOfGeom(b)).Float(0).Float(0).Float(10).On(sceneIf, 3)),
             b->LocalToWorldPoint({0, 0, 10}));

  // The identity's first row is the engine's forward axis.
  ExpectNear(VectorCall(GetObjectFacing, RefOfGeom(root)), {0, 0, 1});
  ZMat3 mat;
  ZVec3 pos;
  b->GetWorldMatPos(&mat, &pos);
  ExpectNear(VectorCall(GetObjectFacing, RefOfGeom(b)), mat.r[0]);
  // An object that does not resolve answers the last facing given.
  ExpectNear(VectorCall(GetObjectFacing, Gone), mat.r[0]);
  EXPECT_TRUE(Logged("Warning: ZScriptSceneInterface_t::GetObjectFacing -> unable to locate object 31420"));

  ExpectNear(VectorCall(GetObjectPos, Gone), {0, 0, 0});
  EXPECT_TRUE(Logged("Warning: ZScriptSceneInterface_t::GetObjectPos -> unable to locate object 31420"));
  NativeCall unplaced("GetObjectRelPos", GetObjectRelPos);
  // Without an object the offset itself is answered, unlike GetObjectPos, which falls back to
  // zero.
  ExpectNear(VectorResult(unplaced.Int(Gone).Float(1).Float(2).Float(3).On(sceneIf, 3)), {1, 2, 3});
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SceneIfTest, ObjectRelPosChecksItsArgumentKinds) {
  NativeCall call("GetObjectRelPos", GetObjectRelPos);
  // The first offset is an integer 0 instead of a float 0. Its value would be the same, but the
  // kind is checked, and a mismatch is one fatal call.
  call.Int(RefOfGeom(b)).Int(0).Float(0).Float(0).On(sceneIf, 3);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO! WRONG TYPE"));
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(SceneIfTest, SetPosDirFromObjectGivesTheTargetTheSourcesWorldTransform) {
  ZGEOM* source = Add("Source", {10, 20, 30}, "ZSTDOBJ", groupA);
  source->SetMat(Turned(30.0f));
  ZGEOM* target = Add("Target", {});
  // The source hangs below A and the target below the root, so copying local values would miss by
  // A's offset: the source's world position is (110, 20, 30).
  Call(SetPosDirFromObject, {RefOfGeom(target), RefOfGeom(source)});
  ZMat3 want, got;
  ZVec3 wantPos, gotPos;
  source->GetWorldMatPos(&want, &wantPos);
  target->GetWorldMatPos(&got, &gotPos);
  ExpectNear(gotPos, wantPos);
  for (int r = 0; r < 3; ++r) ExpectNear(got.r[r], want.r[r]);

  log.Clear();
  // Both references are bad, and both are reported, the target before the source.
  Call(SetPosDirFromObject, {Gone, Gone});
  EXPECT_TRUE(Logged("WARNING: Unable to locate target"));
  EXPECT_LT(log.text().find("locate target"), log.text().find("locate source"));
}

TEST_F(SceneIfTest, SetPosDirFromObjectPivotPutsThePivotOntoTheSource) {
  ZGEOM* source = Add("Source", {10, 20, 30}, "ZSTDOBJ", groupA);
  source->SetMat(Turned(30.0f));
  ZGEOM* target = Add("Target", {5, 5, 5}, "ZGROUP");
  ZGEOM* pivot = Add("Pivot", {0, 0, 40}, "ZSTDOBJ", target);
  pivot->SetMat(Turned(-45.0f));
  // The target itself moves, carrying its child along, until the pivot's world transform equals
  // the source's. The pivot has both an offset and a turn of its own, so both must be undone in
  // working out where the target goes.
  Call(SetPosDirFromObjectPivot, {RefOfGeom(target), RefOfGeom(source), RefOfGeom(pivot)});
  ZMat3 want, got;
  ZVec3 wantPos, gotPos;
  source->GetWorldMatPos(&want, &wantPos);
  pivot->GetWorldMatPos(&got, &gotPos);
  ExpectNear(gotPos, wantPos);
  for (int r = 0; r < 3; ++r) ExpectNear(got.r[r], want.r[r]);

  // With the pivot at the identity the target takes the source's world transform as its own.
  ZGEOM* plainPivot = Add("PlainPivot", {}, "ZSTDOBJ", target);
  Call(SetPosDirFromObjectPivot, {RefOfGeom(target), RefOfGeom(source), RefOfGeom(plainPivot)});
  ZMat3 local;
  ExpectNear(target->GetNode()->GetMatPos(&local), wantPos);
  for (int r = 0; r < 3; ++r) ExpectNear(local.r[r], want.r[r]);

  // Cleared so that the absence checks below look at this call's output alone. Target and source
  // still resolve; the pivot is the one reference reported, and the target stays where the
  // previous call put it.
  log.Clear();
  Call(SetPosDirFromObjectPivot, {RefOfGeom(target), RefOfGeom(source), Gone});
  EXPECT_TRUE(Logged("WARNING: Unable to locate pivot"));
  EXPECT_FALSE(Logged("locate target"));
  EXPECT_FALSE(Logged("locate source"));
  ExpectNear(target->GetNode()->GetMatPos(&local), wantPos);
}

TEST_F(SceneIfTest, LinkPositionsNeedAnInverseKinematicsCharacter) {
  ZGEOM* character = Add("Walker", {3, 4, 5}, "ZIKLNKOBJ");
  NativeCall unknownBone("GetLinkPos", GetLinkPos);
  unknownBone.Int(RefOfGeom(character)).Text("NO_SUCH_BONE").On(sceneIf, 3);
  // For a bone the character does not have, the answer is the character's own position.
  ExpectNear(VectorResult(unknownBone), {3, 4, 5});

  NativeCall plain("GetLinkPos", GetLinkPos);
  plain.Int(RefOfGeom(b)).Text("PELVIS").On(sceneIf, 3);
  EXPECT_TRUE(Logged("object ROOT\\A\\B passed to ZScriptSceneInterface_t::GetLinkPos if not a ZIKLNKOBJ"));
  // On failure all three results are integers rather than floats, so a float read through
  // VectorResult would not fit here.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(plain.Result(i).GetTag(), ScriptValue_t::TagInt);
  NativeCall gone("GetLinkPos", GetLinkPos);
  gone.Int(Gone).Text("PELVIS").On(sceneIf, 3);
  EXPECT_TRUE(Logged("Invalid ref 0x7abc passed to ZScriptSceneInterface_t::GetLinkPos"));
  EXPECT_EQ(gone.Result(2).GetInt(), 0);
  EXPECT_EQ(FatalCalls(), 0);
}

// Visibility, activity, messages and the tree ---------------------------------------------------------

TEST_F(SceneIfTest, HidingRecursivelyReachesEveryChildAndShowingOneOnlyItself) {
  // Reads the flag on the object's own node, so a hidden group does not make its children count as
  // hidden.
  auto hidden = [](ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Hidden); };
  // Deeper lies two levels below A, which tells a walk of the full subtree from one that stops at
  // the direct children.
  ZGEOM* deeper = Add("Deeper", {}, "ZSTDOBJ", Add("Inner", {}, "ZGROUP", groupA));
  // A group's recursive hide walks its subtree; the group's own node is the geom's to switch.
  Call(HideRecursive, {RefOfGeom(groupA)});
  EXPECT_TRUE(hidden(b));
  EXPECT_TRUE(hidden(deeper));
  Call(HideObject, {RefOfGeom(groupA)});
  EXPECT_TRUE(hidden(groupA));
  Call(UnhideObject, {RefOfGeom(groupA)});
  EXPECT_FALSE(hidden(groupA));
  EXPECT_TRUE(hidden(b));
  Call(UnhideRecursive, {RefOfGeom(groupA)});
  EXPECT_FALSE(hidden(b));
  EXPECT_FALSE(hidden(deeper));
  // On a plain object the recursive form switches the object itself.
  Call(HideRecursive, {RefOfGeom(b)});
  EXPECT_TRUE(hidden(b));

  Call(UnhideRecursive, {Gone});
  EXPECT_TRUE(Logged("WARNING: ZScriptSceneInterface_t::UnhideRecursive -> Unable to locate object to hide"));
}

TEST_F(SceneIfTest, ActivityFollowsTheInactiveFlag) {
  EXPECT_EQ(IntCall(GetObjectActive, {RefOfGeom(b)}), 1);
  Call(MakeObjectInactive, {RefOfGeom(b)});
  EXPECT_EQ(IntCall(GetObjectActive, {RefOfGeom(b)}), 0);
  Call(MakeObjectActive, {RefOfGeom(b)});
  EXPECT_EQ(IntCall(GetObjectActive, {RefOfGeom(b)}), 1);
  // A reference that does not resolve reads as inactive, with a warning to tell it apart from a
  // real inactive object.
  EXPECT_EQ(IntCall(GetObjectActive, {Gone}), 0);
  EXPECT_TRUE(Logged(
      "WARNING: ZScriptSceneInterface_t::GetObjectActive -> Tried to use GetObjectActive() on non-object"));
  Call(MakeObjectInactive, {Gone});
  EXPECT_TRUE(Logged(
      "WARNING: ZScriptSceneInterface_t::MakeObjectInactive -> Unable to locate object to make inactive"));
}

TEST_F(SceneIfTest, MessagesByNameReachTheTarget) {
  ZGEOM* listener = Add("Listener", {}, "SceneIfListener");
  NativeCall("SendMessageToObject", SendMessageToObject)
      .Int(RefOfGeom(listener))
      .Text("MSG_SCENEIF_KNOCK")
      .Int(-2)
      .On(sceneIf, 0);
  ASSERT_EQ(g_received.size(), 1u);
  // Registering the name again gives the same id that the interface used, so the test needs no
  // fixed message number.
  EXPECT_EQ(g_received[0].first, database->RegisterMessageName("MSG_SCENEIF_KNOCK", 0, ZSRC));
  // The integer -2 is widened as an unsigned 32-bit value, so the listener gets 0xFFFFFFFE with no
  // sign extension in a wider word.
  EXPECT_EQ(g_received[0].second, uword(0xFFFFFFFEu));
  NativeCall("SendMessageToObject", SendMessageToObject)
      .Int(Gone)
      .Text("MSG_SCENEIF_KNOCK")
      .Int(1)
      .On(sceneIf, 0);
  // Still one entry: the send to an unresolved reference delivered nothing.
  EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(SceneIfTest, ObjectsMoveBetweenGroupsAndBetweenStaticAndDynamic) {
  ZGEOM* c = Add("C", {});
  Call(AttachToGroup, {RefOfGeom(b), RefOfGeom(c)});  // not a group: nothing
  EXPECT_EQ(c->GetParent(), root);
  Call(AttachToGroup, {RefOfGeom(groupA), RefOfGeom(c)});
  EXPECT_EQ(c->GetParent(), groupA);

  Call(MakeObjectDynamic, {RefOfGeom(c)});
  EXPECT_TRUE(c->GetNode()->Has(ZBaseGeom::Dynamic));
  Call(MakeObjectStatic, {RefOfGeom(c)});
  EXPECT_FALSE(c->GetNode()->Has(ZBaseGeom::Dynamic));
  // An unresolved reference is passed over without a fatal call.
  Call(MakeObjectDynamic, {Gone});
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SceneIfTest, FindBestRoomIsRetired) {
  // With a valid object the call logs the error, counts as fatal and still answers 0. The
  // unresolved reference below answers 0 before reaching that error, so the count stays at 1.
  EXPECT_EQ(IntCall(FindBestRoom, {RefOfGeom(b)}), 0);
  EXPECT_TRUE(Logged("ERROR: ZROOM::CalcBestRoom is not supported anymore!"));
  EXPECT_EQ(FatalCalls(), 1);
  EXPECT_EQ(IntCall(FindBestRoom, {Gone}), 0);
  EXPECT_EQ(FatalCalls(), 1);
}

TEST_F(SceneIfTest, IndicesPastTheMethodsAreNoSuchMethod) {
  EXPECT_EQ(ZScriptSceneInterface_t::Methods().GetCount(), 43u);
  // With 43 methods the highest valid index is 42, so 43 is the first one past the end and checks
  // the boundary exactly.
  NativeCall("beyond", 43).On(sceneIf, 0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION NO SUCH METHOD"));
  EXPECT_EQ(FatalCalls(), 1);
}

// "Counter": adds 2 to the scene value "Steps" every frame and notes what it read before.
TestScript Counter() {
  TestScript s("Counter");
  MainState(s);
  PpoAssembler::Label loop = s.Here();
  // The arguments are pushed in call order, name first and amount second, as AddSceneInt takes
  // them.
  s.Op(PUSHS).U16(s.String("Steps")).Op(PUSHI).S32(2);
  s.Op(CALLN)
      .U16(s.String("Scene_If"))
      .U16(s.String("AddSceneInt"))
      .U16(AddSceneInt)
      .S32(CallWord(1, 2, true));
  NoteTop(s, 1);
  // Gives control back to the engine once per pass; without it the loop would not end within a
  // frame.
  s.Op(YIELD);
  s.Jmp(loop);
  return s;
}

TEST_F(SceneIfTest, AScriptCountsThroughTheSceneStore) {
  RunScript(Add("Counter"), Counter());
  // The limit of 10 frames keeps the test from hanging if the script stops making notes.
  for (int frame = 0; frame < 10 && Seen().size() < 3; ++frame) engine->Update();
  EXPECT_EQ(Seen(), (Notes{"0", "2", "4"}));
  // The notes hold the values from before each addition, so after the third note of 4 the store is
  // already at 6.
  EXPECT_EQ(TextIntCall(GetSceneInt, "Steps"), 6);
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
