// The screen faders: where each places and scales its object, what "FadeIn" and "FadeOut" do at
// once and over time, and the alpha each computes along the way.
#include "LWGui/zwinobjfader.h"

#include <gtest/gtest.h>

#include "LWGui/zcharobjcharfader.h"
#include "LWGui/zwinpicfadetoblack.h"
#include "LWGui/zwinpiclogofade.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

constexpr s32 StartTicks = 10240;

class FaderTest : public PictureTest {
 protected:
  FaderTest() {
    screen->SetSize(800, 600);
    system->SetEngineTime(StartTicks);
  }
  // The fader routine of the class on the object, given x and y when it reads them, initialised.
  template <class T>
  T* Attach(ZWINOBJ* object, const char* className, bool position = true, float x = 0.25f, float y = 0.5f) {
    target = object;
    auto* fader = static_cast<T*>(object->CreateEvent(className, 0));
    EXPECT_NE(fader, nullptr);
    Properties properties;
    if (position) {
      properties.WriteFloat(x);
      properties.WriteFloat(y);
    }
    properties.WriteGroup();
    DBREAD reader(properties.Read());
    fader->ReadProperties(&reader);
    fader->CallTimed(EVENT_INIT, 0, 0);
    routine = fader;
    return fader;
  }
  ZWINOBJ* Text() { return AddText("Title", "Title"); }
  ZWINOBJ* Picture() { return AddPicture("Logo", SquareResource(3, 16.0f)); }
  // The message with the clock at the tick after the start.
  void Message(const char* name, s32 milliseconds, s32 at = 0) {
    system->SetEngineTime(StartTicks + at);
    target->ReceiveMessage(EngineMessageId(name), uword(milliseconds), nullptr);
  }
  void UpdateAt(s32 at) {
    system->SetEngineTime(StartTicks + at);
    routine->OnFrameUpdate();
  }
  bool Hidden() const { return target->GetNode()->Has(ZBaseGeom::Hidden); }
  int Alpha() const { return target->GetAlpha(); }

  ZWINOBJ* target = nullptr;
  ZWinObjFader* routine = nullptr;
};

TEST_F(FaderTest, TheTextAndTheLogoArePlacedAndScaledWithTheScreenAndStartHidden) {
  Attach<ZCHAROBJ_CharFader>(Text(), "ZCHAROBJ_CharFader", true, 0.25f, 0.5f);
  EXPECT_EQ(target->GetNode()->GetPos(), (ZVec3{200.0f, 300.0f, 0.0f}));
  EXPECT_EQ(target->GetSize().x, 1.25f);
  EXPECT_EQ(target->GetSize().y, 1.25f);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(Alpha(), 0);
  auto* logo = Attach<ZWINPIC_LogoFade>(Picture(), "ZWINPIC_LogoFade", true, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(target->GetNode()->GetPos().y, 0.567f * 600.0f) << "the logo sits at 0.567 of the height";
  EXPECT_EQ(target->GetNode()->GetPos().x, 400.0f);
  EXPECT_EQ(target->GetSize().x, 1.25f);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(logo->GetState(), ZWinObjFader::STATE_HIDDEN);
}

TEST_F(FaderTest, TheBlackCoverIsScaledToCoverTheScreen) {
  Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  EXPECT_EQ(target->GetSize().x, 51.0f);
  EXPECT_EQ(target->GetSize().y, 38.0f);
}

TEST_F(FaderTest, TheTextFadesInOver1024TicksAndFadesOutFromFullAlpha) {
  auto* fader = Attach<ZCHAROBJ_CharFader>(Text(), "ZCHAROBJ_CharFader");
  Message("FadeIn", 1000);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(fader->GetFadeEnd() - fader->GetFadeStart(), 1024);
  UpdateAt(0);
  EXPECT_EQ(Alpha(), 0);
  UpdateAt(512);
  EXPECT_EQ(Alpha(), 127);
  UpdateAt(1024);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_FADINGIN);
  UpdateAt(1025);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_SHOWN);

  Message("FadeOut", 500, 2000);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_FADINGOUT);
  UpdateAt(2000 + 256);
  EXPECT_EQ(Alpha(), 127);
  EXPECT_FALSE(Hidden());
  UpdateAt(2000 + 513);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_HIDDEN);
}

