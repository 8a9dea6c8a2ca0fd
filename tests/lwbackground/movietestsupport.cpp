/*
 * Builds and drives scenes in which a film plays against recorder objects. A test stages the
 * objects with StageFilm, writes and loads them with LoadScene, then moves time on with Tick or
 * ReleaseEscape. Key changes go in through a virtual keyboard and reach the scene by way of the
 * input actions. What the objects receive is gathered in one list that HeardBy and Hears search,
 * while the render window keeps its own notes of device calls.
 */
#include "tests/lwbackground/movietestsupport.h"

#include <algorithm>
#include <cstdio>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputfeed.h"

void DeviceNotes::SetViewport(float x, float y, float width, float height) {
  char line[96];
  std::snprintf(line, sizeof line, "viewport %g %g %g %g", x, y, width, height);
  notes.push_back(line);
}

void DeviceNotes::Clear(u32 flags, u32 colour) {
  notes.push_back("clear " + std::to_string(flags) + " " + std::to_string(colour));
}

void DeviceNotes::Present() { notes.push_back("present"); }

StagedRoutine Film(const FilmProps& props) {
  // The writer runs after this function has returned, so it holds its own copy of the properties.
  // The write order is the record's layout.
  return {"MovieControl", [props](DBLKWriter& w, CutStage& stage) {
            w.WriteGeomRef(stage.Ref(props.cuts));
            w.WriteGeomRef(stage.Ref(props.companions));
            w.WriteLong(7);
            w.WriteString(props.nextScene.c_str());
            w.WriteBool(true);
            w.WriteGeomRef(0);
            w.WriteGeomRef(stage.Ref(props.dialog));
            w.WriteGroup();
          }};
}

StagedRoutine SingleCut(const std::string& nextScene, const std::string& keepRunning) {
  return {"RunCutsequence", [=](DBLKWriter& w, CutStage& stage) {
            w.WriteString(nextScene.c_str());
            w.WriteBool(false);
            // An empty name writes no reference at all, so the group ends right after the bool.
            if (!keepRunning.empty()) w.WriteGeomRef(stage.Ref(keepRunning));
            w.WriteGroup();
          }};
}

MovieTest::MovieTest() {
  // The base class has already made a window, which is replaced here. device is a second pointer
  // to the new one, so it must not be deleted separately.
  delete window;
  window = device = new DeviceNotes();
  PlatformDInputUseSystemDevices(false);
  PlatformDInputForceForeground(1);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false),
                                 "Board", 0, 0);
  input = new ZSysInputWintel();
  input->AcquireAll();
}

MovieTest::~MovieTest() {
  // The input object goes first, while the virtual keyboard it acquired still exists.
  delete input;
  PlatformDInputRemoveAllVirtualDevices();
  PlatformDInputForceForeground(-1);
  PlatformDInputUseSystemDevices(true);
}

// Cut and companion of the same number get the same list position: two cuts give Cut0, Cut1 beside
// Comp0, Comp1.
void MovieTest::StageFilm(CutStage& stage, int cuts, const FilmProps& props) {
  std::vector<std::string> cutNames, companions;
  for (int i = 0; i < cuts; ++i) {
    cutNames.push_back("Cut" + std::to_string(i));
    companions.push_back("Comp" + std::to_string(i));
    stage.Object(cutNames.back());
    stage.Object(companions.back());
  }
  stage.List("Cuts", cutNames, {});
  stage.List("Companions", companions, {});
  for (const char* name : {"Stream1", "Stream2", "Dialog", "Film"}) stage.Object(name);
  stage.Routines("Film", {Film(props)});
}

void MovieTest::LoadScene(const SceneWriter& scene, const std::string& name) {
  system->SetEngineTime(0);
  WriteScene(scene, name);
  LoadInOneFrame(name.c_str());
  system->ClearBusyFlag();
  // A failed assertion leaves this function but not the calling test.
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  CCom* values = database->GetSceneCom();
  if (ZGEOM* stream = Find("Stream1"))
    values->SetLongTyped("IntroStream01", s32(Ref(stream)), COMTYPE_GEOMREF);
  if (ZGEOM* stream = Find("Stream2"))
    values->SetLongTyped("IntroStream02", s32(Ref(stream)), COMTYPE_GEOMREF);
  // Drops what was recorded during loading, so later queries start from the loaded scene.
  TakeCalls();
  heard.clear();
}

void MovieTest::WriteEmptyScene(const std::string& name) {
  SceneWriter scene;
  scene.Add("Nothing", TestTypeStdObj);
  WriteScene(scene, name);
}

void MovieTest::Tick(ZTime time) {
  system->SetEngineTime(time);
  // Input is read before the scene's frame, so a key fed before Tick counts in that frame.
  SysInput->Update();
  if (ZInputActions* actions = system->GetInputActions()) actions->Update();
  database->Frame(1);
  system->ClearBusyFlag();
  system->EndFrameInput();
}

// Uses two frames: after ReleaseEscape(100) the clock stands at 101.
void MovieTest::ReleaseEscape(ZTime time) {
  PlatformDInputFeedKey(EscapeKey, true);
  Tick(time);
  PlatformDInputFeedKey(EscapeKey, false);
  Tick(time + 1);
}

std::vector<std::string> MovieTest::HeardBy(const std::string& name) {
  // Taken calls are kept for all objects, so asking about one does not lose another's.
  for (std::string& call : TakeCalls()) heard.push_back(std::move(call));
  std::vector<std::string> lines;
  for (const std::string& line : heard) {
    // The colon belongs to the prefix, so Cut1 does not match lines of Cut10.
    if (line.rfind(name + ":", 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool MovieTest::Hears(const std::string& name, const char* message, uword data) {
  const std::vector<std::string> lines = HeardBy(name);
  return std::find(lines.begin(), lines.end(), Heard(name.c_str(), message, data)) != lines.end();
}
