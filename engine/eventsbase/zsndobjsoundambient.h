// An ambient sound tied to rooms: it fades in while any player stands in one of its rooms (or, with
// no such rooms, outside its excluded rooms and outside the scene's default room) and fades out and
// stops otherwise. While it fades it writes the source's volume itself, scaling what the spline, box
// or random-volume sibling computes, whose own writing it switches off meanwhile; those siblings run
// only while the sound is audible. Players and siblings are looked up at every use.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
class ZROOM;
struct ZSoundObject;

class ZSNDOBJ_SoundAmbient : public ZRoutineBase {
 public:
  // Fades shorter than this are taken as this.
  static constexpr float MinFade = 0.0001f;

  ZSNDOBJ_SoundAmbient();
  ~ZSNDOBJ_SoundAmbient() override;

  // IncludeRooms, ExcludeRooms, FadeIn, FadeOut; the state starts afresh.
  void ReadProperties(DBREAD* reader) override;
  void OnInit() override;
  void OnFrameUpdate() override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // False for the default room; else whether it is included, or with no included rooms, whether it
  // is not excluded.
  bool IsRoomAudible(ZGEOM* room);
  // The room of the parent of player 0 to 3's object; the default room when there is none.
  ZGEOM* GetPlayerRoom(int player);
  // Switches the frame updates of the spline, box and random-volume siblings.
  void SetSiblingsActive(bool on);
  // Whether a fade is under way (the toggle starts nothing meanwhile).
  bool IsFading() const { return m_fading; }

  float GetGain() const { return m_gain; }
  bool IsFinished() const { return m_finished; }
  bool IsSoundOn() const { return m_soundOn; }
  bool IsAudible() const { return m_audible; }

 private:
  // Whether a player counted stands where the sound is audible.
  bool AnyPlayerHears();
  // Moves the gain; false when the routine went with its source.
  bool Fade(ZSoundObject* record, bool audible);
  // Writes the volume of the gain while fading.
  void ApplyGain(ZSoundObject* record);
  // Switches the volume writing of the three siblings.
  void SetSiblingsWriting(bool on);

  std::unique_ptr<REFTAB> m_include;
  std::unique_ptr<REFTAB> m_exclude;
  float m_fadeIn = MinFade;
  float m_fadeOut = MinFade;
  float m_lastUpdate = -0.7f;
  float m_lastApplied = 1.0f;
  float m_gain = 0.0f;
  bool m_soundOn = true;
  bool m_finished = false;
  bool m_audible = true;
  bool m_forceApply = true;
  bool m_fading = false;
};