TEST_F(FaderTest, ZeroTimesChangeAtOnce) {
  auto* fader = Attach<ZCHAROBJ_CharFader>(Text(), "ZCHAROBJ_CharFader");
  Message("FadeIn", 0);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Alpha(), 1);
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_SHOWN);
  Message("FadeOut", 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_HIDDEN);

  auto* logo = Attach<ZWINPIC_LogoFade>(Picture(), "ZWINPIC_LogoFade");
  target->SetAlpha(90);
  Message("FadeIn", 0);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Alpha(), 90) << "the logo keeps its alpha";
  EXPECT_EQ(logo->GetState(), ZWinObjFader::STATE_SHOWN);
  Message("FadeOut", 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(Alpha(), 0);

  auto* cover = Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  Message("FadeOut", 0);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_SHOWN);
  Message("FadeIn", 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_HIDDEN);
}

TEST_F(FaderTest, TheCoverBlackensOverTwoSecondsAndClearsOverTwoSecondsEndingHidden) {
  auto* cover = Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  Message("FadeOut", 2000);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Alpha(), 1);
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_FADINGOUT);
  UpdateAt(1024);
  EXPECT_EQ(Alpha(), 127);
  UpdateAt(2049);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_SHOWN);
  Message("FadeIn", 2000, 3000);
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_FADINGIN);
  UpdateAt(3000 + 1024);
  EXPECT_EQ(Alpha(), 127);
  EXPECT_FALSE(Hidden());
  UpdateAt(3000 + 2049);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_HIDDEN);
}

// A menu holds the game paused: the engine time stands still and only the routines that run while
// paused are updated. The cover darkens regardless, on the clock the windows go on with.
TEST_F(FaderTest, TheCoverDarkensWhileAMenuHoldsTheGamePaused) {
  auto* cover = Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  database->SetPausedNow(true);
  system->SetGameTicks(0);
  Message("FadeOut", 500);  // 512 ticks
  const auto pausedFrames = [this](s32 to) {
    for (s32 ticks = 16; ticks <= to; ticks += 16) {
      system->SetGameTicks(ticks);
      database->RunFrameList();
    }
  };
  pausedFrames(256);
  EXPECT_EQ(Alpha(), 127);
  pausedFrames(528);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_SHOWN);
  database->SetPausedNow(false);
}

TEST_F(FaderTest, TheLogoComputesItsAlphaInFloatingPoint) {
  auto* logo = Attach<ZWINPIC_LogoFade>(Picture(), "ZWINPIC_LogoFade");
  Message("FadeIn", 300);  // 307 ticks
  // 5 x 0.248046875 / (307 / 1024) = 4.14, where the integer fade gives (16 x 260096) >> 20 = 3.
  UpdateAt(5);
  EXPECT_EQ(Alpha(), 4);
  EXPECT_EQ(ZWinObjFader::IntegerRising(5, 307), 3);
  Message("FadeOut", 300, 1000);
  UpdateAt(1000 + 100);
  EXPECT_EQ(Alpha(), int((1.0f - 100.0f / 307.0f) * 254.0f));
  EXPECT_EQ(logo->GetState(), ZWinObjFader::STATE_FADINGOUT);
}

TEST_F(FaderTest, AMessageDuringAFadeStartsItsTimingAnewAndANegativeTimeEndsAtTheNextUpdate) {
  auto* fader = Attach<ZCHAROBJ_CharFader>(Text(), "ZCHAROBJ_CharFader");
  Message("FadeIn", 1000);
  UpdateAt(512);
  Message("FadeIn", 1000, 600);
  EXPECT_EQ(fader->GetFadeStart(), StartTicks + 600);
  UpdateAt(600);
  EXPECT_EQ(Alpha(), 0);
  Message("FadeIn", -100, 700);
  UpdateAt(700);
  EXPECT_EQ(Alpha(), 254);
  EXPECT_EQ(fader->GetState(), ZWinObjFader::STATE_SHOWN);
}

