// The subtitle line: where it sits in each screen layout, word wrapping into pages of two lines,
// the timing of the pages, the dialogue lines of the cut sequences, external subtitles and the
// requester's notice, texts longer than the working buffer, and message data that is no record.
#include "LWGui/zcharobjsubtitle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zsaydialogrecord.h"
#include "engine/eventsbase/zsndobjsoundsegment.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"
#include "tools/scenewriter/localewriter.h"

// A geom that keeps the data of the messages of one id it receives.
class MessageCounter : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  void* OnMessage(u32 message, uword data) override {
    if (message == watched) heard.push_back(data);
    return ZSTDOBJ::OnMessage(message, data);
  }
  u32 watched = 0;
  std::vector<uword> heard;
};

ZGEOM_CLASSINFO(MessageCounter, "ZSTDOBJ", 0x207F61, 0);

namespace {

constexpr s32 StartTicks = 10240;
// A line placed here is allowed 640 - 2 x 146 = 348 pixels: 44 characters of the words below.
constexpr float WrapMargin = 146.0f;
const std::string Word10(10, 'A');
// 44 characters, 340 pixels: a line of its own.
const std::string Line44 = Word10 + " " + Word10 + " " + Word10 + " " + Word10 + "A";

class SubtitleTest : public WinObjTest {
 protected:
  SubtitleTest() {
    system->SetEngineTime(StartTicks);
    msgWrite = EngineMessageId("MSG_WRITESUBTITLE");
    msgSay = EngineMessageId("MSG_SayDialog");
    msgHide = EngineMessageId("MSG_HideSubTitle");
    msgExternal = EngineMessageId("MSG_ExternalSubTitle");
  }
  // The line at the position with its shadow and routine, initialised.
  void AddLine(float x, float y, bool layoutAware = false) {
    line = AddText("Line", "");
    shadow = AddText("Shadow", "");
    line->SetPos({x, y, 0.0f});
    subtitle = static_cast<ZCHAROBJ_Subtitle*>(line->CreateEvent("ZCHAROBJ_Subtitle", 0));
    ASSERT_NE(subtitle, nullptr);
    Properties properties;
    properties.WriteGeomRef(Ref(shadow));
    properties.WriteBool(layoutAware);
    properties.WriteGroup();
    DBREAD reader(properties.Read());
    subtitle->ReadProperties(&reader);
    subtitle->CallTimed(EVENT_INIT, 0, 0);
  }
  void Write(const char* text, float seconds) {
    const ZSubtitleRecord record = {seconds, text, "Speaker"};
    ZMsgRecord<const ZSubtitleRecord> scope(&record);
    line->ReceiveMessage(msgWrite, scope.Data(), nullptr);
  }
  // The routine's timed update with the clock that many seconds after the start.
  void At(float seconds) {
    system->SetEngineTime(StartTicks + s32(seconds * 1024.0f));
    subtitle->OnTimer();
  }
  static bool Shown(ZGEOM* geom) { return !geom->GetNode()->Has(ZBaseGeom::Hidden); }
  std::string Shows() { return Shown(line) && line->GetText() ? line->GetText() : ""; }

