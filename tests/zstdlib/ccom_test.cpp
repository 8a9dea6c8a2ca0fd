#include "engine/zstdlib/ccom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/common/lwtest.h"
#include "tests/common/savedrecord.h"

namespace {

constexpr int ComBuffer = 0;

class ComTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// A CGlobalCom with its own memory.
struct GlobalStore {
  explicit GlobalStore(u32 capacity) : memory(new u64[capacity / 8]), com(memory.get(), capacity) {}
  std::unique_ptr<u64[]> memory;
  CGlobalCom com;
};

std::vector<u8> SaveStream(CSharedCom& com) { return SavedRecord(com, ComBuffer); }

bool LoadStream(CSharedCom& com, const std::vector<u8>& bytes) { return LoadRecord(com, bytes, ComBuffer); }

void PutWord(std::vector<u8>& bytes, size_t at, u32 word) { memcpy(&bytes[at], &word, 4); }

// One record of the stream as the packed form holds it.
std::vector<u8> StreamRecord(const std::string& name, const std::vector<u8>& data, s32 row) {
  u32 nameSize = u32(name.size()) + 1;
  u32 size = 12 + nameSize + u32(data.size());
  std::vector<u8> bytes(4 + size + 4);
  PutWord(bytes, 0, size);
  PutWord(bytes, 4, nameSize);
  PutWord(bytes, 12, u32(data.size()));
  memcpy(&bytes[16], name.c_str(), nameSize);
  if (!data.empty()) memcpy(&bytes[16 + nameSize], data.data(), data.size());
  PutWord(bytes, 4 + size, u32(row));
  return bytes;
}

std::vector<u8> EndOfStream() { return {0xFF, 0xFF, 0xFF, 0xFF}; }

TEST_F(ComTest, TypeComesFromTheLongestPrefix) {
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"bFlag", COMTYPE_BOOL},          {"cKey", COMTYPE_CHAR},       {"lCount", COMTYPE_LONG},
      {"fPos", COMTYPE_FLOAT},          {"rHandle", COMTYPE_REF},     {"pObject", COMTYPE_POINTER},
      {"v3Dir", COMTYPE_VEC3},          {"fv3Pos", COMTYPE_FVEC3},    {"m33Rot", COMTYPE_MAT33},
      {"fm33Rot", COMTYPE_FMAT33},      {"strName", COMTYPE_STRING},  {"blkRaw", COMTYPE_BLOCK},
      {"fileSave", COMTYPE_FILE},       {"dataSet", COMTYPE_DATA},    {"grefHero", COMTYPE_GEOMREF},
      {"grftList", COMTYPE_GEOMREFTAB}, {"zmsgHit", COMTYPE_MESSAGE}, {"srefShot", COMTYPE_SOUNDREF},
  };
  for (const Case& c : cases) {
    const CComType* type = CComTypeByName(c.name);
    ASSERT_NE(type, nullptr) << c.name;
    EXPECT_EQ(type->id, c.id) << c.name;
  }
  EXPECT_EQ(CComTypeByName("Strange"), nullptr);
  EXPECT_EQ(CComTypeByName("STRname"), nullptr);  // prefixes are case-sensitive
  EXPECT_EQ(CComTypeById(8), nullptr);
  EXPECT_EQ(CComTypeById(11), nullptr);
  EXPECT_STREQ(CComTypeById(COMTYPE_STRING)->printName, "str ");
}

TEST_F(ComTest, StoringAnotherKindOrAnUnknownTypeIsFatal) {
  CCom com;
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(com.SetLong("fPos", 3), "CSharedCom SetVal error: fPos doesn't match type given");
  EXPECT_TRUE(log.Contains("CSharedCom SetVal error: fPos doesn't match type given"));
  EXPECT_CHECK_FAILS(com.SetFloat("Unprefixed", 1.0f),
                     "CSharedCom SetVal error: Unprefixed has no known type");
  EXPECT_CHECK_FAILS(com.SetLongTyped("x", 1, 8), "CSharedCom SetVal error: x has no known type");
  // A text setter on a variable type whose size it cannot tell.
  EXPECT_CHECK_FAILS(com.SetText("blkRaw", "abc"), "CSharedCom error!!");
  EXPECT_TRUE(log.Contains("CSharedCom error!!"));
}

