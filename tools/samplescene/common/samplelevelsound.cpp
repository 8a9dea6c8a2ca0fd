#include "tools/samplescene/common/samplelevelsound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/samplescenesound.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/soundbankwriter.h"

namespace {

using Samples = std::vector<s16>;
constexpr double Rate = SampleLevelSound::Rate;
constexpr double TwoPi = 2.0 * M_PI;

// The seconds of a sound sampled at the bank's rate: value(t) for t seconds in, cut to [-1, 1].
Samples Shape(double seconds, const std::function<double(double)>& value) {
  Samples out;
  const int count = int(std::lround(seconds * Rate));
  for (int i = 0; i < count; ++i) {
    const double v = std::clamp(value(i / Rate), -1.0, 1.0);
    out.push_back(s16(std::lround(v * 32767.0)));
  }
  return out;
}

// White noise of the classic 15-bit linear congruential generator, from its seed, through a one-pole
// low-pass whose factor (0 to 1) keeps that share of each new value: the smaller, the duller.
class Noise {
 public:
  Noise(u32 seed, double factor) : m_state(seed), m_factor(factor) {}
  double Next() {
    m_state = m_state * 1103515245u + 12345u;
    const double white = double((m_state >> 16) & 0x7FFF) / 16383.5 - 1.0;
    m_last += m_factor * (white - m_last);
    return m_last;
  }

 private:
  u32 m_state;
  double m_factor;
  double m_last = 0.0;
};

double Decay(double t, double seconds) { return std::exp(-t / seconds); }

// Rises over the first seconds.
double Attack(double t, double seconds) { return std::min(1.0, t / seconds); }

// A step on a hard floor: a dull tap.
Samples Step(u32 seed, double factor) {
  Noise noise(seed, factor);
  return Shape(0.09, [&](double t) { return 1.6 * noise.Next() * Attack(t, 0.002) * Decay(t, 0.018); });
}

Samples Cloth() {
  Noise noise(7, 0.08);
  return Shape(0.15, [&](double t) { return 1.2 * noise.Next() * std::sin(M_PI * t / 0.15); });
}

// A crack of noise over a low boom.
Samples Shot() {
  Noise noise(3, 0.7);
  return Shape(0.35, [&](double t) {
    return 0.9 * noise.Next() * Decay(t, 0.05) + 0.5 * std::sin(TwoPi * 80.0 * t) * Decay(t, 0.09);
  });
}

double Click(double t) { return t >= 0.0 ? std::sin(TwoPi * 2200.0 * t) * Decay(t, 0.006) : 0.0; }

Samples Empty() {
  return Shape(0.04, [](double t) { return 0.6 * Click(t); });
}

// The magazine out and in again.
Samples Reload() {
  return Shape(0.4, [](double t) { return 0.6 * (Click(t) + Click(t - 0.22)); });
}

// A voice's grunt: a tone with two overtones gliding from f0 to f1.
Samples Voice(double f0, double f1, double seconds) {
  double phase = 0.0;
  return Shape(seconds, [=](double t) mutable {
    phase += TwoPi * (f0 + (f1 - f0) * t / seconds) / Rate;
    const double tone = (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase)) / 1.75;
    const double release = std::min(1.0, (seconds - t) / (0.3 * seconds));
    return 0.7 * tone * Attack(t, 0.02) * release;
  });
}

Samples Punch() {
  Noise noise(11, 0.2);
  return Shape(0.15, [&](double t) {
    return 1.2 * noise.Next() * Decay(t, 0.03) + 0.6 * std::sin(TwoPi * 70.0 * t) * Decay(t, 0.05);
  });
}

// A second of the door sliding up (its lift takes as long): a dull rumble over a low hum.
Samples Door() {
  Noise noise(5, 0.05);
  return Shape(1.0, [&](double t) {
    const double edges = std::min({1.0, t / 0.1, (1.0 - t) / 0.2});
    return edges * (1.5 * noise.Next() + 0.25 * std::sin(TwoPi * 55.0 * t));
  });
}

// Notes of the length one after another, each dying away; a frequency of 0 is a rest.
Samples Notes(std::initializer_list<double> frequencies, double length) {
  const std::vector<double> notes(frequencies);
  return Shape(length * double(notes.size()), [&](double t) {
    const size_t index = std::min(notes.size() - 1, size_t(t / length));
    const double in = t - double(index) * length;
    return 0.5 * std::sin(TwoPi * notes[index] * in) * Attack(in, 0.004) * Decay(in, length / 2);
  });
}