// A level opens on black that clears: saved half way, the game loads (on another clock) with the
// cover as dark as it was, and the cover goes on to clear in the time the fade had left.
TEST_F(FaderTest, ASaveTakenMidFadeLoadsWithTheFadeGoingOn) {
  auto* saving = Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  Message("FadeOut", 0);
  Message("FadeIn", 500);  // 512 ticks
  UpdateAt(256);
  ASSERT_EQ(Alpha(), 127);
  const std::vector<u8> saved = SavedStateRecord(saving);

  // The loaded scene's cover: as the scene makes it, then with the picture's own saved alpha.
  auto* loaded = Attach<ZWINPIC_FadeToBlack>(AddPicture("Loaded", SquareResource(3, 16.0f)),
                                             "ZWINPIC_FadeToBlack", false);
  target->SetHidden(false);
  target->SetAlpha(127);
  constexpr s32 LoadedAt = 5000;
  system->SetEngineTime(StartTicks + LoadedAt);
  ASSERT_TRUE(LoadStateRecord(loaded, saved));
  EXPECT_EQ(loaded->GetState(), ZWinObjFader::STATE_FADINGIN);
  EXPECT_EQ(loaded->GetFadeEnd() - loaded->GetFadeStart(), 512);
  UpdateAt(LoadedAt + 128);
  EXPECT_EQ(Alpha(), 63) << "three quarters of the fade have run";
  UpdateAt(LoadedAt + 257);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(loaded->GetState(), ZWinObjFader::STATE_HIDDEN);
  // The loaded fader answers the messages of this run.
  Message("FadeOut", 0, LoadedAt + 300);
  EXPECT_EQ(loaded->GetState(), ZWinObjFader::STATE_SHOWN);
}

// A save written before faders kept their state holds nothing of them: the next routine's record
// follows at once. It loads, reading nothing, and the fader stays as the scene made it; a record of
// the fader cut short or naming no state fails the load.
TEST_F(FaderTest, ASaveWithoutTheFadersRecordLoadsAndADamagedRecordFails) {
  auto* cover = Attach<ZWINPIC_FadeToBlack>(Picture(), "ZWINPIC_FadeToBlack", false);
  const auto words = [](std::initializer_list<u32> list) {
    std::vector<u8> bytes;
    for (u32 word : list)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(word >> shift));
    return bytes;
  };
  constexpr u32 NextRoutineTag = 0x45564E54;
  for (const std::vector<u8>& old : {std::vector<u8>{}, words({NextRoutineTag, 0}), std::vector<u8>{1, 2}}) {
    const u32 position = ReadBack(
        old,
        [&](ZLoadGame* reader) {
          EXPECT_TRUE(cover->LoadState(reader));
          EXPECT_FALSE(reader->HasFailed());
          return reader->GetPosition();
        },
        SAVEBUFFER_EVENTSDATA);
    EXPECT_EQ(position, 0u) << old.size() << " bytes";
    EXPECT_EQ(cover->GetState(), ZWinObjFader::STATE_HIDDEN);
  }
  const u32 tag = ZWinObjFader::SavedRecordTag;
  std::vector<u8> cut = words({tag, ZWinObjFader::STATE_FADINGIN, 10, 512});
  cut.pop_back();
  for (const std::vector<u8>& damaged : {cut, words({tag, 7, 10, 512}), words({tag, u32(-1), 0, 0})})
    EXPECT_FALSE(LoadStateRecord(cover, damaged)) << testing::PrintToString(damaged);
}

TEST(FaderArithmetic, TheIntegerFadeStepsInWholeFractionsOf1024) {
  EXPECT_EQ(ZWinObjFader::IntegerRising(0, 1024), 0);
  EXPECT_EQ(ZWinObjFader::IntegerRising(1, 1024), 0);
  EXPECT_EQ(ZWinObjFader::IntegerRising(5, 1024), 1);
  EXPECT_EQ(ZWinObjFader::IntegerRising(1024, 1024), 254);
  EXPECT_EQ(ZWinObjFader::IntegerFalling(0, 512), 254);
  EXPECT_EQ(ZWinObjFader::IntegerFalling(512, 512), 0);
}

}  // namespace