// A value read as a kind its type does not allow (a number stored as a text, a flag stored as an
// integer) is said once and reads as absent, leaving the reader's default; never a fatal error.
TEST_F(ComTest, AValueReadAsAnotherKindIsSaidOnceAndLeavesTheDefault) {
  CCom com;
  ScopedFatalHook hook(ScopedFatalHook::Count);
  com.SetFloat("fPos", 2.5f);
  com.SetLongTyped("AutoSaveDisabled", 1, COMTYPE_LONG);
  s32 number = 7;
  EXPECT_EQ(com.GetLongValue("fPos", &number), 0u);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(com.GetLongValue("fPos", &number), 0u);
  bool flag = false;
  com.GetBool("AutoSaveDisabled", &flag);
  EXPECT_FALSE(flag);
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(log.Count("ERROR: The value fPos holds a decimal number but is read as a whole number; its "
                      "default is used"),
            1);
  EXPECT_TRUE(
      log.Contains("ERROR: The value AutoSaveDisabled holds a whole number but is read as a "
                   "true-or-false value; its default is used"));
}

// GetInteger reads flags, integers and texts of whole numbers (options are texts) alike.
TEST_F(ComTest, GetIntegerReadsFlagsIntegersAndNumberTexts) {
  CCom com;
  com.SetBoolTyped("Rumble0", 1, COMTYPE_BOOL);
  com.SetLongTyped("MusicV", 80, COMTYPE_LONG);
  com.SetTextTyped("SfxV", " -40 ", COMTYPE_STRING);
  com.SetTextTyped("SpeechV", "loud", COMTYPE_STRING);
  com.SetTextTyped("Huge", "4294967296", COMTYPE_STRING);
  com.SetFloat("fPos", 2.5f);
  const struct {
    const char* name;
    bool read;
    s32 value;
  } cases[] = {{"Rumble0", true, 1}, {"MusicV", true, 80}, {"SfxV", true, -40}, {"SpeechV", false, 5},
               {"Huge", false, 5},   {"fPos", false, 5},   {"Absent", false, 5}};
  for (const auto& c : cases) {
    s32 value = 5;
    EXPECT_EQ(com.GetInteger(c.name, &value), c.read) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  EXPECT_TRUE(log.Contains("ERROR: The value SpeechV holds a text but is read as a whole number"))
      << log.text();
  EXPECT_FALSE(log.Contains("Absent"));
}

TEST_F(ComTest, SettersStoreTheSizeOfTheirType) {
  CCom com;
  com.SetFloat("fPos", 2.5f);
  com.SetText("strName", "Larkspur");
  com.SetLong("zmsgHit", 0x12345);
  s32 words[3] = {12, 7, 9};
  com.SetDataByName("dataSet", words);
  com.SetBool("bOn", true);

  EXPECT_EQ(com.Find("fPos", 0)->dataSize, 4u);
  EXPECT_EQ(com.Find("strName", 0)->dataSize, 9u);  // the terminator included
  EXPECT_STREQ(com.GetText("strName"), "Larkspur");
  EXPECT_EQ(com.Find("zmsgHit", 0)->dataSize, 2u);
  EXPECT_EQ(com.Find("dataSet", 0)->dataSize, 12u);  // the first word gives the size
  bool on = false;
  com.GetBool("bOn", &on);
  EXPECT_TRUE(on);

  float f = 0;
  EXPECT_EQ(com.GetFloatValue("fPos", &f), 4u);
  EXPECT_EQ(f, 2.5f);
  s32 untouched = 77;
  EXPECT_EQ(com.GetLongValue("lMissing", &untouched), 0u);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(com.GetText("strMissing"), nullptr);
  EXPECT_EQ(com.GetType("fPos")->id, COMTYPE_FLOAT);

  // The pointer type keeps the pointer itself.
  int target = 5;
  com.SetDataByName("pTarget", &target);
  int* back = nullptr;
  EXPECT_EQ(com.GetRaw(&back, sizeof back, "pTarget", 0), sizeof(void*));
  EXPECT_EQ(back, &target);
}

TEST_F(ComTest, GettersCopyNoMoreThanTheDestinationHolds) {
  CCom com;
  s32 values[4] = {1, 2, 3, 4};
  com.SetIntArrayByName("lList", values, 4);
  s32 two[3] = {0, 0, -1};
  EXPECT_EQ(com.GetLongs("lList", two, 2), 8u);
  EXPECT_EQ(two[1], 2);
  EXPECT_EQ(two[2], -1);
  EXPECT_TRUE(log.Contains("WARNING: CSharedCom: lList holds 16 bytes, only 8 taken"));

  com.SetText("strLong", "a text longer than eight");
  char small[8];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(com.GetChars("strLong", small, sizeof small), 8u);
  EXPECT_STREQ(small, "a text ");

  ZVec3 v{1, 2, 3};
  com.SetFloatsByName("fv3Pos", &v.x);
  float one = 0;
  EXPECT_EQ(com.GetFloatValue("fv3Pos", &one), 4u);
  ZVec3 back{};
  EXPECT_EQ(com.GetFloats("fv3Pos", &back.x, 3), 12u);
  EXPECT_EQ(back.z, 3.0f);
}

TEST_F(ComTest, NamesCompareWithoutCaseOverTheirWholeSize) {
  CCom com;
  com.SetLong("lAbc", 1);
  EXPECT_TRUE(com.Exists("LABC", 0));
  EXPECT_FALSE(com.Exists("lAbcd", 0));
  EXPECT_FALSE(com.Exists("lAb", 0));
  EXPECT_FALSE(com.Exists("lAbcd", 4));   // four bytes "lAbc" against the stored five
  EXPECT_TRUE(com.Exists("lAbc\0d", 5));  // an explicit size ends the name
  com.SetLongTyped("LABC", 2, COMTYPE_LONG);
  EXPECT_EQ(com.GetCount(), 1);
  EXPECT_TRUE(com.Remove("labc", 0));
  EXPECT_FALSE(com.Remove("labc", 0));
  EXPECT_EQ(com.GetCount(), 0);
}

TEST_F(ComTest, ValuesTakenFromTheStoreItselfSurviveTheirReplacement) {
  CCom com;
  GlobalStore global(256);
  for (CSharedCom* store : {static_cast<CSharedCom*>(&com), static_cast<CSharedCom*>(&global.com)}) {
    store->SetText("strA", "first value");
    store->SetText("strA", store->GetText("strA"));
    EXPECT_STREQ(store->GetText("strA"), "first value");
    store->SetText("strB", store->GetText("strA"));
    EXPECT_STREQ(store->GetText("strB"), "first value");
  }
}

TEST_F(ComTest, CComCopiesAndReportsAFullArea) {
  CCom com;
  com.SetLong("lOne", 1);
  com.SetText("strTwo", "two");
  CCom copy(com);
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_STREQ(copy.GetText("strTwo"), "two");
  CCom other;
  other.SetLong("lOne", 5);
  other.SetFloat("fThree", 3);
  other.CopyFrom(com);
  s32 one = 0;
  other.GetLongValue("lOne", &one);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(other.GetCount(), 3);

  ScopedFatalHook hook(ScopedFatalHook::Count);
  std::vector<u8> big(CCom::AreaSize / 2);
  com.SetBlock("blkA", 0, big.data(), u32(big.size()));
  EXPECT_EQ(hook.calls(), 0);
  com.SetBlock("blkB", 0, big.data(), u32(big.size()));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"the named-value store has room for the value"});
  EXPECT_TRUE(log.Contains("out of memory in com"));
  EXPECT_FALSE(com.Exists("blkB", 0));
  // A replacement that does not fit leaves the old value; one that fits in its room takes it.
  std::vector<u8> huge(CCom::AreaSize - 64);
  com.SetBlock("blkA", 0, huge.data(), u32(huge.size()));
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_EQ(com.Find("blkA", 0)->dataSize, big.size());
  std::vector<u8> larger(CCom::AreaSize / 2 + 1000);
  com.SetBlock("blkA", 0, larger.data(), u32(larger.size()));
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_EQ(com.Find("blkA", 0)->dataSize, larger.size());
  com.Clear();
  com.SetBlock("blkB", 0, big.data(), u32(big.size()));
  EXPECT_TRUE(com.Exists("blkB", 0));
}

