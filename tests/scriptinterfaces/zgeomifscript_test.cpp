// Geom_If as compiled scripts use it: a script reaches its own geom through "<ThisGeomRef>", moves
// the interface to another geom and keeps calling it after that geom is gone.
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;

constexpr u16 SetContextIndex = 0;
constexpr u16 GetWorldPosIndex = 2;

class GeomScriptTest : public InterfaceTest {
 protected:
  // "Watcher": notes its own world position, binds its interface to the target, then notes the
  // target's position every frame.
  TestScript Watcher(u32 targetRef) {
    TestScript s("Watcher");
    u32 geom = GeomGlobal(s);
    Label main = StartState(s, "Main");
    CallGeom(s, geom, GetWorldPosIndex, 0, 3);
    NoteTop(s, 3);
    s.Op(PUSHI).S32(s32(targetRef));
    CallGeom(s, geom, SetContextIndex, 1, 0);
    Label loop = s.Here();
    s.Op(YIELD);
    CallGeom(s, geom, GetWorldPosIndex, 0, 3);
    NoteTop(s, 3);
    s.Jmp(loop);
    (void)main;
    return s;
  }
  static Notes Position(float x, float y, float z) { return {FloatNote(z), FloatNote(y), FloatNote(x)}; }
};

TEST_F(GeomScriptTest, AScriptReachesItsGeomThroughThisGeomRefAndAGoneGeomAnswersTheDefault) {
  ZGEOM* group = Add("Yard", {100.0f, 0.0f, 0.0f}, "ZGROUP");
  ZGEOM* watcher = Add("Watcher01", {1.0f, 2.0f, 3.0f}, "ZSTDOBJ", group);
  ZGEOM* crate = Add("Crate", {-4.0f, 5.0f, 6.5f});
  RunScript(watcher, Watcher(Ref(crate)));
  // The first frame runs the script's constructor, which starts "Main".
  engine->Update();
  EXPECT_TRUE(Seen().empty());

  engine->Update();
  EXPECT_EQ(Seen(), Position(101.0f, 2.0f, 3.0f));
  engine->Update();
  Notes expected = Position(101.0f, 2.0f, 3.0f);
  for (const std::string& note : Position(-4.0f, 5.0f, 6.5f)) expected.push_back(note);
  EXPECT_EQ(Seen(), expected);

  // The crate goes; the interface still names it and now answers the default position.
  crate->GetNode()->Delete();
  engine->Update();
  for (const std::string& note : Position(0.0f, 0.0f, 0.0f)) expected.push_back(note);
  EXPECT_EQ(Seen(), expected);
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