// One sound of the bank: its name, its wave's samples, how far (metres) it is heard at full volume and
// its volume (percent).
struct SoundRow {
  const char* name;
  Samples wave;
  float metres;
  float volume;
};

// The game's sounds; rows are looked up by name when the sets are made.
std::vector<SoundRow> GameRows() {
  using S = SampleLevelSound;
  return {
      {S::StepSounds[0], Step(1, 0.35), 3, 70},
      {S::StepSounds[1], Step(2, 0.3), 3, 70},
      {"Clothes_Xlow", Cloth(), 2, 40},
      {S::PainSound, Voice(260, 180, 0.35), 8, 90},
      {S::ColdPainSound, Voice(330, 300, 0.35), 8, 90},
      {"Voice_Die", Voice(220, 90, 0.7), 8, 90},
      {"Hit_Punch", Punch(), 5, 90},
      {S::PickupAmmoSound, Notes({660, 990}, 0.1), 3, 80},
      {"Item_Pickup_FirstAid", Notes({660, 880}, 0.1), 3, 80},
      {"Item_Pickup_Gun", Notes({440, 660}, 0.1), 3, 80},
      {"Item_Use_FirstAid", Notes({523, 659, 784}, 0.1), 3, 80},
      {S::ShotSound, Shot(), 30, 100},
      {"Rifle_Empty", Empty(), 3, 80},
      {"Rifle_Reload", Reload(), 3, 80},
      {S::DoorSound, Door(), 6, 90},
      {"Hud_Attention", Notes({990, 0, 990}, 0.07), 10, 80},
      {"Hud_Charisma", Notes({523, 659, 784}, 0.08), 10, 80},
      {"Hud_TargetCompleted", Notes({784, 988, 1175, 1568}, 0.1), 10, 80},
  };
}

// The window toolkit's sounds, which the menus play too.
std::vector<SoundRow> MenuRows() {
  return {
      {"Gui_Scroll", Notes({2000}, 0.02), 10, 70},
      {"Gui_Select", Notes({1320}, 0.05), 10, 70},
      {"Gui_Show", Notes({880, 1320}, 0.04), 10, 70},
      {"Gui_Hide", Notes({1320, 880}, 0.04), 10, 70},
  };
}

// The rows' waves go into the wave files first (their indices there); once the waves' identifiers
// are known, each row's wave and sound go into the bank. The sounds by name.
std::vector<int> AddWaves(WaveFileWriter& files, const std::vector<SoundRow>& rows) {
  std::vector<int> indices;
  for (const SoundRow& row : rows)
    indices.push_back(
        files.AddPcm((std::string(row.name) + "Wave").c_str(), SampleLevelSound::Rate, row.wave));
  return indices;
}

std::map<std::string, u32> AddSounds(SoundBankWriter& bank, const std::vector<SoundRow>& rows,
                                     const std::vector<int>& waves, const std::vector<u32>& ids) {
  std::map<std::string, u32> sounds;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SoundRow& row = rows[i];
    const std::string name = std::string(row.name) + "Wave";
    const float seconds = float(row.wave.size()) / float(SampleLevelSound::Rate);
    const u32 wave = bank.AddWave(name.c_str(), ids[size_t(waves[i])], seconds);
    sounds[row.name] = bank.AddSound(row.name, wave, row.metres, row.volume);
  }
  return sounds;
}

// The sets the extra sounds name, each of its sounds in the order given.
void AddExtraSets(SoundBankWriter& bank, const std::vector<SampleLevelSound::Extra>& extra,
                  SampleLevelSound::Given* given) {
  std::map<std::string, std::vector<u32>> sets;
  for (const SampleLevelSound::Extra& sound : extra)
    if (!sound.set.empty()) sets[sound.set].push_back(given->extra.at(sound.name));
  for (const auto& [name, entries] : sets)
    given->sets[name] = bank.AddSet(name.c_str(), SOUNDSET_RANDOM, entries);
}

}  // namespace