TEST_F(ComTest, GlobalComRewritesInPlaceOrAppendsAndCompacts) {
  GlobalStore global(512);
  CGlobalCom& com = global.com;
  com.SetText("strA", "one");
  com.SetText("strB", "two");
  u32 used = com.GetUsed();
  com.SetText("strA", "six");  // same size: stays first
  EXPECT_EQ(com.GetUsed(), used);
  char name[16];
  ASSERT_TRUE(com.GetNameByIndex(name, sizeof name, 0));
  EXPECT_STREQ(name, "strA");

  com.SetText("strA", "a much longer text than before");  // moves to the end
  EXPECT_GT(com.GetUsed(), used);
  ASSERT_TRUE(com.GetNameByIndex(name, sizeof name, 0));
  EXPECT_STREQ(name, "strB");
  ASSERT_TRUE(com.GetNameByIndex(name, sizeof name, 1));
  EXPECT_STREQ(name, "strA");
  EXPECT_FALSE(com.GetNameByIndex(name, sizeof name, 2));

  EXPECT_TRUE(com.Remove("strB", 0));
  u32 live = CComRecord::TotalFor(5, 31);
  log.Clear();
  com.PrintStatus();
  EXPECT_EQ(com.GetUsed(), live);
  EXPECT_TRUE(log.Contains("name:strA"));
  EXPECT_FALSE(log.Contains("name:strB"));
  EXPECT_TRUE(log.Contains("memory used:" + std::to_string(live)));
  EXPECT_TRUE(log.Contains("memory free:" + std::to_string(512 - live)));

  ScopedFatalHook hook(ScopedFatalHook::Count);
  char tooSmall[4];
  EXPECT_FALSE(com.GetNameByIndex(tooSmall, sizeof tooSmall, 0));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"dest && destSize >= record->nameSize + 1"});
}

