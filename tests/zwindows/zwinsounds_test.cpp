// The toolkit's four sounds: found by name in the sound module's bank, played as 2D sounds, silent
// without a module or a sound of the name.
#include "engine/zwindows/zwinsounds.h"

#include <gtest/gtest.h>

#include "engine/audio/soundengine/zsoundobject.h"
#include "tests/zwindows/winsoundtestsupport.h"
#include "tests/zwindows/wintestsupport.h"

namespace {

class WinSoundTest : public WinTest {
 protected:
  ~WinSoundTest() override { system->InstallSound(nullptr); }
};

TEST_F(WinSoundTest, WithoutASoundModuleTheToolkitIsSilent) {
  EXPECT_EQ(ZWinSounds::Play(ZWinSounds::SOUND_SELECT), 0u);
  EXPECT_EQ(ZWinSounds::GetHandle(ZWinSounds::SOUND_SELECT), 0u);
}

TEST_F(WinSoundTest, TheSoundsAreFoundByNameAndPlayIn2D) {
  MenuSound sound;
  system->InstallSound(&sound);
  const u32 id = ZWinSounds::Play(ZWinSounds::SOUND_SELECT);
  EXPECT_EQ(ZWinSounds::GetHandle(ZWinSounds::SOUND_SCROLL), sound.scroll);
  EXPECT_EQ(ZWinSounds::GetHandle(ZWinSounds::SOUND_SELECT), sound.select);
  ZSoundObject* record = database->GetSoundObject(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, SOUNDTYPE_2D_PURE);
  EXPECT_EQ(record->priorityClass, 3);
  EXPECT_NE(record->flags & SOUNDFLAG_GROUPCHECK, 0u);
  EXPECT_EQ(record->flags & SOUNDFLAG_PAUSED, 0u);
  // A bank without the sound plays nothing.
  EXPECT_EQ(ZWinSounds::Play(ZWinSounds::SOUND_HIDE), 0u);
  system->InstallSound(nullptr);
}

}  // namespace
