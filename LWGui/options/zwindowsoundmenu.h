// The sound options window: three sliders set the effects, music and speech volumes (0-100). A
// change takes effect at once in the configuration (which hands it to the sound module's volume
// groups) and in the volume mirrors of the global values ("SfxV", "MusicV", "SpeechV", which the
// player profile saves); accepting saves the configuration files unless a game controller is in
// use; backing out restores the volumes kept at the open.
//
// At the scene's start the window takes the mirrors into the configuration when they are valid
// ("SoundReadFromMem"), keeps every volume within 0-100 (a volume outside becomes its default) and
// writes the volumes back to the mirrors.
//
// The sliders are the children "Effects", "Music" and "Speech" of the overlay's group "Sliders".
#pragma once

#include "LWGui/cbasewindow.h"

class ZSlider;

class ZWINDOW_SoundMenu : public CBaseWindow {
 public:
  enum : int { VOLUME_EFFECTS = 0, VOLUME_MUSIC = 1, VOLUME_SPEECH = 2, VolumeCount = 3 };
  static constexpr int DefaultMusic = 75;
  static constexpr int DefaultSpeech = 80;
  static constexpr int DefaultEffects = 100;
  static constexpr float ListenPriority = 10.0f;

  void OnInit() override;
  // The mirrors and the configuration made to agree.
  void OnStart() override;
  void Activate() override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  bool OnValueChanged(u32 sliderRef, u32 value) override;
  // The focused control's prompt; of the settings prompt only the part from its third "$".
  void SetHelpPrompt(zstring* text) override;
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
  void OnSelect() override;
  void OnBack() override;
  void OnOpened() override;

  // Shows the value on the slider and sets the volume and its mirror (index 0 effects, 1 music,
  // 2 speech; another index does nothing).
  void SetVolume(int index, int value);
  // The mirrors into the configuration (when valid), every volume within range, then back.
  void SyncVolumes();
  ZSlider* GetSlider(int index) const;
  int GetKeptVolume(int index) const { return index >= 0 && index < VolumeCount ? m_kept[index] : 0; }

 private:
  void Setup();
  // Each slider at the configuration's volume.
  void PlaceSliders();
  // The configuration's volume of the index; 0 without a configuration.
  static int ConfiguredVolume(int index);

  u32 m_sliderRefs[VolumeCount] = {};
  int m_kept[VolumeCount] = {};
};