TEST_F(ComTest, GlobalComCompactsBeforeItRunsOut) {
  GlobalStore global(160);
  CGlobalCom& com = global.com;
  ScopedFatalHook hook(ScopedFatalHook::Count);
  for (int i = 0; i < 20; ++i) com.SetLong("lValue", i);  // each rewrite reuses its place
  com.SetText("strA", "xx");
  for (int i = 0; i < 20; ++i) com.SetText("strA", i % 2 ? "short" : "a longer text");
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_STREQ(com.GetText("strA"), "short");
  std::vector<u8> big(200);
  com.SetBlock("blkBig", 0, big.data(), u32(big.size()));
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"the global named-value store has room for the value"});
  EXPECT_TRUE(log.Contains("out of memory in global com"));
  EXPECT_STREQ(com.GetText("strA"), "short");
  com.SetText("strA", std::string(150, 'z').c_str());
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_STREQ(com.GetText("strA"), "short");
}

// One value of every type goes through the stream and comes back the same; pointers are not saved.
TEST_F(ComTest, AllEighteenTypesSurviveSaveAndLoad) {
  CCom com;
  ZVec3 v{1, 2, 3};
  ZMat3 m;
  m.SetIdentity();
  s32 data[3] = {12, 34, 56};
  u8 block[5] = {1, 2, 3, 4, 5};
  REFTAB refs(8, 0);
  refs.Add(7);
  refs.Add(9);
  int target = 0;
  com.SetBool("bOn", true);
  com.SetChar("cKey", 'k');
  com.SetLong("lCount", -42);
  com.SetFloat("fSpeed", 1.5f);
  com.SetLongTyped("rHandle", 0x40001, COMTYPE_REF);
  com.SetDataByName("pTarget", &target);
  com.SetFloatsByName("v3Dir", &v.x);
  com.SetFloatsByName("fv3Pos", &v.x);
  com.SetFloatsByName("m33Rot", &m.r[0].x);
  com.SetFloatsByName("fm33Rot", &m.r[0].x);
  com.SetText("strName", "hero");
  com.SetBlock("blkRaw", 0, block, sizeof block);
  com.SetText("fileSave", "save\\slot1");
  com.SetDataByName("dataSet", data);
  com.SetLong("grefHero", 17);
  com.SetRefTabTyped("grftList", &refs, COMTYPE_GEOMREFTAB);
  com.SetLong("zmsgHit", 300);
  com.SetLong("srefShot", 5);

  std::vector<u8> stream = SaveStream(com);
  CCom back;
  GlobalStore global(2048);
  for (CSharedCom* store : {static_cast<CSharedCom*>(&back), static_cast<CSharedCom*>(&global.com)}) {
    store->SetLong("lStale", 1);  // loading clears first
    ASSERT_TRUE(LoadStream(*store, stream));
    EXPECT_FALSE(store->Exists("lStale", 0));
    EXPECT_FALSE(store->Exists("pTarget", 0));
    for (const char* name :
         {"bOn", "cKey", "lCount", "fSpeed", "rHandle", "v3Dir", "fv3Pos", "m33Rot", "fm33Rot", "strName",
          "blkRaw", "fileSave", "dataSet", "grefHero", "grftList", "zmsgHit", "srefShot"}) {
      CComRecord* original = com.Find(name, 0);
      CComRecord* loaded = store->Find(name, 0);
      ASSERT_NE(loaded, nullptr) << name;
      EXPECT_EQ(loaded->Type(), original->Type()) << name;
      ASSERT_EQ(loaded->dataSize, original->dataSize) << name;
      EXPECT_EQ(memcmp(loaded->Data(), original->Data(), loaded->dataSize), 0) << name;
    }
    s32 list[3] = {};
    store->GetLongs("grftList", list, 3);
    EXPECT_EQ(list[0], 12);
    EXPECT_EQ(list[2], 9);
  }
  // Both stores write the same stream for the same values in the same order.
  EXPECT_EQ(SaveStream(back), SaveStream(global.com));
}

