// The program on a damaged copy of the sample scene. Damage the load can find fails the load
// cleanly (the error scene is asked for, the run goes on to its end): a primitive part whose
// records drawing could not read among it, named by its file and byte. Damage that only shows
// while the scene runs stops the routine or script process that met it, and the run goes on. A
// damaged quick save is refused and the game goes on as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zwindows/zfont.h"
#include "tests/common/programrun.h"
#include "tests/common/savepartfile.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/frontend/samplefrontend.h"
#include "tools/scenewriter/fontwriter.h"

namespace {

using Bytes = std::vector<u8>;

constexpr size_t FontHeaderBytes = ZFontData::HeaderBytes;
constexpr size_t FontGlyphBytes = ZFontData::GlyphBytes;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ScenePart(const ProgramRun& run, const char* extension) {
  return run.ProjectPath() + "/SCENES/Sample." + extension;
}

// The run ended by itself at AutoExit, without a trap, a signal or a sanitizer report, and gave
// back every block of the engine's heap.
void ExpectCleanEnd(const ProgramRun& run, int exitCode) {
  EXPECT_EQ(exitCode, 0) << run.Output();
  EXPECT_TRUE(run.OutputContains("AutoExit OK!")) << run.Output();
  EXPECT_FALSE(run.OutputContains("Sanitizer")) << run.Output();
  EXPECT_FALSE(run.OutputContains("runtime error")) << run.Output();
  EXPECT_FALSE(run.OutputContains("was not freed")) << run.Output();
}

// The offset of the 'KEYS' chunk's data in the buf part (the fan's keys), or 0.
size_t KeysData(const Bytes& buf) {
  const u8 tag[] = {'S', 'Y', 'E', 'K'};
  auto at = std::search(buf.begin(), buf.end(), std::begin(tag), std::end(tag));
  return at == buf.end() ? 0 : size_t(at - buf.begin()) + 8;
}

// The fan's 'KEYS' chunk counts more keys than the buf part holds.
void CountTooManyKeys(Bytes& buf) {
  const size_t data = KeysData(buf);
  if (data != 0 && data + 4 <= buf.size()) StoreLE32(buf.data() + data, 0x00FFFFFF);
}

// Whether a mesh record lies at the offset: one vertex set, its vertex array, bounds block and index
// block inside the part, and strips that fill the index block and name its vertices only.
bool IsMeshRecord(const Bytes& prm, size_t at) {
  using R = ZPrimRecord;
  if (at + R::MeshBytes > prm.size()) return false;
  const u8* record = &prm[at];
  const u32 vertices = R::Get<u16>(record, R::VertexCountAt), indices = R::Get<u32>(record, R::IndicesAt);
  const u32 words = R::Get<u32>(record, R::IndexWordsAt), bounds = R::Get<u32>(record, R::BoundsAt);
  const u32 vertexArray = R::Get<u32>(record, R::VerticesAt);
  if (R::GetType(record) != PRIMTYPE_MESH || R::Get<u32>(record, R::VertexSetsAt) != 1 || vertices == 0 ||
      words == 0 || !indices || !bounds || !vertexArray || u64(indices) + 2 * u64(words) > prm.size() ||
      u64(bounds) + R::BoundsBytes > prm.size() ||
      u64(vertexArray) + u64(vertices) * R::VertexBytes > prm.size())
    return false;
  u32 word = 1;
  for (u32 strip = 0, strips = LoadLE16(&prm[indices]); strip < strips; ++strip) {
    if (word >= words) return false;
    const u32 length = LoadLE16(&prm[indices + 2 * word]);
    if (length > words - word - 1) return false;
    for (u32 i = 1; i <= length; ++i)
      if (LoadLE16(&prm[indices + 2 * (word + i)]) >= vertices) return false;
    word += 1 + length;
  }
  return word == words;
}

// The first mesh record of the primitive part (the hall's shell, which the camera sees), or 0.
size_t FirstMeshRecord(const Bytes& prm) {
  for (size_t at = 8; at + ZPrimRecord::MeshBytes <= prm.size(); at += 4)
    if (IsMeshRecord(prm, at)) return at;
  return 0;
}

// Damages a field of the first mesh record of the primitive part.
template <class T, u32 Field, T Value>
void SetMeshField(Bytes& prm) {
  const size_t mesh = FirstMeshRecord(prm);
  ASSERT_NE(mesh, 0u);
  ZPrimRecord::Put<T>(&prm[mesh], Field, Value);
}

// The first strip of the first mesh record reaches past its index block.
void LengthenFirstStrip(Bytes& prm) {
  const size_t mesh = FirstMeshRecord(prm);
  ASSERT_NE(mesh, 0u);
  StoreLE16(&prm[ZPrimRecord::Get<u32>(&prm[mesh], ZPrimRecord::IndicesAt) + 2], 0xFFFF);
}

struct PartDamage {
  const char* name;
  const char* file;  // below the project
  void (*damage)(Bytes& bytes);
  const char* expectedLine;  // null: the scene loads
};

class DamagedScenePart : public ::testing::TestWithParam<PartDamage> {};

TEST_P(DamagedScenePart, NeverEndsTheRun) {
  const PartDamage& damage = GetParam();
  ProgramRun run;
  std::string path = run.ProjectPath() + "/" + damage.file;
  Bytes bytes = ReadBytes(path);
  ASSERT_FALSE(bytes.empty());
  damage.damage(bytes);
  WriteBytes(path, bytes);
  run.Option("AutoExit 0.3");
  ExpectCleanEnd(run, run.Run());
  if (damage.expectedLine) {
    // The load's own check names the damage; the check that ends the load may say what it held.
    EXPECT_TRUE(run.OutputContains(damage.expectedLine)) << run.Output();
    EXPECT_TRUE(run.OutputContains("Fatal error while scene")) << run.Output();
  } else {
    EXPECT_FALSE(run.OutputContains("Check failed")) << run.Output();
    EXPECT_FALSE(run.OutputContains("Fatal error while scene")) << run.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DamagedScenePart,
    ::testing::Values(
        // The header names more bytes than the file holds.
        PartDamage{"TexturePartCutShort", "SCENES/Sample.tex", [](Bytes& b) { b.resize(b.size() / 2); },
                   "ERROR: Damaged texture part"},
        PartDamage{"TextureHeaderZeroed", "SCENES/Sample.tex",
                   [](Bytes& b) { std::fill(b.begin(), b.begin() + 64, u8(0)); },
                   "ERROR: Damaged texture part"},
        // Cut to nothing while the hall's records name its textures: it would be drawn untextured.
        PartDamage{"TexturePartEmpty", "SCENES/Sample.tex", [](Bytes& b) { b.clear(); },
                   "ERROR: Damaged texture part"},
        // The fan's key arrays reach past the end.
        PartDamage{"BufKeysPastTheEnd", "SCENES/Sample.buf", CountTooManyKeys,
                   "reaches past the scene's buf data"},
        // What drawing would meet a few frames after the load: a strip past its index block, a
        // record naming a draw entry of the drawing's own, a vertex array past the part's end.
        PartDamage{"PrimitivePartCutShort", "SCENES/Sample.prm", [](Bytes& b) { b.resize(b.size() / 2); },
                   "past the part's end"},
        PartDamage{"PrimitiveStripPastItsBlock", "SCENES/Sample.prm", LengthenFirstStrip,
                   "reaching past its index block"},
        PartDamage{"PrimitiveNamingADrawEntry", "SCENES/Sample.prm",
                   SetMeshField<u16, ZPrimRecord::DrawIdAt, 3>, "which only drawing gives"},
        // The crate's script image: its load gives back the file's bytes it read.
        PartDamage{"ScriptCutShort", "SCRIPTS/Crate.ppo", [](Bytes& b) { b.resize(b.size() / 2); },
                   "Stop! Damaged .ppo image"},
        PartDamage{"PrimitiveVerticesPastTheEnd", "SCENES/Sample.prm",
                   SetMeshField<u32, ZPrimRecord::VerticesAt, 0x7FFFFFF0>, "has its vertex array"}),
    [](const ::testing::TestParamInfo<PartDamage>& info) { return std::string(info.param.name); });

// A part of a sample scene whose own header or tables do not fit it: the load says so in a line
// naming the part; a scene that cannot be built from it goes to the load error, the others run on
// with what still reads (texts shown by their keys, nothing loaded ahead, the sets that open).
struct SamplePartDamage {
  const char* name;
  const char* scene;  // below SCENES, without its extension
  const char* part;
  void (*damage)(Bytes& bytes);
  const char* expectedLine;
  bool endsLoad;
};

class DamagedSamplePart : public ::testing::TestWithParam<SamplePartDamage> {};

TEST_P(DamagedSamplePart, IsSaidNamingThePart) {
  const SamplePartDamage& damage = GetParam();
  ProgramRun run;
  std::string file = std::string(damage.scene) + "." + damage.part;
  std::replace(file.begin(), file.end(), '\\', '/');
  const std::string path = run.ProjectPath() + "/SCENES/" + file;
  Bytes bytes = ReadBytes(path);
  ASSERT_FALSE(bytes.empty()) << path;
  damage.damage(bytes);
  WriteBytes(path, bytes);
  run.Scene(damage.scene).Option("AutoExit 0.3");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains(damage.expectedLine)) << run.Output();
  // The packed scene (the gms part with the buf part's names) is named by its gms part.
  const bool packed = std::string(damage.part) == "buf";
  EXPECT_TRUE(
      run.OutputContains(std::string(damage.scene) + (packed ? ".gms" : "." + std::string(damage.part))))
      << run.Output();
  EXPECT_EQ(run.OutputContains("Fatal error while scene"), damage.endsLoad) << run.Output();
}

void ZeroHeader(Bytes& b) { std::fill(b.begin(), b.begin() + std::min<long>(long(b.size()), 64), u8(0)); }

INSTANTIATE_TEST_SUITE_P(
    Samples, DamagedSamplePart,
    ::testing::Values(
        // Walls, floor and characters would not be drawn, only the HUD over black.
        SamplePartDamage{"LevelPrimitivesHeaderZeroed", "SampleLevel", "prm", ZeroHeader,
                         "ERROR: Damaged primitive part", true},
        SamplePartDamage{"LevelTextsCutToHalf", "SampleLevel", "loc",
                         [](Bytes& b) { b.resize(b.size() / 2); }, "ERROR: Damaged locale part", false},
        SamplePartDamage{"DepotNamesZeroed", "SampleDepot", "buf", ZeroHeader,
                         "object without a name in the buf data", true},
        SamplePartDamage{"DepotAnimationsCutToHalf", "SampleDepot", "anm",
                         [](Bytes& b) { b.resize(b.size() / 2); }, "ERROR: Damaged animation part", false},
        SamplePartDamage{"SampleResourceListHeaderZeroed", "Sample", "sup", ZeroHeader,
                         "ERROR: Damaged sup part", false},
        // Characters stood elsewhere, nothing said; the level goes on without the part's collision.
        SamplePartDamage{"LevelObjectCollisionOneByteShort", "SampleLevel", "oct",
                         [](Bytes& b) { b.pop_back(); }, "ERROR: Damaged object collision part", false},
        SamplePartDamage{"DepotVolumesHeaderZeroed", "SampleDepot", "rmc", ZeroHeader,
                         "ERROR: Damaged collision volume part", false},
        // The camp's menu names its textures through its font and pictures: its letters and map
        // would be drawn as plain blocks.
        SamplePartDamage{"HubTexturesCutToNothing", SampleHubNames::HubScene, "tex",
                         [](Bytes& b) { b.clear(); }, "it is empty, but font resource", true}),
    [](const ::testing::TestParamInfo<SamplePartDamage>& info) { return std::string(info.param.name); });

// The front end's window resources on their own: a resource of the sprite system (its record and its
// data in a scene's primitive part) damaged while the rest of the part is whole. A resource refused is
// said in a line and the screens go on without it (the loading screen swaps itself for the menu, the
// menus show); none ends the run.
struct ResourceDamage {
  const char* name;
  void (*damage)(u8* record);  // the resource record, its data behind it
  const char* expectedLine;    // null: the resource is taken
};

// The record of a resource whose data opens with the given bytes (its second word says the data
// follows it), or null.
u8* ResourceRecord(Bytes& prm, const std::vector<u8>& dataStart) {
  Bytes pattern(8, 0);
  StoreLE32(&pattern[4], 8);
  pattern.insert(pattern.end(), dataStart.begin(), dataStart.end());
  auto at = std::search(prm.begin(), prm.end(), pattern.begin(), pattern.end());
  return at == prm.end() ? nullptr : &*at;
}

// Damages the resource found in the scene's primitive part, whose data takes the given bytes, and
// plays the front end from its loader to the menu.
void PlayFrontEndWithDamagedResource(const char* scene, const std::vector<u8>& dataStart, size_t dataBytes,
                                     const ResourceDamage& damage) {
  ProgramRun run;
  const std::string path = run.ProjectPath() + "/SCENES/" + scene + ".prm";
  Bytes prm = ReadBytes(path);
  u8* record = ResourceRecord(prm, dataStart);
  ASSERT_NE(record, nullptr);
  ASSERT_LE(size_t(record - prm.data()) + 8 + dataBytes, prm.size());
  damage.damage(record);
  WriteBytes(path, prm);
  run.Scene(SampleFrontEnd::LoaderScene).Option("AutoExit 2").HangGuard(600);
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains(std::string("Execute Push Scene ") + SampleFrontEnd::MenuScene))
      << run.Output();
  EXPECT_FALSE(run.OutputContains("Fatal error while scene")) << run.Output();
  if (damage.expectedLine) EXPECT_TRUE(run.OutputContains(damage.expectedLine)) << run.Output();
}

