// The depot's opening cut sequence, which starts by itself as the level starts. The screen opens on
// black and fades in on a camera gliding along the road (the first shot), while a horn sounds at the
// gate, and the hero's squad of two sets off from the west behind him (SampleDepotSquad); then a
// second camera moves in over the hero's shoulder as he says his line, its subtitle taken from the
// locale file, while the squad walks across the shot to its places behind him; the screen fades to
// black and the game camera comes back with the player's control, the squad at its places. Escape,
// pressed and released, skips it: the screen clears at once, the squad stands at its places and play
// goes on.
//
// Each camera rides a group that follows a spline of its own; a shot is a member of the sequence
// whose one object is that group (a "CameraContainer": the sequence shows its camera). The horn, the
// speech, the fades and the squad's walk in are timed events of the sequence; its end puts the squad
// in place. The subtitle line and the black that fades are window objects of a window system of
// their own, drawn over the level; the line publishes itself as the display the sequence writes
// subtitles to ("rOSD").
#pragma once

#include <memory>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/depot/sampledepotsquad.h"

class DBLKWriter;
class LocaleNode;
class PrimBufferWriter;
class SampleWindowScene;
class SceneWriter;

class SampleDepotCut {
 public:
  // Objects the tests look for.
  static constexpr const char* ListName = "DepotArrival";
  static constexpr const char* SubtitleName = "CutSubtitle";
  static constexpr const char* FaderName = "CutFader";
  // The sequence's frames (25 a second): two shots of ShotFrames each, the horn's frame, the frame
  // the hero speaks at, and the fades (the first ends FadeInMilliseconds after its frame, the last
  // ends before the sequence does).
  static constexpr int ShotFrames = 100;
  static constexpr int Frames = 2 * ShotFrames;
  static constexpr int HornFrame = 40;
  static constexpr int SpeechFrame = ShotFrames + 10;
  static constexpr int FadeInFrame = 2, FadeOutFrame = Frames - 15;
  // The frame the squad sets off at: walking, it is at its places before the sequence ends.
  static constexpr int WalkInFrame = 10;
  static constexpr s32 FadeInMilliseconds = 1000, FadeOutMilliseconds = 500;
  // The sounds, by their names in the bank. The speech's subtitle is found in the locale file by the
  // name's part from its second '/' on, without the extension: the depot's section, then SpeechKey.
  static constexpr const char* HornSound = "Depot_Horn";
  static constexpr const char* SpeechSound = "Speech/En/SampleDepot/Arrival.wav";
  static constexpr const char* SpeechKey = "Arrival";
  static constexpr const char* SpeechText = "The gate is shut. We go in on foot.";
  static constexpr double SpeechSeconds = 2.5;

  // The two sounds, for the bank (SampleLevelSound::Describe's extra).
  static std::vector<SampleLevelSound::Extra> Sounds();
  // The subtitle's text, into the depot's section of the locale file.
  static void AddLocale(LocaleNode& depot);

  // Adds the sequence, its cameras and splines, the horn's place and the window objects, all at the
  // scene's root, with the splines and pictures in the primitives; the hero speaks the line, the
  // squad walks in to its places, and the sounds are those Describe gave.
  SampleDepotCut(SceneWriter& scene, PrimBufferWriter& prims, int hero, const SampleDepotSquad::Placed& squad,
                 const SampleLevelSound::Given& sounds);
  ~SampleDepotCut();
  // Writes the blocks, which name objects by GeomRef: call it once every object is in place.
  void Finish();

  // A camera's ride along its spline (the .cpp holds the two).
  struct Ride;

 private:
  void AddWindows();
  int AddCamera(const Ride& ride);
  void AddSequence();
  void WriteEvents(DBLKWriter& w);

  std::unique_ptr<SampleWindowScene> m_windows;
  SceneWriter& m_scene;
  PrimBufferWriter& m_prims;
  int m_hero;
  SampleDepotSquad::Placed m_squad;  // the members; their places are their scripts' own
  u32 m_horn, m_speech, m_fadeIn, m_fadeOut, m_end, m_walkIn;
  int m_fader = -1, m_hornPlace = -1;
  // Each shot's ride: the group on the spline, and the spline.
  struct Shot {
    int group, spline;
  };
  std::vector<Shot> m_shots;
  int m_members[2] = {-1, -1};
};
