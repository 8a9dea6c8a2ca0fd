#include "tools/samplescene/depot/sampledepotcut.h"

#include <cmath>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zshape.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zwindows/zwinobj.h"
#include "tools/samplescene/common/samplefilm.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplesquadscript.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/depot/sampledepotgate.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

constexpr double Rate = SampleLevelSound::Rate;
constexpr double TwoPi = 2.0 * M_PI;
constexpr u32 CameraTypeId = 0x400003;
constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
constexpr float ShotSeconds = float(SampleDepotCut::ShotFrames) / 25.0f;

// Where the horn sounds: at the gate across the road.
constexpr ZVec3 HornAt = {SampleDepotGate::GateX, 100, SampleDepotGate::RoadZ};
// The subtitle's place in the menus' layout (its height counted up from the bottom of 448).
constexpr ZVec3 SubtitleAt = {40, 60, 0};

std::vector<s16> Sampled(double seconds, double (*value)(double)) {
  std::vector<s16> out;
  for (int i = 0, count = int(std::lround(seconds * Rate)); i < count; ++i)
    out.push_back(s16(std::lround(std::fmax(-1.0, std::fmin(1.0, value(i / Rate))) * 32767.0)));
  return out;
}

// Two notes of a horn, a fifth apart.
double Horn(double t) {
  const double frequency = t < 0.5 ? 330.0 : 495.0;
  const double edges = std::fmin(1.0, std::fmin(t / 0.02, (1.0 - t) / 0.1));
  return 0.5 * edges * (std::sin(TwoPi * frequency * t) + 0.3 * std::sin(TwoPi * 2 * frequency * t));
}

// A voice's syllables: a low tone with overtones whose pitch wanders, five syllables a second.
double Speech(double t) {
  const double syllable = std::fmod(t * 5.0, 1.0);
  const double pitch = 140.0 + 30.0 * std::sin(TwoPi * 0.7 * t);
  const double phase = TwoPi * pitch * t;
  const double tone = (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase)) / 1.75;
  return 0.6 * tone * std::sin(M_PI * syllable);
}

// A straight spline from one point to another, its control points at the thirds.
std::vector<ZShapeKey> Line(const ZVec3& from, const ZVec3& to) {
  const ZVec3 third = (to - from) * (1.0f / 3.0f);
  return {{from, from + third, from + third * 2.0f}, {to, to, to}};
}

}  // namespace

// A camera's ride: where its spline starts and ends, and how the camera is turned on it.
struct SampleDepotCut::Ride {
  const char* name;
  ZVec3 from, to;
  ZMat3 turn;
  float delay;  // seconds after the level's start before it moves
};

namespace {

// A camera looks along its x axis; both look north, over the road. The first glides east with the
// vehicles; the second rises from behind the hero, left of him, and moves in over his shoulder (he
// stands at (150, 0, -250)) as the squad walks east across the shot ahead of it; it stops past the
// squad's places, which stay behind it.
const SampleDepotCut::Ride Rides[] = {
    {"RoadCameraContainer",
     {-1300, 220, 150},
     {-300, 220, 150},
     ZMat3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
     0},
    {"HeroCameraContainer",
     {-150, 130, -650},
     {40, 190, -380},
     ZMat3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
     ShotSeconds},
};

}  // namespace

std::vector<SampleLevelSound::Extra> SampleDepotCut::Sounds() {
  return {{HornSound, Sampled(1.0, Horn), 60, 100}, {SpeechSound, Sampled(SpeechSeconds, Speech), 10, 100}};
}

void SampleDepotCut::AddLocale(LocaleNode& depot) { depot.Leaf(SpeechKey, SpeechText); }