// The small bitmap font's glyphs: printable ASCII.
constexpr size_t SmallBitmapGlyphs = 126 - 32 + 1;

class DamagedFontResource : public ::testing::TestWithParam<ResourceDamage> {};

TEST_P(DamagedFontResource, IsSaidAndTheMenusGoOn) {
  const std::vector<u8> font = FontResourceData(SmallBitmapFont::LineHeight, SmallBitmapFont::LineHeight,
                                                SmallBitmapFont::Glyphs(0), {});
  PlayFrontEndWithDamagedResource(SampleFrontEnd::MenuScene, {font.begin(), font.begin() + FontHeaderBytes},
                                  FontHeaderBytes + SmallBitmapGlyphs * FontGlyphBytes, GetParam());
}

constexpr size_t GlyphCountAt = 8 + 8;
// the record's two words, then the header's third word

INSTANTIATE_TEST_SUITE_P(
    MenuFont, DamagedFontResource,
    ::testing::Values(
        ResourceDamage{"RecordPointsPastThePart", [](u8* r) { StoreLE32(r + 4, 0x7FFFFFF0); },
                       "does not lie inside the primitive buffer"},
        ResourceDamage{"GlyphsPastThePart", [](u8* r) { StoreLE32(r + GlyphCountAt, 0x00FFFFFF); },
                       "ERROR: Font resource"},
        ResourceDamage{"NoGlyphs", [](u8* r) { StoreLE32(r + GlyphCountAt, 0); }, "ERROR: Font resource"},
        ResourceDamage{"HeaderZeroed", [](u8* r) { std::fill(r + 8, r + 8 + FontHeaderBytes, u8(0)); },
                       "ERROR: Font resource"},
        // Codes out of order and textures no sprite has: the font is taken, its texts drawn oddly.
        ResourceDamage{"GlyphsFlipped",
                       [](u8* r) {
                         for (size_t i = 0; i < SmallBitmapGlyphs * FontGlyphBytes; i += 7)
                           r[8 + FontHeaderBytes + i] ^= 0x5A;
                       },
                       nullptr}),
    [](const ::testing::TestParamInfo<ResourceDamage>& info) { return std::string(info.param.name); });

