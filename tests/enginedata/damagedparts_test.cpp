// A scene part whose own header or tables do not fit its bytes is said at load in one line that names
// the part and what did not hold. Damage the scene cannot be built from (its primitive part's header,
// its objects' names) ends the load, and the error scene is asked for; damaged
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

#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using Bytes = std::vector<u8>;

// The town with every part a scene may have: the well drawn, texts, a resource to load ahead and an
// animation set.
SceneWriter WholeTown() {
  SceneWriter town = TownScene();
  PrimBufferWriter prims;
  town[0].primitive = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  prims.Templates({town[0].primitive});
  town.SetPart("prm", prims.Part());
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

class DamagedScenePart : public SceneLoadTest, public ::testing::WithParamInterface<PartDamage> {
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
};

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
                   "its set 1 (\"Town.anm\") does not open", false}),
    [](const ::testing::TestParamInfo<PartDamage>& info) { return std::string(info.param.name); });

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

}  // namespace