SampleDepotCut::SampleDepotCut(SceneWriter& scene, PrimBufferWriter& prims, int hero,
                               const SampleDepotSquad::Placed& squad, const SampleLevelSound::Given& sounds)
    : m_windows(std::make_unique<SampleWindowScene>(scene, prims, SampleSceneHud::FontTexture)),
      m_scene(scene),
      m_prims(prims),
      m_hero(hero),
      m_squad(squad),
      m_horn(sounds.extra.at(HornSound)),
      m_speech(sounds.extra.at(SpeechSound)),
      m_fadeIn(scene.AddMessage("FadeIn")),
      m_fadeOut(scene.AddMessage("FadeOut")),
      m_end(scene.AddMessage("CutSequence_End")),
      m_walkIn(scene.AddMessage(SampleSquadScript::WalkInEvent)) {
  AddWindows();
  for (const Ride& ride : Rides)
    m_shots.push_back({AddCamera(ride), m_scene.Find(std::string(ride.name) + "Spline")});
  m_hornPlace = m_scene.Add("CutHorn", GEOMTYPE_ZGROUP);
  m_scene[m_hornPlace].position = HornAt;
  m_scene[m_hornPlace].properties = SceneWriter::Block([](DBLKWriter& w) { w.WriteGroup(); });
  AddSequence();
}

SampleDepotCut::~SampleDepotCut() = default;

void SampleDepotCut::Finish() {
  for (size_t i = 0; i < m_shots.size(); ++i) {
    const Ride& ride = Rides[i];
    const u32 spline = m_scene.GeomRef(m_shots[i].spline);
    m_scene[m_shots[i].group].properties = SceneWriter::Block([spline, &ride](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGeomRef(spline);
      w.WriteFloat(ShotSeconds);
      w.WriteFloat(ride.delay);
      for (s32 v : {0, 0, 1, 0}) w.WriteLong(v);  // kept at the end, one pass forwards
      w.WriteGroup();
    });
  }
  m_windows->Finish();
}

// The window system over the level, the black that fades (it covers the screen from the start)
// and the subtitle line above it.
void SampleDepotCut::AddWindows() {
  SampleWindowScene& s = *m_windows;
  const int system = s.AddWindowSystem("CutZWindows", SampleWindowScene::Screen::OverLevel);
  // Under the subtitle, on the layer of the texts.
  m_fader = s.BlackSquare(FaderName, system, ZWINOBJ::DefaultLayer, true, SampleSceneHud::BlackTexture);
  s.AddRoutine(m_fader, "FadeToBlack", [](DBLKWriter& w) { w.WriteGroup(); });
  const int line = s.Text(SubtitleName, system, "% ", SubtitleAt);
  s.AddRoutine(line, "Subtitle", [](DBLKWriter& w) {
    w.WriteGeomRef(0);  // no shadow
    w.WriteLong(0);     // the plain layout
    w.WriteGroup();
  });
  s.AddRoutine(line, "ZSetZDefine", [](DBLKWriter& w) {
    w.WriteLong(0);
    w.WriteString("rOSD");
    w.WriteGroup();
  });
}

// The group riding the spline (its block written by Finish) with its camera, which is turned on it
// and drawn only as the sequence shows it; answers the group.
int SampleDepotCut::AddCamera(const Ride& ride) {
  const int spline = m_scene.Add(std::string(ride.name) + "Spline", GEOMTYPE_ZSHAPE);
  m_scene[spline].primitive = m_prims.Shape(Line(ride.from, ride.to));
  m_scene[spline].nodeFlags = ZBaseGeom::Hidden;
  m_scene[spline].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGroup();
  });
  const int group = m_scene.Add(ride.name, GEOMTYPE_ZGROUP);
  m_scene[group].position = ride.from;
  m_scene[group].nodeFlags = MovingNodeFlags;
  m_scene[group].routines = {{"FollowShape", 0.0f}};
  const int camera = m_scene.Add("CutCamera", CameraTypeId, group);
  m_scene[camera].matrix = ride.turn;
  const SampleRooms::CameraSky dusk = {
      {SampleDepotNames::Sky[0], SampleDepotNames::Sky[1], SampleDepotNames::Sky[2]},
      SampleDepotNames::FogBegin,
      SampleDepotNames::FogFull};
  m_scene[camera].properties = SceneWriter::Block(
      [dusk](DBLKWriter& w) { SampleRooms::WriteCameraSection(w, SampleSceneNames::CameraNear, dusk, 0); });
  return group;
}