// The loading screen's picture: its one quad and one sprite (the texture, the sprite's quad count and
// first quad) behind the record's two words.
constexpr size_t QuadCountAt = 8;
constexpr size_t QuadAt = QuadCountAt + 4;
constexpr size_t SpriteCountAt = QuadAt + sizeof(ZSpriteQuad);
constexpr size_t SpriteTextureAt = SpriteCountAt + 4;
constexpr size_t SpriteQuadsAt = SpriteTextureAt + 4;
constexpr size_t PictureBytes = SpriteQuadsAt + 8 - QuadCountAt;  // the data behind the record

class DamagedPictureResource : public ::testing::TestWithParam<ResourceDamage> {};

TEST_P(DamagedPictureResource, IsSaidAndTheLoadingScreenGoesOn) {
  PlayFrontEndWithDamagedResource(SampleFrontEnd::LoaderScene, SampleFrontEnd::LoaderPictureData(),
                                  PictureBytes, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    LoaderPicture, DamagedPictureResource,
    ::testing::Values(ResourceDamage{"RecordPointsPastThePart", [](u8* r) { StoreLE32(r + 4, 0x7FFFFFF0); },
                                     "does not lie inside the primitive buffer"},
                      ResourceDamage{"QuadsPastThePart",
                                     [](u8* r) { StoreLE32(r + QuadCountAt, 0x00FFFFFF); },
                                     "is refused: its quads overrun its data"},
                      ResourceDamage{"MoreSpritesThanQuads", [](u8* r) { StoreLE32(r + SpriteCountAt, 2); },
                                     "is refused: its sprites overrun its data"},
                      ResourceDamage{"SpritePastItsQuads", [](u8* r) { StoreLE32(r + SpriteQuadsAt, 7); },
                                     "is refused: a sprite reaches past its quads"},
                      ResourceDamage{"TexturePastTheTable",
                                     [](u8* r) { StoreLE32(r + SpriteTextureAt, 0xFFFFFFFF); },
                                     "is refused: a sprite names a texture past the texture table"},
                      // No quads: the picture shows nothing. Its quad's numbers flipped (not a number, out of
                      // every range): it is taken and drawn oddly.
                      ResourceDamage{"NoQuads", [](u8* r) { StoreLE32(r + QuadCountAt, 0); }, nullptr},
                      ResourceDamage{"QuadFlipped",
                                     [](u8* r) {
                                       for (size_t i = 0; i < sizeof(ZSpriteQuad); i += 3)
                                         r[QuadAt + i] ^= 0x7F;
                                     },
                                     nullptr}),
    [](const ::testing::TestParamInfo<ResourceDamage>& info) { return std::string(info.param.name); });

// Keys out of order show only when the fan turns: its routine stops, the rest runs on.
TEST(DamagedSceneProgram, KeysOutOfOrderStopOnlyTheFansRoutine) {
  ProgramRun run;
  std::string path = ScenePart(run, "buf");
  Bytes buf = ReadBytes(path);
  size_t data = KeysData(buf);
  ASSERT_NE(data, 0u);
  ASSERT_LE(data + 40, buf.size());
  u32 count = LoadLE32(&buf[data]);
  ASSERT_GT(count, 3u);
  // Both key->frame tables (one byte an entry) place every key from the second to the one before
  // the last at frame 0: the first frames, which the load places the fan at, still read well.
  for (int table : {1, 4}) {
    size_t offset = LoadLE32(&buf[data + 16 + 4 * size_t(table)]);
    ASSERT_LE(offset + count, buf.size());
    ASSERT_EQ(buf[offset], 8) << "entries of one byte";
    for (size_t entry = 2; entry + 1 < count; ++entry) buf[offset + entry] = 0;
  }
  WriteBytes(path, buf);
  run.Option("AutoExit 0.5");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("ERROR: Routine")) << run.Output();
  EXPECT_TRUE(run.OutputContains("of Fan stopped at the failed check")) << run.Output();
  EXPECT_EQ(run.OutputCount("of Fan stopped"), 1) << "a stopped routine takes no more events";
}

