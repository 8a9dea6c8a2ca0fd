/*
 * Keeps three volumes in step across three places: the user configuration, the mirrors in the
 * global values and the sliders. SyncVolumes settles the values at the start, with valid mirrors
 * taking precedence over the configuration. After that SetVolume is the one path for changes, used
 * both by slider events and by OnBack. PlaceSliders only reads the configuration, so it has to
 * come after any change to the volumes. OnOpened records the volumes that OnBack restores.
 */
#include "LWGui/zwindowsoundmenu.h"

#include <cstring>

#include "LWGui/optionwindows.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zslider.h"
#include "engine/zwindows/zwindows.h"

namespace {

// These three tables run in the order of the VOLUME_ indices. A further volume needs an entry in
// each of them and a case in both switches, SetConfiguredVolume and ConfiguredVolume.
constexpr const char* SliderNames[ZWINDOW_SoundMenu::VolumeCount] = {"Effects", "Music", "Speech"};
constexpr const char* MirrorNames[ZWINDOW_SoundMenu::VolumeCount] = {"SfxV", "MusicV", "SpeechV"};
constexpr int Defaults[ZWINDOW_SoundMenu::VolumeCount] = {
    ZWINDOW_SoundMenu::DefaultEffects, ZWINDOW_SoundMenu::DefaultMusic, ZWINDOW_SoundMenu::DefaultSpeech};
constexpr const char* MirrorsValid = "SoundReadFromMem";

CSharedCom* GlobalValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetGlobalCom() : nullptr;
}

// The result is 0 when there are no global values, which SyncVolumes reads as mirrors that are not
// valid.
s32 GlobalLong(const char* name) {
  s32 value = 0;
  if (CSharedCom* values = GlobalValues()) values->GetInteger(name, &value);
  return value;
}

void SetGlobalLong(const char* name, s32 value) {
  if (CSharedCom* values = GlobalValues()) values->SetLongTyped(name, value, COMTYPE_LONG);
}

// A volume out of range is replaced, not clamped: a music volume of 120 becomes its default 75,
// not 100. Both 0 and 100 are accepted.
int WithinRange(int volume, int fallback) { return volume < 0 || volume > 100 ? fallback : volume; }

void SetConfiguredVolume(int index, int value) {
  CConfiguration* configuration = UserConfiguration();
  if (!configuration) return;
  switch (index) {
    case ZWINDOW_SoundMenu::VOLUME_EFFECTS:
      return configuration->SetSoundEffectsVolume(value);
    case ZWINDOW_SoundMenu::VOLUME_MUSIC:
      return configuration->SetMusicVolume(value);
    case ZWINDOW_SoundMenu::VOLUME_SPEECH:
      return configuration->SetSpeechVolume(value);
    default:
      return;
  }
}

// Of a text "a$b$c$d", the part from the third "$" on ("$d"); the whole text with fewer.
const char* FromThirdDollar(const char* text) {
  const char* at = text;
  for (int i = 0; i < 3; ++i) {
    // The first search includes the first character, and later ones start just past the previous
    // hit. "$a$b$c" therefore yields "$c".
    at = strchr(i ? at + 1 : at, '$');
    if (!at) return text;
  }
  return at;
}

}  // namespace

int ZWINDOW_SoundMenu::ConfiguredVolume(int index) {
  CConfiguration* configuration = UserConfiguration();
  if (!configuration) return 0;
  switch (index) {
    case VOLUME_EFFECTS:
      return configuration->GetSoundEffectsVolume();
    case VOLUME_MUSIC:
      return configuration->GetMusicVolume();
    case VOLUME_SPEECH:
      return configuration->GetSpeechVolume();
    default:
      return 0;
  }
}

ZSlider* ZWINDOW_SoundMenu::GetSlider(int index) const {
  return index >= 0 && index < VolumeCount ? AsSlider(ZGEOM::GeomOf(m_sliderRefs[index])) : nullptr;
}

// Set-up ----------------------------------------------------------------------------------------------

void ZWINDOW_SoundMenu::OnInit() {
  CBaseWindow::OnInit();
  Setup();
}

void ZWINDOW_SoundMenu::OnStart() { SyncVolumes(); }

void ZWINDOW_SoundMenu::Activate() {
  CBaseWindow::Activate();
  Setup();
}