  ZCHAROBJ* line = nullptr;
  ZCHAROBJ* shadow = nullptr;
  ZCHAROBJ_Subtitle* subtitle = nullptr;
  u16 msgWrite = 0, msgSay = 0, msgHide = 0, msgExternal = 0;
};

TEST_F(SubtitleTest, InitPublishesTheLineAndTheRoutineAndHidesBoth) {
  AddLine(40.0f, 64.0f);
  CCom* values = database->GetSceneCom();
  s32 published = 0;
  values->GetLongValue("SubTitle", &published);
  EXPECT_EQ(u32(published), Ref(line));
  values->GetLongValue("SubTitle2", &published);
  EXPECT_EQ(SysMem->RefToPointer(REF(published)), static_cast<void*>(subtitle));
  EXPECT_FALSE(Shown(line));
  EXPECT_FALSE(Shown(shadow));
  EXPECT_EQ(subtitle->GetShadowRef(), Ref(shadow));
}

struct LayoutCase {
  const char* what;
  bool layoutAware;
  bool wideWindow;
  bool globalWide;
  bool triple;
  float x;
  float y;
};

class SubtitleLayoutTest : public SubtitleTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SubtitleLayoutTest, PlacesTheLineAndItsShadow) {
  const LayoutCase& row = GetParam();
  screen->SetWideFlag(row.wideWindow);
  screen->SetSplitFlag(row.triple);
  if (row.globalWide) database->GetGlobalCom()->SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  AddLine(40.0f, 64.0f, row.layoutAware);
  database->GetGlobalCom()->Remove("WideScreen", 0);
  EXPECT_EQ(line->GetNode()->GetPos(), (ZVec3{row.x, row.y, 0.0f}));
  EXPECT_EQ(shadow->GetNode()->GetPos(), (ZVec3{row.x + 2.0f, row.y + 2.0f, 0.0f}));
  EXPECT_EQ(subtitle->GetMargin(), s32(row.x));
}

// 480 - 480 x 64 / 448 = 411.4; with the height halved 480 - 480 x 32 / 448 = 445.7.
INSTANTIATE_TEST_SUITE_P(
    Table, SubtitleLayoutTest,
    ::testing::Values(LayoutCase{"Plain", false, false, false, false, 40.0f, 411.0f},
                      LayoutCase{"TripleMovesRightAndUp", false, false, false, true, 40.0f + 0.206f * 640.0f,
                                 445.0f},
                      LayoutCase{"TripleLayoutAwareStays", true, false, false, true, 40.0f, 411.0f},
                      LayoutCase{"WideWindowHalvesX", true, true, false, false, 20.0f, 411.0f},
                      LayoutCase{"GlobalWideHalvesX", true, false, true, false, 20.0f, 411.0f},
                      LayoutCase{"WideIgnoredUnlessAware", false, true, false, false, 40.0f, 411.0f}),
    [](const auto& info) { return std::string(info.param.what); });

struct TextScaleCase {
  int width, height;
  float scale;
};

class SubtitleTextScaleTest : public SubtitleTest, public ::testing::WithParamInterface<TextScaleCase> {};

// The letters grow with the window's height as the line's place does, in half steps from the 448 rows
// it is laid out in and never below the font's own size, and the line wraps at the width its letters
// take: Line44, 340 pixels at the font's size, is allowed 400 between its margins.
TEST_P(SubtitleTextScaleTest, TheLettersGrowWithTheWindowAndWrapAtTheirDrawnWidth) {
  const TextScaleCase& c = GetParam();
  screen->SetSize(c.width, c.height);
  AddLine(float(c.width - 400) / 2.0f, 64.0f);
  for (ZCHAROBJ* object : {line, shadow}) {
    EXPECT_FLOAT_EQ(object->GetSize().x, c.scale) << object->GetName();
    EXPECT_FLOAT_EQ(object->GetSize().y, c.scale) << object->GetName();
  }
  Write(Line44.c_str(), 5.0f);
  EXPECT_EQ(Shows().find('\n') != std::string::npos, 340.0f * c.scale > 400.0f) << Shows();
}