// The crate's script calls its geom's interface through a slot that holds no object: the script
// exception ends the crate's process, and the run goes on.
TEST(DamagedSceneProgram, AScriptExceptionEndsOnlyItsProcess) {
  ProgramRun run;
  std::string path = run.ProjectPath() + "/SCRIPTS/Crate.ppo";
  Bytes image = ReadBytes(path);
  // CALLNV <object slot> <name> <method 2, GetWorldPos> <three results, no arguments>
  const u8 call[] = {2, 0, 3, 0, 0, 0};
  size_t found = 0;
  for (size_t at = 0; at + 11 <= image.size() && !found; ++at) {
    if (image[at] == ScriptOp::CALLNV && std::equal(std::begin(call), std::end(call), image.begin() + at + 5))
      found = at;
  }
  ASSERT_NE(found, 0u);
  // The slot before the geom's is the control word: a number, no object.
  u16 slot = LoadLE16(&image[found + 1]);
  ASSERT_GT(slot, 0);
  u16 noObject = u16(slot - (slot >= 8 ? 4 : 1));
  image[found + 1] = u8(noObject);
  image[found + 2] = u8(noObject >> 8);
  WriteBytes(path, image);
  run.Option("AutoExit 0.5").Option("ScriptDebugPrint");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("RAISE_EXCEPTION Native call without an object")) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: The script process of")) << run.Output();
  EXPECT_EQ(run.OutputCount("RAISE_EXCEPTION"), 1) << "the ended process runs no more";
}

