// A story film in the built program, as a person watches it: the film of a scene of its own starts
// after two seconds, Escape skips it, and the next scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tests/common/programrun.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr u32 StdObjType = 0x200002;
constexpr u32 ListType = 0x800001A;

void WriteRefs(DBLKWriter& w, const std::vector<u32>& refs) {
  std::vector<u8> bytes;
  for (u32 ref : refs) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  }
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

// A film of two cuts (plain objects: no cut sequence ever answers) that goes on to "Next".
void WriteFilmScenes(const std::string& scenes) {
  SceneWriter film;
  const int cut0 = film.Add("Cut0", StdObjType);
  const int cut1 = film.Add("Cut1", StdObjType);
  const int cuts = film.Add("Cuts", ListType);
  const int companions = film.Add("Companions", ListType);
  const int control = film.Add("Film", StdObjType);
  for (int list : {cuts, companions}) {
    film[list].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefs(w, {film.GeomRef(cut0), film.GeomRef(cut1)});
      w.WriteGroup();
    });
  }
  film[control].routines.emplace_back("MovieControl", 0.0f);
  film[control].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGeomRef(film.GeomRef(cuts));
    w.WriteGeomRef(film.GeomRef(companions));
    w.WriteLong(0);
    w.WriteString("Next");
    w.WriteBool(false);
    w.WriteGroup();
  });
  film.Write(scenes, "Film");
  SceneWriter next;
  next.Add("Arrival", StdObjType);
  next.Write(scenes, "Next");
}

TEST(Film, EscapeSkipsTheFilmOnceItPlaysAndTheNextSceneLoads) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "watched");
    ProgramRun run;
    WriteFilmScenes(run.ProjectPath() + "/SCENES");
    // Escape before the film starts is nothing; once it plays, it ends the film.
    run.Option("DefaultScene Film").Option("AutoExit 4").HangGuard(600);
    const int playing = ProgramRun::FrameAt(3.0);
    run.Script("10 tap Escape\n" + (skip ? std::to_string(playing) + " tap Escape\n" : std::string()));
    EXPECT_EQ(run.Run(), 0) << run.Output();
    EXPECT_TRUE(run.OutputContains("SCENES\\Film")) << run.Output();
    EXPECT_EQ(run.OutputContains("Execute Push Scene Next"), skip) << run.Output();
    EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << "the next scene runs on";
    EXPECT_FALSE(run.OutputContains("Unable to find")) << run.Output();
    EXPECT_FALSE(run.OutputContains("runtime error")) << run.Output();
  }
}

}  // namespace