// Every form a setter gives a value of a fixed-size type, arrays above all, loads back as it was
// saved: a stream the program has just written never reads as damaged.
struct ArrayForm {
  const char* name;  // the value's name, its prefix giving the type
  u32 size;
  void (*set)(CSharedCom& com, const char* name);
};

class ComArrayFormTest : public ComTest, public ::testing::WithParamInterface<ArrayForm> {};

TEST_P(ComArrayFormTest, SurvivesSaveAndLoadInBothStores) {
  const ArrayForm& form = GetParam();
  CCom com;
  form.set(com, form.name);
  CComRecord* original = com.Find(form.name, 0);
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(original->dataSize, form.size);
  std::vector<u8> stream = SaveStream(com);
  CCom back;
  GlobalStore global(2048);
  for (CSharedCom* store : {static_cast<CSharedCom*>(&back), static_cast<CSharedCom*>(&global.com)}) {
    ASSERT_TRUE(LoadStream(*store, stream)) << log.text();
    CComRecord* loaded = store->Find(form.name, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Type(), original->Type());
    ASSERT_EQ(loaded->dataSize, original->dataSize);
    EXPECT_EQ(memcmp(loaded->Data(), original->Data(), loaded->dataSize), 0);
  }
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

const s32 Words[9] = {24, 28, 40, -1, 7, 0x7FFFFFFF, 3, 2, 1};
const float Floats[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3, -4, -5, -6, -7, -8, -9};

INSTANTIATE_TEST_SUITE_P(
    Forms, ComArrayFormTest,
    ::testing::Values(
        // The scene value the sample's camera reads its background colour from.
        ArrayForm{"lCameraBackColor", 12,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayByName(n, Words, 3); }},
        ArrayForm{"CameraBackColor", 12,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 3, COMTYPE_LONG); }},
        ArrayForm{"lOne", 4,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 1, COMTYPE_LONG); }},
        ArrayForm{"fCurve", 20,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 5, COMTYPE_FLOAT); }},
        ArrayForm{"rHandles", 8,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 2, COMTYPE_REF); }},
        ArrayForm{"v3Path", 24,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 6, COMTYPE_VEC3); }},
        ArrayForm{"v3Part", 4,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 1, COMTYPE_VEC3); }},
        ArrayForm{"fv3Points", 36,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 9, COMTYPE_FVEC3); }},
        ArrayForm{"m33Pair", 72,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 18, COMTYPE_MAT33); }},
        ArrayForm{"fm33Pair", 72,
                  [](CSharedCom& c, const char* n) { c.SetFloatArrayTyped(n, Floats, 18, COMTYPE_FMAT33); }},
        ArrayForm{"cKeys", 12, [](CSharedCom& c, const char* n) { c.SetCharArrayByName(n, Words, 3); }},
        ArrayForm{"cBytes", 5, [](CSharedCom& c, const char* n) { c.SetBytesByName(n, "abcde", 5); }},
        ArrayForm{"grefSquad", 16,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 4, COMTYPE_GEOMREF); }},
        ArrayForm{"zmsgOne", 2,
                  [](CSharedCom& c, const char* n) { c.SetLongTyped(n, 300, COMTYPE_MESSAGE); }},
        ArrayForm{"zmsgPair", 8,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 2, COMTYPE_MESSAGE); }},
        ArrayForm{"srefShots", 12,
                  [](CSharedCom& c, const char* n) { c.SetIntArrayTyped(n, Words, 3, COMTYPE_SOUNDREF); }}),
    [](const ::testing::TestParamInfo<ArrayForm>& info) { return std::string(info.param.name); });