// The list, its two shots and its events; the end of the sequence (played out or skipped) clears
// the screen at once.
void SampleDepotCut::AddSequence() {
  for (int i = 0; i < 2; ++i) {
    const float start = float(i * ShotFrames), end = start + float(ShotFrames);
    m_members[i] = SampleFilm::List(*m_windows, i == 0 ? "RoadShot" : "HeroShot", {&m_shots[size_t(i)].group},
                                    [start, end](DBLKWriter& w) {
                                      w.WriteFloat(start);
                                      w.WriteFloat(end);
                                      w.WriteBool(true);  // give the camera back
                                      w.WriteGroup();
                                    });
    m_scene[m_members[i]].routines = {{"CutSequence", 0.0f}};
  }
  const int list = SampleFilm::List(*m_windows, ListName, {&m_members[0], &m_members[1]},
                                    [this](DBLKWriter& w) { WriteEvents(w); });
  m_scene[list].routines = {{"CutSequenceList", 0.0f},    {"CutSequenceCommand", 0.0f},
                            {"CutSequenceCommand", 0.0f}, {"CutSequenceCommand", 0.0f},
                            {"CutSequenceSound", 0.0f},   {"CutSequenceCharacterSound", 0.0f},
                            {"RelayMessage", 0.0f},       {"CutSequenceCommand", 0.0f},
                            {"CutSequenceCommand", 0.0f}, {"RelayMessageList", 0.0f}};
}

namespace {

void WriteCommand(DBLKWriter& w, s32 frame, u32 message, u32 target, s32 data) {
  w.WriteLong(frame);
  w.WriteMsg(message);
  w.WriteGeomRef(target);
  w.WriteLong(data);
  w.WriteString("");
  w.WriteGroup();
}

}  // namespace

void SampleDepotCut::WriteEvents(DBLKWriter& w) {
  // Objects in place, the main camera's view, skippable, no copies, started by itself.
  for (bool flag : {false, true, false, false, true}) w.WriteBool(flag);
  w.WriteGeomRef(0);
  w.WriteGroup();
  const u32 fader = m_windows->Ref(m_fader);
  WriteCommand(w, 0, m_fadeOut, fader, 0);
  WriteCommand(w, FadeInFrame, m_fadeIn, fader, FadeInMilliseconds);
  WriteCommand(w, FadeOutFrame, m_fadeOut, fader, FadeOutMilliseconds);
  // The horn at its place.
  w.WriteLong(HornFrame);
  w.WriteSndRef(m_horn);
  w.WriteSndRef(0);
  w.WriteGeomRef(m_scene.GeomRef(m_hornPlace));
  w.WriteString("");
  w.WriteGroup();
  // The hero's line: a time code (hours, minutes, seconds, frames), said at his head at full volume,
  // with its subtitle, stopped when the sequence is skipped.
  w.WriteGeomRef(m_scene.GeomRef(m_hero));
  w.WriteSndRef(m_speech);
  for (s32 v : {0, 0, SpeechFrame / 25, SpeechFrame % 25}) w.WriteLong(v);
  w.WriteLong(0);  // his head sound
  w.WriteFloat(10.0f);
  w.WriteFloat(100.0f);
  w.WriteBool(true);  // subtitle
  w.WriteBool(true);  // cleared when the speech ends
  w.WriteGroup();
  // The sequence's end, played out or skipped, clears the black at once.
  w.WriteMsg(m_end);
  w.WriteMsg(m_fadeIn);
  w.WriteGeomRef(fader);
  w.WriteGroup();
  // The squad's part starts: each member sets off for its place. The sequence's end reaches them too,
  // which puts them there.
  const std::vector<u32> squad = {m_scene.GeomRef(m_squad.members[0]), m_scene.GeomRef(m_squad.members[1])};
  for (u32 member : squad) WriteCommand(w, WalkInFrame, m_walkIn, member, 0);
  w.WriteMsg(m_end);
  w.WriteMsg(m_end);
  WeaponWriter::WriteRefTab(w, squad);
  w.WriteGroup();
}
