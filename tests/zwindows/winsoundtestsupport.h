// A sound module for the toolkit's sounds: a bank with the menu's scroll and select sounds, but no
// show or hide, that keeps the sounds it was asked to start.
#pragma once

#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "tools/scenewriter/soundbankwriter.h"

class MenuSound : public ZDllSoundWintel {
 public:
  MenuSound() {
    SoundBankWriter bank;
    u32 wave = bank.AddWave("Wave", 0x100, 1.0f);
    scroll = bank.AddSound("MenuScrollUp", wave, 5.0f, 1.0f);
    select = bank.AddSound("MenuSelect", wave, 5.0f, 1.0f);
    PushScene("menu");
    s32 size = 0;
    u8* block = bank.Block(&size);
    SetBankData(block, size);
  }
  u32 CreateSoundObject(u32 sound, s32 type) override {
    started.push_back(sound);
    return ZDllSoundWintel::CreateSoundObject(sound, type);
  }
  u32 scroll = 0, select = 0;
  std::vector<u32> started;
};