INSTANTIATE_TEST_SUITE_P(Windows, SubtitleTextScaleTest,
                         ::testing::Values(TextScaleCase{640, 480, 1.0f}, TextScaleCase{800, 600, 1.0f},
                                           TextScaleCase{1280, 720, 1.5f}, TextScaleCase{1920, 1080, 2.0f}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(SubtitleTest, ATextOfTwoLinesIsOnePageForTheWholeDuration) {
  AddLine(WrapMargin, 64.0f);
  const std::string text = Line44 + " " + Line44;
  Write(text.c_str(), 5.0f);
  EXPECT_EQ(subtitle->GetPageCount(), 1);
  EXPECT_EQ(Shows(), Line44 + "\n" + Line44);
  EXPECT_TRUE(Shown(shadow));
  EXPECT_STREQ(shadow->GetText(), line->GetText());
  At(4.9f);
  EXPECT_TRUE(subtitle->IsShowing());
  At(5.05f);
  EXPECT_FALSE(subtitle->IsShowing());
  EXPECT_FALSE(Shown(line));
  EXPECT_FALSE(Shown(shadow));
}

TEST_F(SubtitleTest, AShortLastPageKeepsTwoSecondsAfterTheOthersTimeShare) {
  AddLine(WrapMargin, 64.0f);
  // 44 + 1 + 44 + 1 + 10 = 100 characters on three lines: page 2 holds the last 10.
  const std::string text = Line44 + " " + Line44 + " " + Word10;
  ASSERT_EQ(text.size(), 100u);
  Write(text.c_str(), 9.0f);
  EXPECT_EQ(subtitle->GetPageCount(), 2);
  EXPECT_FLOAT_EQ(subtitle->GetPageDuration(), 8.1f);
  At(8.0f);
  EXPECT_EQ(Shows(), Line44 + "\n" + Line44);
  At(8.2f);
  EXPECT_EQ(Shows(), Word10);
  At(10.0f);
  EXPECT_EQ(Shows(), Word10);
  At(10.2f);
  EXPECT_EQ(Shows(), "");
  EXPECT_FALSE(subtitle->IsShowing());
}

TEST_F(SubtitleTest, ASecondWriteReplacesTheFirstAtOnce) {
  AddLine(WrapMargin, 64.0f);
  Write("%First", 10.0f);
  At(1.0f);
  Write("Second", 2.0f);
  EXPECT_EQ(Shows(), "Second");
  At(2.9f);
  EXPECT_TRUE(subtitle->IsShowing());
  At(3.1f);
  EXPECT_EQ(Shows(), "");
}

TEST_F(SubtitleTest, ADialogueLineShowsItsLocalizedTextForItsFramesOfAFrameRateOf25) {
  LocaleNode tree;
  tree.Leaf("1234", "Halt!");
  const std::vector<u8> bytes = tree.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
  AddLine(WrapMargin, 64.0f);
  const ZSayDialogRecord record = {75, 1234};
  ZMsgRecord<const ZSayDialogRecord> scope(&record);
  line->ReceiveMessage(msgSay, scope.Data(), nullptr);
  EXPECT_EQ(Shows(), "Halt!");
  EXPECT_FLOAT_EQ(subtitle->GetEndTime() - float(StartTicks) / 1024.0f, 3.0f);
  At(2.95f);
  EXPECT_EQ(Shows(), "Halt!");
  At(3.05f);
  EXPECT_EQ(Shows(), "");
}

TEST_F(SubtitleTest, HideEndsTheTextAtOnceWithItsShadow) {
  AddLine(WrapMargin, 64.0f);
  Write("Words", 5.0f);
  line->ReceiveMessage(msgHide, 0, nullptr);
  EXPECT_FALSE(subtitle->IsShowing());
  EXPECT_FALSE(Shown(line));
  EXPECT_FALSE(Shown(shadow));
}

TEST_F(SubtitleTest, AnExternalSubtitleWritesTheOtherTextAndTellsTheRequesterAtItsEnd) {
  AddLine(WrapMargin, 64.0f);
  ZCHAROBJ* other = AddText("Other", "");
  auto* requester = AddAs<MessageCounter>("Requester", "MessageCounter", windows);
  requester->watched = msgHide;
  const ZExternalSubtitleRecord record = {2.0f, "Over there", Ref(other), Ref(requester), 10};
  ZMsgRecord<const ZExternalSubtitleRecord> scope(&record);
  line->ReceiveMessage(msgExternal, scope.Data(), nullptr);
  EXPECT_TRUE(Shown(other));
  EXPECT_STREQ(other->GetText(), "Over there");
  EXPECT_FALSE(Shown(line));
  EXPECT_EQ(subtitle->GetMargin(), 10);
  At(1.9f);
  EXPECT_TRUE(requester->heard.empty());
  At(2.1f);
  EXPECT_FALSE(Shown(other));
  EXPECT_EQ(requester->heard, std::vector<uword>{0});
}

TEST_F(SubtitleTest, AnExternalRequestWithoutATextObjectOrRequesterIsIgnored) {
  AddLine(WrapMargin, 64.0f);
  auto* requester = AddAs<MessageCounter>("Requester", "MessageCounter", windows);
  ZCHAROBJ* other = AddText("Other", "");
  for (const ZExternalSubtitleRecord& record :
       {ZExternalSubtitleRecord{2.0f, "No text object", Ref(requester), Ref(requester), 0},
        ZExternalSubtitleRecord{2.0f, "Nothing", 0, Ref(requester), 0},
        ZExternalSubtitleRecord{2.0f, "No requester", Ref(other), 0, 0}}) {
    ZMsgRecord<const ZExternalSubtitleRecord> scope(&record);
    line->ReceiveMessage(msgExternal, scope.Data(), nullptr);
    EXPECT_FALSE(subtitle->IsShowing()) << record.text;
  }
  EXPECT_EQ(other->GetText(), nullptr);
}

TEST_F(SubtitleTest, DataThatIsNoRecordShowsNothing) {
  AddLine(WrapMargin, 64.0f);
  const ZSubtitleRecord record = {5.0f, "Words", ""};
  for (u16 message : {msgWrite, msgSay, msgExternal}) {
    line->ReceiveMessage(message, 0, nullptr);
    line->ReceiveMessage(message, 1234, nullptr);
    line->ReceiveMessage(message, uword(&record), nullptr);
  }
  EXPECT_FALSE(subtitle->IsShowing());
  EXPECT_FALSE(Shown(line));
}

TEST_F(SubtitleTest, ATextLongerThanTheBufferIsCutAtAWholeCharacterAndLogged) {
  AddLine(WrapMargin, 64.0f);
  // The two bytes of the umlaut would straddle the end of the buffer.
  const std::string text = std::string(2050, 'A') + "\xC3\x84" + std::string(948, 'B');
  ASSERT_EQ(text.size(), 3000u);
  LogCapture log;
  Write(text.c_str(), 5.0f);
  EXPECT_TRUE(log.Contains("Subtitle of 3000 bytes cut to 2050 bytes")) << log.text();
  EXPECT_EQ(subtitle->GetLength(), 2050);
  EXPECT_EQ(std::string(subtitle->GetPage()), std::string(2050, 'A'));
}

// Saved while the second page of a line shows; the line the load makes knows nothing of it until its
// record is read back. The bytes of the record, and the line after it is loaded from them.
class SubtitleSaveTest : public SubtitleTest {
 protected:
  std::vector<u8> SaveSecondPage() {
    AddLine(WrapMargin, 64.0f);
    const std::string text = Line44 + " " + Line44 + " " + Word10;
    Write(text.c_str(), 9.0f);
    At(8.2f);
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    EXPECT_TRUE(subtitle->SaveState(&writer));
    line->ReceiveMessage(msgHide, 0, nullptr);
    return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  }
  bool Load(const std::vector<u8>& bytes) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
    reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    const bool loaded = subtitle->LoadState(&reader);
    subtitle->PostLoad(0);
    subtitle->PostLoad(1);
    return loaded;
  }
};

TEST_F(SubtitleSaveTest, ALineSavedWhileItShowsGoesOnToItsEndOnceLoaded) {
  ASSERT_TRUE(Load(SaveSecondPage()));
  EXPECT_TRUE(subtitle->IsShowing());
  EXPECT_EQ(Shows(), Word10);
  EXPECT_TRUE(Shown(shadow));
  At(10.0f);
  EXPECT_EQ(Shows(), Word10);
  At(10.2f);
  EXPECT_EQ(Shows(), "");
  EXPECT_FALSE(Shown(shadow));
}

// Saved in a 640 x 480 window and loaded in a 1280 x 720 one: the line and its shadow stand and read
// as a line of the larger window, 720 - 720 x 64 / 448 = 617.1 rows down, with letters half as large
// again, and the saved page goes on.
TEST_F(SubtitleSaveTest, ALineLoadedInAnotherWindowTakesThatWindowsPlaceAndLetters) {
  const std::vector<u8> bytes = SaveSecondPage();
  screen->SetSize(1280, 720);
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(line->GetNode()->GetPos(), (ZVec3{WrapMargin, 617.0f, 0.0f}));
  EXPECT_EQ(shadow->GetNode()->GetPos(), (ZVec3{WrapMargin + 2.0f, 619.0f, 0.0f}));
  for (ZCHAROBJ* object : {line, shadow}) {
    EXPECT_FLOAT_EQ(object->GetSize().x, 1.5f) << object->GetName();
    EXPECT_FLOAT_EQ(object->GetSize().y, 1.5f) << object->GetName();
  }
  EXPECT_EQ(Shows(), Word10);
}

// Where the record's read position lies: after the shown flag, three times and the length.
constexpr size_t ReadPosAt = 1 + 3 * 4 + 4;

// A line that has run out is saved too: the record loads, and nothing shows.
TEST_F(SubtitleSaveTest, ALineSavedAfterItsEndLoadsShowingNothing) {
  AddLine(WrapMargin, 64.0f);
  const std::string text = Line44 + " " + Line44 + " " + Word10;
  Write(text.c_str(), 9.0f);
  At(8.2f);
  At(10.2f);
  ASSERT_FALSE(subtitle->IsShowing());
  EXPECT_EQ(subtitle->GetPage(), std::string());
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(subtitle->SaveState(&writer));
  LogCapture log;
  ASSERT_TRUE(Load(writer.GetBuffer(SAVEBUFFER_EVENTSDATA))) << log.text();
  EXPECT_FALSE(subtitle->IsShowing());
  EXPECT_EQ(Shows(), "");
  EXPECT_FALSE(Shown(shadow));
}

// Earlier builds saved an ended line with its read position one past the text's end: such a save
// loads as the ended line; a position further out is damage.
TEST_F(SubtitleSaveTest, ARecordReadJustPastItsEndLoadsAsEnded) {
  std::vector<u8> bytes = SaveSecondPage();
  const s32 length = subtitle->GetLength();
  ASSERT_GT(bytes.size(), ReadPosAt + 4);
  for (const s32 readPos : {length + 1, length + 2}) {
    std::memcpy(bytes.data() + ReadPosAt, &readPos, sizeof readPos);
    const bool ended = readPos == length + 1;
    EXPECT_EQ(Load(bytes), ended) << readPos;
    if (ended) EXPECT_EQ(subtitle->GetPage(), std::string());
  }
}

// The record's length (after the shown flag and three times) names more than the buffer holds.
TEST_F(SubtitleSaveTest, ARecordWhoseTextDoesNotFitTheBufferShowsNothing) {
  std::vector<u8> bytes = SaveSecondPage();
  constexpr size_t LengthAt = 1 + 3 * 4;
  ASSERT_GT(bytes.size(), LengthAt + 4);
  const s32 tooLong = ZCHAROBJ_Subtitle::TextCapacity;
  std::memcpy(bytes.data() + LengthAt, &tooLong, sizeof tooLong);
  LogCapture log;
  EXPECT_FALSE(Load(bytes));
  EXPECT_TRUE(log.Contains("ERROR: the saved subtitle of Line is damaged")) << log.text();
  EXPECT_FALSE(subtitle->IsShowing());
  EXPECT_EQ(Shows(), "");
}

}  // namespace