// A quick save with one byte of a part changed on the disk: its check finds it before anything is
// restored; the quick load is refused in plain words and the scene runs on to the end of the run.
// One run saves; each part in turn is damaged in a copy of that save, the other parts as saved.
TEST(DamagedSceneProgram, AQuickSaveDamagedOnTheDiskIsRefusedByItsCheck) {
  constexpr int Parts = 3;
  ProgramRun run;
  run.Script("20 tap Ctrl+S\n").Option("AutoExit 0.5");
  ExpectCleanEnd(run, run.Run());
  const auto partPath = [&run](int part) { return run.ProjectPath() + "/Save/1." + std::to_string(part); };
  std::vector<Bytes> saved;
  for (int part = 1; part <= Parts; ++part) {
    saved.push_back(ReadBytes(partPath(part)));
    ASSERT_GT(saved.back().size(), 40u) << part << run.Output();
  }
  for (int part = 1; part <= Parts; ++part) {
    SCOPED_TRACE(part);
    for (int other = 1; other <= Parts; ++other) {
      Bytes bytes = saved[size_t(other - 1)];
      if (other == part) bytes[bytes.size() / 2] ^= 0x08;
      WriteBytes(partPath(other), bytes);
    }

    run.Script("20 tap Ctrl+L\n").Option("AutoExit 1.0");
    ExpectCleanEnd(run, run.Run());
    EXPECT_TRUE(
        run.OutputContains("ERROR: Savegame part is damaged: its checksum does not match its contents"))
        << run.Output();
    EXPECT_TRUE(
        run.OutputContains("ERROR: Savegame slot 1 is damaged; nothing was loaded and the game goes on. "
                           "Save again to replace it."))
        << run.Output();
    EXPECT_EQ(run.OutputCount("Execute Push Scene"), 1) << "only the start: nothing was queued";
  }
}