void ZWINDOW_SoundMenu::Setup() {
  ShowBackground("Options");
  SetHelpGroup("HelpGroup11");
  ZGEOM* overlay = GetOverlay();
  const u32 window = ZGEOM::RefOf(GetWindow());
  for (int i = 0; i < VolumeCount; ++i) {
    ZSlider* slider = AsSlider(FindGroupChild(overlay, "Sliders", SliderNames[i]));
    m_sliderRefs[i] = ZGEOM::RefOf(slider);
    if (slider) slider->SetOwnerRef(window);
  }
  // Comes after the loop because PlaceSliders reaches the sliders through the references stored
  // there.
  PlaceSliders();
}

void ZWINDOW_SoundMenu::PlaceSliders() {
  for (int i = 0; i < VolumeCount; ++i) {
    if (ZSlider* slider = GetSlider(i)) slider->SetValue(ConfiguredVolume(i), false);
  }
}

void ZWINDOW_SoundMenu::SyncVolumes() {
  // 0 is a legal volume, so mirrors that were never filled in could pass for silence; this flag
  // tells the two cases apart.
  if (GlobalLong(MirrorsValid) != 0) {
    for (int i = 0; i < VolumeCount; ++i)
      SetConfiguredVolume(i, WithinRange(GlobalLong(MirrorNames[i]), Defaults[i]));
  }
  // Covers volumes that came from the configuration itself, which are unchecked when the mirrors
  // were not valid.
  for (int i = 0; i < VolumeCount; ++i) SetConfiguredVolume(i, WithinRange(ConfiguredVolume(i), Defaults[i]));
  // Without a configuration every volume reads as 0; going on would write silence to the mirrors
  // and mark them valid.
  if (!UserConfiguration()) return;
  for (int i = 0; i < VolumeCount; ++i) SetGlobalLong(MirrorNames[i], ConfiguredVolume(i));
  SetGlobalLong(MirrorsValid, 1);
  // The sliders were placed at the initialise event, before the volumes could change here.
  PlaceSliders();
}

// Open and close --------------------------------------------------------------------------------------

bool ZWINDOW_SoundMenu::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  if (ZWINDOWS* system = GetWindowSystem())
    system->AddListener(WINEVENT_VALUECHANGED, 0, GetWindow(), ListenPriority, false);
  return false;
}

bool ZWINDOW_SoundMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_VALUECHANGED, 0, GetWindow());
  return false;
}

bool ZWINDOW_SoundMenu::OnValueChanged(u32 sliderRef, u32 value) {
  for (int i = 0; i < VolumeCount; ++i) {
    // A stored reference of 0 is skipped, so a slider that was not found cannot match an event
    // that carries 0.
    if (m_sliderRefs[i] && sliderRef == m_sliderRefs[i]) SetVolume(i, s32(value));
  }
  return false;
}

// Leaves the slider's knob alone: during a drag it already stands at the value, and OnBack moves
// it afterwards with PlaceSliders.
void ZWINDOW_SoundMenu::SetVolume(int index, int value) {
  if (index < 0 || index >= VolumeCount) return;
  ShowSliderNumber(GetSlider(index), value);
  SetConfiguredVolume(index, value);
  SetGlobalLong(MirrorNames[index], value);
}

// Keys and help ---------------------------------------------------------------------------------------

void ZWINDOW_SoundMenu::SetHelpPrompt(zstring* text) {
  ZWINDOWS* system = GetWindowSystem();
  ZCONTROL* focus = AsControl(system ? system->GetFocus() : nullptr);
  if (!focus) return;
  static constexpr const char* Keys[] = {"ControlPromptSelect", "ControlPromptToggle",
                                         "ControlPromptChangeSettings"};
  const s32 kind = focus->GetPromptType();
  // Prompt types 1 to 3 select Keys[0] to Keys[2]; for another type the help text stays as it was.
  if (kind < 1 || kind > 3) return;
  const char* prompt = LocalizedText("Menu/HelpText", Keys[kind - 1]);
  *text += " ";
  *text += kind == 3 ? FromThirdDollar(prompt) : prompt;
}

void ZWINDOW_SoundMenu::OnSelect() {
  const bool controller = SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER);
  // Only the writing of the files depends on the controller; the volumes themselves were already
  // applied by SetVolume.
  if (!controller) SaveUserConfiguration();
  RequestClose(0);
}

void ZWINDOW_SoundMenu::OnBack() {
  for (int i = 0; i < VolumeCount; ++i) SetVolume(i, m_kept[i]);
  // PlaceSliders reads the configuration, so the kept volumes must be back in it first.
  PlaceSliders();
  RequestClose(0);
}

void ZWINDOW_SoundMenu::OnOpened() {
  // The kept volumes start at 0, so without this step OnBack would silence all three.
  for (int i = 0; i < VolumeCount; ++i) m_kept[i] = ConfiguredVolume(i);
}
