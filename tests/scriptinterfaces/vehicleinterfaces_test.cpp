// The vehicle interfaces through the game's project module: declared at module place 1, made for a
// compiled script's global by type name, and saved and loaded with the script that holds them.
#include "LWInterfaces/zprojectif.h"
#include "engine/Skein_Shared/opaqueobjectserialbuffer.h"
#include "engine/shared/vehicles/zcar.h"
#include "engine/shared/vehicles/zpmvif.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

// In a Car_If, the vehicle interface's SetScriptValue.
constexpr u16 CarSetScriptValue = 10 + 2;
// In a PMV_if, the car interface's SetSkidPitch.
constexpr u16 PmvSetSkidPitch = 3 + 8;

// The base fixture is built before `project` and destroyed after it, so Init and Shutdown both run
// while the engine still exists. The test that calls Shutdown itself gets a second call from this
// destructor, so Shutdown has to accept being repeated.
class VehicleInterfacesTest : public InterfaceTest {
 protected:
  VehicleInterfacesTest() { project.Init(); }
  ~VehicleInterfacesTest() override { project.Shutdown(); }
  LWScriptFactory* factory() { return project.GetFactory(); }

  ZProjectIf project;
};

TEST_F(VehicleInterfacesTest, TheProjectModuleHoldsPlaceOneUntilItStops) {
  EXPECT_EQ(engine->GetModule(ZProjectIf::ModulePlace), &project);
  for (const char* name : {"Vehicle_If", "Car_If", "Heli_If", "PMV_If", "Tank_If", "MoveOnSpline_if"})
    EXPECT_NE(factory()->FindType(name), nullptr) << name;
  project.Shutdown();
  EXPECT_EQ(engine->GetModule(ZProjectIf::ModulePlace), nullptr);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(VehicleInterfacesTest, AScriptsCarInterfaceDrivesItsCar) {
  auto* car = static_cast<ZCar*>(Add("Car01", {}, "ZCar"));
  TestScript s("Driver");
  u32 global = s.DataWord();
  s.ReferenceGlobal(global, "Car_If");
  Label main = StartState(s, "Main");
  s.Op(PUSHI).S32(42);
  // The method is chosen by index, 10 + 2 = 12; the name operand is only the text "CarMethod". The
  // 42 pushed before the call is its one argument.
  s.Op(CALLNV).U16(u16(global)).U16(s.String("CarMethod")).U16(CarSetScriptValue).S32(CallWord(0, 1));
  s.Op(YIELD);
  (void)main;
  RunScript(car, s);
  engine->Update();
  engine->Update();
  EXPECT_EQ(car->GetScriptValue(), 42);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(VehicleInterfacesTest, ASavedArmouredCarInterfaceIsSevenIntegersAndComesBackBound) {
  ZGEOM* pmv = Add("Pmv01", {}, "ZPmv");
  OpaqueType_t* object = factory()->Create("Pmv_If", reinterpret_cast<uword>(pmv));
  ASSERT_NE(object, nullptr);
  OpaqueObjectSerialBuffer_t out;
  object->PrepareSave(&out);
  SerialInfo_t stream;
  stream.Allocate(64);
  object->Save(&stream, &out);
  // Seven words of four bytes make 28, well within the 64 allocated: word 0 is an index into the
  // type names gathered in `out`, word 1 the reference count, words 2 to 6 the vehicle's reference
  // once per class level.
  ASSERT_EQ(stream.GetUsedSize(), 7 * 4);
  stream.Seek(0);
  u32 words[7] = {};
  for (u32& word : words) stream.ReadUInt(word);
  EXPECT_STREQ(out.GetTypeNameAt(s32(words[0])), "PMV_if");
  EXPECT_EQ(words[1], 1u) << "the reference count";
  for (int i = 2; i < 7; ++i) EXPECT_EQ(words[i], Ref(pmv)) << "level " << i;

  // The type name as the game declares it finds the same class.
  stream.Seek(4);
  // Reading resumes at byte 4, past the type name index, because CreateFromStream is given the
  // type by name. `in` can therefore stay empty.
  OpaqueObjectSerialBuffer_t in;
  OpaqueType_t* loaded = factory()->CreateFromStream("Pmv_If", &stream, &in);
  ASSERT_NE(loaded, nullptr);
  auto* again = static_cast<ZPmvIf*>(loaded);
  EXPECT_STREQ(again->GetTypeName(), "PMV_if");
  EXPECT_EQ(again->GetBoundGeom(), pmv);
  EXPECT_EQ(again->GetVehicleRef(), Ref(pmv));
  NativeCall pitch("SetSkidPitch", PmvSetSkidPitch);
  // Index 3 + 8 = 11 reaches a method of the car level through the loaded PMV interface, so the
  // pitch of 30 arrives only if that level was bound again too.
  pitch.Int(30).On(again, 0);
  EXPECT_EQ(static_cast<ZCar*>(pmv)->GetSkidPitch(), 30u);
  factory()->ReleaseObject(object);
  factory()->ReleaseObject(loaded);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(VehicleInterfacesTest, ALoadWhoseReferencesNameAnotherClassReachesNoVehicle) {
  ZGEOM* crate = Add("Crate");
  SerialInfo_t stream;
  stream.Allocate(64);
  // The same layout as a saved interface without its type name index: a reference count of 1, then
  // five references. They name a crate, which exists but is no vehicle.
  for (u32 word : {1u, Ref(crate), Ref(crate), Ref(crate), Ref(crate), Ref(crate)}) stream.WriteUInt(word);
  stream.Seek(0);
  OpaqueObjectSerialBuffer_t in;
  OpaqueType_t* loaded = factory()->CreateFromStream("PMV_If", &stream, &in);
  // The load itself succeeds. It is the later calls that find no vehicle: the setter does nothing
  // fatal and PlayStartSound, index 5, answers 0.
  ASSERT_NE(loaded, nullptr);
  NativeCall pitch("SetSkidPitch", PmvSetSkidPitch);
  pitch.Int(30).On(loaded, 0);
  NativeCall start("PlayStartSound", 3 + 2);
  EXPECT_EQ(start.On(loaded).IntResult(), 0);
  factory()->ReleaseObject(loaded);
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