// A part the scene can go without stands there but cannot be read (a folder in its place): that is
// said, and the scene runs without it.
struct UnreadablePart {
  const char* name;
  const char* part;
  std::vector<const char*> lines;  // each in the output
};

class UnreadableScenePart : public ::testing::TestWithParam<UnreadablePart> {};

TEST_P(UnreadableScenePart, IsSaidAndTheSceneRunsWithoutIt) {
  const UnreadablePart& unreadable = GetParam();
  ProgramRun run;
  const std::string file = ScenePart(run, unreadable.part);
  ASSERT_EQ(std::remove(file.c_str()), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  run.Option("AutoExit 0.3");
  ExpectCleanEnd(run, run.Run());
  for (const char* line : unreadable.lines)
    EXPECT_TRUE(run.OutputContains(line)) << line << "\n" << run.Output();
  EXPECT_FALSE(run.OutputContains("Fatal error while scene")) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Parts, UnreadableScenePart,
    ::testing::Values(
        UnreadablePart{"Texts",
                       "loc",
                       {"ERROR: The scene's texts ",
                        "could not be read; check that the file is readable, or install the game again"}},
        // The scene would be silent.
        UnreadablePart{"SoundBank",
                       "snd",
                       {"ERROR: Damaged sound bank part ",
                        "Sample.snd: it cannot be read; the scene goes on without its sounds"}}),
    [](const ::testing::TestParamInfo<UnreadablePart>& info) { return std::string(info.param.name); });

// A quick save whose state part, flipped by one bit, deletes a node the scene does not have: the quick
// load names the damage and refuses the slot, and the scene runs on (the fan turns in the pictures
// after it) to the end of the run.
TEST(DamagedSceneProgram, AQuickLoadOfAStatePartThatDoesNotFitTheSceneLeavesTheGameRunning) {
  ProgramRun run;
  run.Script("20 tap Ctrl+S\n").Option("AutoExit 0.5");
  ExpectCleanEnd(run, run.Run());
  std::string state = run.ProjectPath() + "/Save/1.3";
  SavePartFile part;
  ASSERT_TRUE(part.Read(state)) << run.Output();
  u32 size = 0;
  u8* deleted = part.Buffer(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS, &size);
  ASSERT_GE(size, 4u);
  StoreLE32(deleted, LoadLE32(deleted) ^ 0x40000000);
  ASSERT_TRUE(part.Write(state));

  run.Script("20 tap Ctrl+L\n30 tap Ctrl+F12\n40 tap Ctrl+F12\n").Option("AutoExit 1.0");
  ExpectCleanEnd(run, run.Run());
  EXPECT_TRUE(run.OutputContains("ERROR: The saved game deletes node")) << run.Output();
  EXPECT_TRUE(run.OutputContains("which the scene does not have")) << run.Output();
  EXPECT_TRUE(run.OutputContains("ERROR: Savegame slot 1 is damaged; nothing was loaded")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Push Scene"), 1) << "only the start: nothing was queued";
  EXPECT_FALSE(run.OutputContains("ScratchedDisc")) << "no error scene";
  TgaPicture at30 = run.Screenshot("pic0001.tga"), at40 = run.Screenshot("pic0002.tga");
  ASSERT_FALSE(at40.empty()) << run.Output();
  EXPECT_GT(at30.DifferingPixels(at40), 20) << "the fan turns";
}

}  // namespace