TEST_F(ComTest, StreamKeepsThePackedRecordForm) {
  CCom com;
  com.SetLong("lA", 0x01020304);
  std::vector<u8> expected = StreamRecord("lA", {4, 3, 2, 1}, COMTYPE_LONG);
  std::vector<u8> end = EndOfStream();
  expected.insert(expected.end(), end.begin(), end.end());
  EXPECT_EQ(SaveStream(com), expected);
}

// A store saves its values by name, whatever order they were set, reset and removed in: a loaded
// game saved again gives the same bytes.
TEST_F(ComTest, TheStreamDoesNotDependOnTheOrderValuesWereSetIn) {
  CCom first;
  first.SetLong("lB", 2);
  first.SetLong("la", 1);
  first.SetText("strC", "c");
  first.SetLong("lGone", 9);
  first.SetLong("lB", 3);
  first.Remove("lGone", 0);
  CCom second;
  second.SetText("strC", "c");
  second.SetLong("lB", 3);
  second.SetLong("la", 1);
  const std::vector<u8> stream = SaveStream(first);
  EXPECT_EQ(SaveStream(second), stream);
  CCom loaded;
  ASSERT_TRUE(LoadStream(loaded, stream));
  loaded.SetLong("la", 1);
  EXPECT_EQ(SaveStream(loaded), stream);
}