SampleLevelSound::Given SampleLevelSound::Describe(SceneWriter& scene, int yard,
                                                   const std::vector<Extra>& extra) {
  std::vector<SoundRow> rows = GameRows();
  for (SoundRow& row : MenuRows()) rows.push_back(std::move(row));
  for (const Extra& sound : extra)
    rows.push_back({sound.name.c_str(), sound.wave, sound.metres, sound.volume});
  WaveFileWriter files;
  const SampleSceneSound::Waves humAndBuzz =
      yard >= 0 ? SampleSceneSound::AddWaves(files) : SampleSceneSound::Waves{};
  const std::vector<int> waves = AddWaves(files, rows);
  std::vector<u32> ids;
  scene.SetPart("whd", files.Headers(&ids));
  scene.SetPart("wav", files.Bank());

  SoundBankWriter bank;
  if (yard >= 0) SampleSceneSound::AddSources(scene, bank, yard, ids, humAndBuzz);
  const std::map<std::string, u32> sounds = AddSounds(bank, rows, waves, ids);
  auto entries = [&sounds](std::initializer_list<const char*> names) {
    std::vector<u32> out;
    for (const char* name : names) out.push_back(sounds.at(name));
    return out;
  };

  const u32 steps = bank.AddSet(StepsSet, SOUNDSET_SEQUENTIAL, entries({StepSounds[0], StepSounds[1]}));
  bank.AddMapping("Shoe_On_Default", steps, bank.AddMaterial("Default"), bank.AddMaterial("Shoe"));
  Given given;
  given.characters = bank.AddSet(CharactersSet, SOUNDSET_RANDOM,
                                 entries({PainSound, "Voice_Die", "Hit_Punch", "Clothes_Xlow"}));
  std::vector<u32> hero = entries({PainSound, ColdPainSound, "Voice_Die", "Hit_Punch", PickupAmmoSound,
                                   "Item_Pickup_FirstAid", "Item_Pickup_Gun", "Item_Use_FirstAid"});
  hero.push_back(steps);
  given.hero = bank.AddSet(HeroSet, SOUNDSET_RANDOM, hero);
  given.rifle = bank.AddSet(RifleSet, SOUNDSET_RANDOM, entries({ShotSound, "Rifle_Empty", "Rifle_Reload"}));
  // Bank objects are small records (the waves' data lies in the wave bank): the set lies well within
  // the HUD's 16 bits.
  std::vector<u32> hud = entries({"Hud_Attention", "Hud_Charisma", "Hud_TargetCompleted"});
  for (const Extra& sound : extra)
    if (sound.announcer) hud.push_back(sounds.at(sound.name));
  given.hud = u16(bank.AddSet(HudSet, SOUNDSET_RANDOM, hud));
  given.door = sounds.at(DoorSound);
  for (const Extra& sound : extra) given.extra[sound.name] = sounds.at(sound.name);
  AddExtraSets(bank, extra, &given);
  scene.SetPart("snd", bank.Bytes());
  return given;
}

std::vector<SampleLevelSound::Extra> SampleLevelSound::VehicleSounds() {
  // The engine: a low growl of two close tones; the tyres: a dull hiss. The mover finds each by the
  // word in its name.
  const Samples engine =
      Shape(1.0, [](double t) { return 0.35 * (std::sin(TwoPi * 55 * t) + 0.6 * std::sin(TwoPi * 83 * t)); });
  Noise noise(17, 0.2);
  const Samples tyres = Shape(1.0, [&](double) { return 0.5 * noise.Next(); });
  return {{"Vehicle_Engine_Running", engine, 30, 80, false, VehicleSet},
          {"Vehicle_Tyres_Rolling", tyres, 20, 60, false, VehicleSet}};
}

void SampleLevelSound::DescribeMenu(SceneWriter& scene, const std::vector<std::string>& spoken) {
  const std::vector<SoundRow> rows = MenuRows();
  WaveFileWriter files;
  const std::vector<int> waves = AddWaves(files, rows);
  // A spoken line is a murmur of low notes, long enough to be heard as speech behind a window.
  const Samples murmur = Notes({220, 196, 247, 175, 208, 165}, 0.25);
  std::vector<int> lines;
  for (const std::string& name : spoken) lines.push_back(files.AddPcm(name.c_str(), Rate, murmur));
  std::vector<u32> ids;
  scene.SetPart("whd", files.Headers(&ids));
  scene.SetPart("wav", files.Bank());
  SoundBankWriter bank;
  AddSounds(bank, rows, waves, ids);
  const float seconds = float(murmur.size()) / float(Rate);
  for (size_t i = 0; i < spoken.size(); ++i) bank.AddWave(spoken[i].c_str(), ids[size_t(lines[i])], seconds);
  scene.SetPart("snd", bank.Bytes());
}

void SampleLevelSound::WriteDoorSoundSection(DBLKWriter& w, u32 sound, u32 message) {
  w.WriteLong(s32(sound));
  w.WriteLong(0);  // not at the start
  w.WriteMsg(message);
  w.WriteLong(1);  // follows the door
  w.WriteGroup();
}
