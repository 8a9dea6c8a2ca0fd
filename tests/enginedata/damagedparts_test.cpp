// A scene part whose own header or tables do not fit its bytes is said at load in one line that names
// the part and what did not hold. Damage the scene cannot be built from (its primitive part's header,
// its objects' names, its textures lost) ends the load, and the error scene is asked for; damaged
// texts, resource lists and animations leave the scene running with what still reads.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/particlewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

using Bytes = std::vector<u8>;

// The collision parts' layout in the town: the oct part's header, its one octree block (the size
// word, the octree object's image, the octree: 26 bytes of header and root, one item) and its one
// strip behind the end word; the rmc part's octree of one item and its one volume record behind it.
constexpr size_t OctBlockAt = 16, OctItemWordAt = OctBlockAt + 32 + 26, OctStripsAt = OctItemWordAt + 16 + 4;
constexpr size_t RmcItemWordAt = 26, RmcRecordAt = RmcItemWordAt + 16;
constexpr size_t RmcCentreAt = RmcRecordAt + 40, RmcOwnerAt = RmcRecordAt + 76;

// The town's collision: the well's mesh in one octree block, the well in one volume.
void AddCollision(SceneWriter& town) {
  ObjectCollisionWriter objects = ObjectCollisionWriter::ForPart();
  objects.Block({{ObjectCollisionWriter::FirstTriangle, town[0].primitive, {0, 0, 0}, {1, 1, 0}}});
  town.SetPart("oct", objects.Part());
  town.SetPart("rmc", VolumeOctreeBlock({{town.StoredRef(0), {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}}));
}

// The town's one texture, which the well is drawn with.
constexpr u16 WellTexture = 1;

// The town with every part a scene may have: the well drawn textured, texts, a resource to load
// ahead, an animation set and collision.
SceneWriter WholeTown() {
  SceneWriter town = TownScene();
  PrimBufferWriter prims;
  town[0].primitive = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  prims.Set<u16>(town[0].primitive, ZPrimRecord::MaterialIdAt, WellTexture);
  prims.Templates({town[0].primitive});
  town.SetPart("prm", prims.Part());
  TexturePackWriter textures;
  ParticleWriter::AddSpotTexture(textures, WellTexture);
  town.SetPart("tex", textures.Part());
  LocaleNode texts;
  texts.Node("Town").Leaf("EnterLevel", "Enter the town").Leaf("OpenDoor", "Open the door");
  texts.Leaf("Title", "Larkspur");
  town.SetPart("loc", texts.Bytes());
  town.AddResource("Town.txt");
  AnimFileBuilder file;
  AnimFileBuilder::SetAnim wave{.name = "Wave", .lastFrame = 4};
  wave.tracks.push_back({"Root", file.AddTrack(StillTrack(file, 1, 4, {0, 0, 0}))});
  file.AddSetAnimation(wave);
  town.SetPart("anm", AnimDirectory({{"Town.anm", file.Build()}}));
  AddCollision(town);
  return town;
}

// The bytes of the part as the town writes it.
Bytes PartOf(const SceneWriter& town, const char* extension, const std::string& folder) {
  town.Write(folder, "Part");
  std::ifstream in(folder + "/Part." + extension, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ZeroHeader(Bytes& b) { std::fill_n(b.begin(), std::min<size_t>(b.size(), 64), u8(0)); }
void CutToHalf(Bytes& b) { b.resize(b.size() / 2); }

// The first place the bytes hold the text (its terminator included unless told otherwise), or the end.
size_t Where(const Bytes& b, const char* text, bool terminated = true) {
  return size_t(std::search(b.begin(), b.end(), text, text + strlen(text) + terminated) - b.begin());
}

struct PartDamage {
  const char* name;
  const char* part;
  void (*damage)(Bytes& bytes);
  const char* line;  // what the load says after "<the part's path>: "
  bool endsLoad;
};

class ScenePartLoad : public SceneLoadTest {
 protected:
  // Whether one line of the log holds every text, in order.
  bool LogHasLineWith(const std::vector<std::string>& texts) const {
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);) {
      size_t at = 0;
      for (const std::string& text : texts)
        if (at != std::string::npos && (at = line.find(text, at)) != std::string::npos) at += text.size();
      if (at != std::string::npos) return true;
    }
    return false;
  }
  // Whether the collision the part holds reached the collision object.
  bool CollisionHandedOver(const std::string& part) const {
    const ZCollisionBase::SceneData& collision = renderer->GetCollisionObject()->GetSceneData();
    return part == "oct" ? collision.stripData != nullptr
                         : part == "rmc" && collision.volumeOctree != nullptr;
  }
};

class DamagedScenePart : public ScenePartLoad, public ::testing::WithParamInterface<PartDamage> {};

TEST_P(DamagedScenePart, IsSaidNamingThePartAndWhatDidNotHold) {
  const PartDamage& damage = GetParam();
  SceneWriter town = WholeTown();
  Bytes bytes = PartOf(town, damage.part, dir.path());
  ASSERT_FALSE(bytes.empty());
  damage.damage(bytes);
  town.SetPart(damage.part, bytes);
  WriteScene(town, "Town");
  LoadInOneFrame("Town");
  // The packed scene (the gms part with the names of the buf part) is named by its gms part.
  const std::string part = damage.part == std::string("buf") ? "gms" : damage.part;
  EXPECT_TRUE(
      LogHasLineWith({"ERROR: Damaged ", EngineScenesFolder() + "\\Town." + part + ": ", damage.line}))
      << "expected: " << damage.line << "\n"
      << log.text();
  if (damage.endsLoad) {
    EXPECT_EQ(database->GetRootGroup(), nullptr);
    EXPECT_TRUE(log.Contains("Execute Push Scene AllLevels\\ScratchedDisc")) << log.text();
  } else {
    EXPECT_NE(Find("Houses\\Mill"), nullptr) << "the scene runs on\n" << log.text();
    EXPECT_FALSE(CollisionHandedOver(damage.part)) << "the scene goes without what the part holds";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DamagedScenePart,
    ::testing::Values(
        // Records made at run time would go over the scene's own.
        PartDamage{"PrimitiveHeaderZeroed", "prm", [](Bytes& b) { ZeroHeader(b); },
                   "its header ends its records at byte 0, short of the part's end (316 bytes)", true},
        PartDamage{"PrimitivePartCutShort", "prm", [](Bytes& b) { b.pop_back(); },
                   "its header ends its records at byte 316, past the part's end (315 bytes)", true},
        PartDamage{"PrimitiveTemplatesOutside", "prm", [](Bytes& b) { StoreLE32(b.data(), 0x7FFFFFF0); },
                   "its template table at byte 2147483632 lies outside it", true},
        // The well would be drawn without its texture: an empty part is a scene that has none.
        PartDamage{"TexturesCutToNothing", "tex", [](Bytes& b) { b.clear(); },
                   "it is empty, but the primitive part's record at byte 188 names texture 1", true},
        // A lost name loses its object for the scripts and links that find it.
        PartDamage{"NamesZeroed", "buf", [](Bytes& b) { std::fill_n(b.begin(), 4, u8(0)); },
                   "object without a name in the buf data", true},
        // The texts still found are shown, the others by their keys.
        PartDamage{"TextsCutToHalf", "loc", [](Bytes& b) { CutToHalf(b); },
                   "lies outside it or before the one ahead of it", false},
        PartDamage{"TextsHeaderZeroed", "loc", [](Bytes& b) { ZeroHeader(b); },
                   "the empty node at byte 0 has bytes after it", false},
        PartDamage{"TextsOutOfOrder", "loc", [](Bytes& b) { b[Where(b, "Town")] = 'A'; },
                   "the node at byte 0: entry 1 is out of order", false},
        PartDamage{"TextWithoutItsEnd", "loc", [](Bytes& b) { b[Where(b, "Enter the town") + 14] = '!'; },
                   "has no terminated name and content", false},
        // Nothing is loaded ahead.
        PartDamage{"ResourceListCutShort", "sup", [](Bytes& b) { b.pop_back(); },
                   "its chunks do not fill it; nothing is loaded ahead", false},
        PartDamage{"ResourceListRenamed", "sup", [](Bytes& b) { b[Where(b, "DLCF", false)] = 'X'; },
                   "it has no resource list", false},
        PartDamage{"ResourceNameWithoutItsEnd", "sup",
                   [](Bytes& b) { std::fill(b.begin() + long(Where(b, "Town.txt")), b.end(), 'x'); },
                   "its resource list does not hold the names it counts", false},
        // The sets that open still play.
        PartDamage{"AnimationsCutToHalf", "anm", [](Bytes& b) { CutToHalf(b); }, "its chunks do not fill it",
                   false},
        PartDamage{"AnimationOutOfPlace", "anm",
                   [](Bytes& b) { StoreLE32(&b[Where(b, "Wave") + ZAnimRecord::IndexAt], 5); },
                   "its set 1 (\"Town.anm\") does not open", false},
        // The scene goes without object collision: nothing is read outside the part.
        PartDamage{"ObjectCollisionEmpty", "oct", [](Bytes& b) { b.clear(); },
                   "it is empty; the scene goes on without object collision", false},
        PartDamage{"ObjectCollisionOneByteShort", "oct", [](Bytes& b) { b.pop_back(); },
                   "its strip data at byte 94 is not whole 8-byte strip references (7 bytes)", false},
        PartDamage{"OctreeBlockPastTheEnd", "oct", [](Bytes& b) { StoreLE32(&b[OctBlockAt], 0x7FFFFFF0); },
                   "the octree block at byte 16 has a size word of 2147483632, which does not fit (86 bytes "
                   "are left)",
                   false},
        PartDamage{"OctreeBlockWithoutItsTree", "oct", [](Bytes& b) { StoreLE32(&b[OctBlockAt + 32], 0); },
                   "the octree block at byte 16: its octree has no room for its nodes", false},
        PartDamage{"StripOutsideTheStripData", "oct", [](Bytes& b) { StoreLE32(&b[OctItemWordAt], 8); },
                   "names the strip reference at byte 8 of the strip data at byte 94, outside its 8 bytes",
                   false},
        // A piece beyond its mesh's indices failed a check each time it was collided with.
        PartDamage{
            "StripOutsideItsMesh", "oct", [](Bytes& b) { StoreLE32(&b[OctStripsAt], 100u << 16 | 3); },
            "the strip reference at byte 0 of the strip data at byte 94: its piece (3 indices from 100) "
            "lies outside the mesh at",
            false},
        PartDamage{"StripNamingNoMesh", "oct", [](Bytes& b) { StoreLE32(&b[OctStripsAt + 4], 0x7FFFFFF0); },
                   "its piece (3 indices from 2) lies outside the mesh at 2147483632", false},
        PartDamage{"EndWordLost", "oct", [](Bytes& b) { b.resize(OctStripsAt - 4); },
                   "its octree blocks from byte 16 have no end word", false},
        // The scene goes without its collision volumes.
        PartDamage{"VolumesEmpty", "rmc", [](Bytes& b) { b.clear(); },
                   "it is empty; the scene goes on without collision volumes", false},
        PartDamage{"VolumesOneByteShort", "rmc", [](Bytes& b) { b.pop_back(); },
                   "its volume records from byte 42 are not whole 84-byte records (83 bytes)", false},
        PartDamage{"VolumesTreeZeroed", "rmc", [](Bytes& b) { ZeroHeader(b); },
                   "its octree has no room for its nodes", false},
        PartDamage{"VolumeNamedOffItsStart", "rmc", [](Bytes& b) { ++b[RmcItemWordAt]; },
                   "its item 0 names byte 43, not the start of a volume record behind its items", false},
        PartDamage{"VolumeAxisFlagFlipped", "rmc", [](Bytes& b) { b[RmcRecordAt] ^= 0x10; },
                   "its volume record at byte 42: its axis flag is 17", false},
        PartDamage{"VolumeCentreNotANumber", "rmc", [](Bytes& b) { StoreLE32(&b[RmcCentreAt], 0x7FC00000); },
                   "its volume record at byte 42: a number is not finite", false},
        // Its centre's x from 0.5 to 8.
        PartDamage{"VolumeMovedOutOfItsBox", "rmc", [](Bytes& b) { StoreLE32(&b[RmcCentreAt], 0x41000000); },
                   "its volume record at byte 42: its item's box does not hold it", false},
        PartDamage{"VolumeWithoutOwner", "rmc", [](Bytes& b) { StoreLE32(&b[RmcOwnerAt], 0); },
                   "its volume record at byte 42: it names no owner", false}),
    [](const ::testing::TestParamInfo<PartDamage>& info) { return std::string(info.param.name); });

// A scene of windows alone names its textures through its font's glyphs and its pictures' sprites,
// not through records of the primitive part: with its texture part empty, the first of them that
// names a texture is said and the load ends; a scene whose windows name no texture loads without a
// line whatever its texture part holds, and so does one whose texture part holds what they name.
struct WindowTextures {
  const char* name;
  u32 fontTexture;    // 0: the glyphs are drawn untextured
  u32 squareTexture;  // the black square's; 0: untextured
  bool texturesLost;  // the texture part is empty, else it holds both textures
  const char* namer;  // null: the scene loads; else what the line says names the texture, in two pieces
  const char* named;
};

class WindowTexturesOfAScene : public ScenePartLoad, public ::testing::WithParamInterface<WindowTextures> {};

TEST_P(WindowTexturesOfAScene, LostOnesAreSaidAndEndTheLoad) {
  const WindowTextures& row = GetParam();
  SceneWriter scene;
  PrimBufferWriter prims;
  scene.Add("Sprites", WINTYPE_ZWINOBJSPRITEHOLDER);
  SampleWindowScene windows(scene, prims, row.fontTexture);
  const int system = windows.AddWindowSystem("Windows");
  windows.Text("Title", system, "%Larkspur");
  windows.BlackSquare("Square", system, 0, true, row.squareTexture);
  windows.Finish();
  scene.SetPart("prm", prims.Part());
  TexturePackWriter textures;
  SmallBitmapFont::AddTexture(textures, 1);
  SampleWindowScene::AddBlackTexture(textures, 2);
  if (!row.texturesLost) scene.SetPart("tex", textures.Part());
  WriteScene(scene, "Camp");
  LoadInOneFrame("Camp");
  if (row.namer) {
    EXPECT_TRUE(LogHasLineWith(
        {"ERROR: Damaged texture part " + EngineScenesFolder() + "\\Camp.tex: it is empty, but ", row.namer,
         row.named}))
        << log.text();
    EXPECT_EQ(database->GetRootGroup(), nullptr);
    EXPECT_TRUE(log.Contains("Execute Push Scene AllLevels\\ScratchedDisc")) << log.text();
  } else {
    EXPECT_FALSE(log.Contains("ERROR")) << log.text();
    EXPECT_NE(Find("Windows\\Square"), nullptr) << "the scene runs\n" << log.text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowTexturesOfAScene,
    ::testing::Values(
        // The font comes first in the scene; its texts would be drawn as blocks.
        WindowTextures{"FontAndPictureLost", 1, 2, true, "font resource ",
                       " of ZTTFONT Font names texture 1"},
        WindowTextures{"PictureLost", 0, 2, true, "picture resource ", " of ZWINPIC Square names texture 2"},
        WindowTextures{"NoneNamed", 0, 0, true, nullptr, nullptr},
        WindowTextures{"AllThere", 1, 2, false, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<WindowTextures>& info) { return std::string(info.param.name); });

// The animations stand there but cannot be read (a folder in their place): that is said, and the
// scene runs without them.
TEST_F(DamagedScenePart, AnimationsThatCannotBeReadAreSaid) {
  WriteScene(WholeTown(), "Town");
  const std::string animations = ScenesFolder() + "/Town.anm";
  ASSERT_EQ(std::remove(animations.c_str()), 0);
  ASSERT_EQ(mkdir(animations.c_str(), 0700), 0);
  LoadInOneFrame("Town");
  EXPECT_TRUE(
      log.Contains("ERROR: Damaged animation part " + EngineScenesFolder() + "\\Town.anm: it cannot be read"))
      << log.text();
  EXPECT_NE(Find("Houses\\Mill"), nullptr) << "the scene runs on\n" << log.text();
}

// A collision part stands there but cannot be read (a folder in its place): that is said, and the
// scene goes on without what it would hold.
TEST_F(DamagedScenePart, CollisionPartsThatCannotBeReadAreSaid) {
  for (const char* part : {"oct", "rmc"}) {
    WriteScene(WholeTown(), "Town");
    const std::string file = ScenesFolder() + "/Town." + part;
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    log.Clear();
    LoadInOneFrame("Town");
    EXPECT_TRUE(
        LogHasLineWith({"ERROR: Damaged ", EngineScenesFolder() + "\\Town." + part + ": it cannot be read"}))
        << log.text();
    EXPECT_NE(Find("Houses\\Mill"), nullptr) << "the scene runs on\n" << log.text();
    EXPECT_FALSE(CollisionHandedOver(part));
    ASSERT_EQ(rmdir(file.c_str()), 0);
  }
}

}  // namespace