TEST_F(ComTest, DamagedStreamsFailTheLoad) {
  std::vector<u8> good = StreamRecord("lGood", {1, 0, 0, 0}, 2);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"type row beyond the table", StreamRecord("lX", {1, 0, 0, 0}, 18)},
      {"negative type row", StreamRecord("lX", {1, 0, 0, 0}, -2)},
      {"fixed size not kept", StreamRecord("lX", {1, 0}, 2)},
      {"text without terminator", StreamRecord("strX", {'a', 'b'}, 10)},
      {"data longer than its record", StreamRecord("dataX", {200, 0, 0, 0}, 13)},
      {"name without terminator",
       [] {
         auto r = StreamRecord("lX", {1, 0, 0, 0}, 2);
         r[16 + 2] = 'y';
         return r;
       }()},
      {"sizes that disagree",
       [] {
         auto r = StreamRecord("lX", {1, 0, 0, 0}, 2);
         PutWord(r, 4, 200);
         return r;
       }()},
      {"record size beyond the store",
       [] {
         auto r = StreamRecord("lX", {1, 0, 0, 0}, 2);
         PutWord(r, 0, 0x7FFFFFF0);
         return r;
       }()},
      {"stream ends without -1", {}},
  };
  for (Case& c : cases) {
    std::vector<u8> stream = good;
    stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
    if (!c.bytes.empty()) {
      std::vector<u8> end = EndOfStream();
      stream.insert(stream.end(), end.begin(), end.end());
    }
    CCom com;
    log.Clear();
    EXPECT_FALSE(LoadStream(com, stream)) << c.what;
    EXPECT_EQ(com.GetCount(), 0) << c.what;
    EXPECT_TRUE(log.Contains("ERROR: damaged named-value stream")) << c.what;
  }
  // A stream with more than the store holds fails too, without a fatal error.
  GlobalStore global(64);
  std::vector<u8> stream = StreamRecord("strBig", std::vector<u8>(60, 'a'), 10);
  stream[stream.size() - 5] = 0;
  EXPECT_FALSE(LoadStream(global.com, stream));
}

const char* GeomName(s32 ref) { return ref == 3 ? "Hero" : nullptr; }

TEST_F(ComTest, PrintStatusDescribesEachValueByType) {
  CCom com;
  s32 list[3] = {1, 2, 3};
  float floats[2] = {0.5f, 2.0f};
  s32 data[2] = {8, 0};
  com.SetLong("lOne", 7);
  com.SetIntArrayByName("lList", list, 3);
  com.SetFloat("fOne", 1.25f);
  com.SetFloatArrayTyped("fList", floats, 2, COMTYPE_FLOAT);
  com.SetLongTyped("rHandle", 0xAB, COMTYPE_REF);
  com.SetText("strName", "hero");
  com.SetDataByName("dataSet", data);
  com.SetLong("grefHero", 3);
  com.SetLong("grefGone", 4);
  com.SetLong("grefNone", -1);
  com.SetBool("bOn", true);
  CSharedCom::SetGeomNameLookup(GeomName);
  com.PrintStatus();
  CSharedCom::SetGeomNameLookup(nullptr);
  for (const char* line :
       {"CCom::PrintStatus", "int32   lOne                7", "int32   lList[3]            1,2,3",
        "float  fOne                1.2", "float  fList[2]            0.5,2.0", "REF \"rHandle\" 000000ab",
        "Name \"strName\" Value \"hero\" Type str ", "Name \"dataSet\" Length 8 Type data",
        "Name \"grefHero\" Value \"Hero\" Type gref", "Name \"grefGone\" Value \"No Geom\" Type gref",
        "Name \"grefNone\" Value \"No Geom\" Type gref", "Name \"bOn\" Type b   "}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

}  // namespace
