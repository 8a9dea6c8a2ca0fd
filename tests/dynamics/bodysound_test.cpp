// Body impact, drag and fall sounds: the material mapping with "Body", the room they play in, their
// volume and pitch, and the one rate limit of the process.
#include "engine/dynamics/bodysound.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "tests/dynamics/physicstest.h"

namespace {

// A character that stands on the ground: its sound set and character flags are set by the test.
class GroundCharacter : public ZGEOM {
 public:
  GroundCharacter(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  u32 CharacterSoundSet() override { return soundSet; }
  u32 GetCharacterFlags() override { return flags; }
  // Must match the set number in the test's sound entries, as these are looked up by set and name
  // together.
  u32 soundSet = 0x50;
  u32 flags = 0;
};

constexpr u32 BodyMaterial = 0x100, DefaultMaterial = 0x200, StoneMaterial = 0x300;
constexpr u32 BodyOnStone = 0x1000, BodyOnDefault = 0x2000;
// Primitive and material have different numbers on purpose: the struck geom names primitive 7, its
// record gives material index 3, and the description with Type 3 gives the sound material.
constexpr u32 StonePrimitive = 7, StoneIndex = 3;

class BodySoundTest : public PhysicsTest {
 protected:
  BodySoundTest() {
    InstallSound();
    sound.materials = {{"Body", BodyMaterial}, {"default", DefaultMaterial}};
    sound.mappings = {{BodyMaterial, StoneMaterial, BodyOnStone},
                      {DefaultMaterial, BodyMaterial, BodyOnDefault}};
    room = Make("Cellar", "ZROOM", root->GetNode());
    struck = Make("Slab", "ZGEOM", room);
    struck->SetPrimitive(StonePrimitive);
    prims->materialIndices[StonePrimitive] = StoneIndex;
    auto* stone = static_cast<ZMaterialDesc*>(Make("Stone", "ZMaterialDesc", root->GetNode())->GetOwner());
    stone->Type = StoneIndex;
    stone->SoundMaterial = StoneMaterial;
    // Comes after Type and SoundMaterial are set, so that the description enters the table
    // complete.
    stone->RegisterMaterial();
  }
  // Empties the description table before the base class takes down the rest of the fixture, so
  // that no entry of this test stays behind.
  ~BodySoundTest() override { database->GetMaterialDescTable()->Clear(); }

  // An impact at the time (1/1024 s); whether it started a sound.
  bool ImpactAt(ZTime time) {
    system->SetEngineTime(time);
    // Impacts answer 0 even when they play, so whether one sounded is read from the number of
    // started sounds.
    size_t before = sound.started.size();
    PlayBodySound({0, 0, 0}, false, 1.0f, database->RefFromNode(struck), false);
    return sound.started.size() > before;
  }
  u32 Struck() { return database->RefFromNode(struck); }

  ZBaseGeom* room;
  ZBaseGeom* struck;
};

}  // namespace

// Registers the class under its name, which Make needs to create the test's character from the
// text "GroundCharacter".
ZGEOM_CLASSINFO(GroundCharacter, "ZGEOM", 0x7F61, 0);

namespace {

// The slab lies under the room in the scene tree, and the sound starts on the room and not on the
// slab. Volume and position arrive unchanged. For the pitch the test fixes only a range of 25 to
// either side of 0.
TEST_F(BodySoundTest, ImpactPlaysTheMappingOfBodyAndTheStruckMaterialInItsRoom) {
  EXPECT_EQ(PlayBodySound({10, 0, 0}, false, 0.5f, Struck(), false), 0u) << "impacts answer no sound";
  ASSERT_EQ(sound.started.size(), 1u);
  ZSoundObject* record = sound.Started(0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->sound, BodyOnStone);
  EXPECT_EQ(sound.startedOn[0], room->GetOwner()) << "on the room that holds the struck object";
  EXPECT_EQ(record->position, (ZVec3{10, 0, 0}));
  EXPECT_EQ(record->volumeFactor, 0.5f);
  EXPECT_GE(record->pitch, -25);
  EXPECT_LE(record->pitch, 25);
  EXPECT_EQ(record->pitchChange, record->pitch);
}

// Each step of the way to the scene material can fail: no record for primitive 7, no description
// for index 5, or no mapping for the pair. All three end at the mapping of "Body" with "default";
// if that is missing too, nothing starts.
TEST_F(BodySoundTest, MaterialsFallBackToTheDefaultMapping) {
  struct Case {
    const char* name;
    u32 materialIndex;  // of the struck primitive; 99: no record for it
    bool stoneMapped;
    bool defaultMapped;
    u32 expected;
  } cases[] = {
      {"scene material mapped", StoneIndex, true, true, BodyOnStone},
      {"scene material unmapped", StoneIndex, false, true, BodyOnDefault},
      {"no scene material of the index", 5, true, true, BodyOnDefault},
      {"no primitive record", 99, true, true, BodyOnDefault},
      {"nothing mapped", StoneIndex, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit belongs to the process and the clock stands still here, so without the reset an
    // earlier case would silence the next.
    ResetBodySoundRateLimit();
    sound.started.clear();
    sound.mappings.clear();
    if (c.stoneMapped) sound.mappings.push_back({BodyMaterial, StoneMaterial, BodyOnStone});
    if (c.defaultMapped) sound.mappings.push_back({BodyMaterial, DefaultMaterial, BodyOnDefault});
    prims->materialIndices.clear();
    if (c.materialIndex != 99) prims->materialIndices[StonePrimitive] = c.materialIndex;
    PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), false);
    ASSERT_EQ(sound.started.size(), c.expected ? 1u : 0u);
    if (c.expected) {
      EXPECT_EQ(sound.Started(0)->sound, c.expected);
    }
  }
}

// The first sound opens an interval and the next one to play closes it, which lets a third follow
// at once. In ticks of 1/1024 s, 500 is 0.49 s and too early, while 1229 is 1.2 s and late enough.
// Times in between are left untested.
TEST_F(BodySoundTest, RateLimitLetsSoundsComeAtMostInPairsPerInterval) {
  EXPECT_TRUE(ImpactAt(1000)) << "opens an interval";
  EXPECT_FALSE(ImpactAt(1000 + 102)) << "0.1 s later: the interval is at least 0.5 s";
  EXPECT_FALSE(ImpactAt(1000 + 500));
  EXPECT_TRUE(ImpactAt(1000 + 1229)) << "1.2 s later: plays and closes the interval";
  EXPECT_TRUE(ImpactAt(1000 + 1230)) << "right after: opens a new one";
  EXPECT_FALSE(ImpactAt(1000 + 1240));
}

TEST_F(BodySoundTest, NothingWithoutSoundModuleOrStruckObject) {
  EXPECT_EQ(PlayBodySound({0, 0, 0}, false, 1.0f, 0, false), 0u);
  EXPECT_TRUE(sound.started.empty());
  system->InstallSound(nullptr);
  // Rules out the rate limit as the reason for the silence that follows.
  ResetBodySoundRateLimit();
  PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), false);
  EXPECT_TRUE(sound.started.empty());
}

TEST_F(BodySoundTest, DragAndFallSoundsComeFromTheGroundObjectsSoundSet) {
  auto* player =
      static_cast<GroundCharacter*>(Make("Player", "GroundCharacter", root->GetNode())->GetOwner());
  // The ground object is found through this property of the scene, not through the struck object
  // that is passed in.
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(database->RefFromGeom(player)), COMTYPE_GEOMREF);
  sound.setEntries = {{{0x50, "BodyDrag"}, 0x3000},
                      {{0x50, "BodyDrag_Water"}, 0x3001},
                      {{0x50, "Bodyfall"}, 0x3100},
                      {{0x50, "BodyDrop_Water"}, 0x3101}};
  // The character's flag 0x800 chooses drag over fall, and the water argument chooses the second
  // name of each pair. Note that the water entry for a fall is called BodyDrop_Water, unlike the
  // dry one.
  struct Case {
    const char* name;
    u32 flags;
    bool inWater;
    u32 expected;
  } cases[] = {
      {"drag", 0x800, false, 0x3000},
      {"drag in water", 0x800, true, 0x3001},
      {"fall without the drag flag", 0, false, 0x3100},
      {"fall in water", 0, true, 0x3101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBodySoundRateLimit();
    player->flags = c.flags;
    // With the last argument true the call answers the id of the sound it started, unlike an
    // impact, so the record can be fetched by it.
    u32 soundId = PlayBodySound({0, 0, 0}, c.inWater, 0.25f, Struck(), true);
    ZSoundObject* record = sound.GetSoundObject(soundId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sound, c.expected);
    EXPECT_EQ(record->volumeFactor, 0.25f);
    // The range is about as wide as that of impacts but lies some 12 lower.
    EXPECT_GE(record->pitch, -37);
    EXPECT_LE(record->pitch, 12);
  }
  // A drag holds the interval at 0.8 s.
  ResetBodySoundRateLimit();
  player->flags = 0x800;
  system->SetEngineTime(5000);
  EXPECT_NE(PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), true), 0u);
  // 0.8 s are 819.2 ticks: 818 falls just inside the interval and 820 just outside.
  system->SetEngineTime(5000 + 818);
  EXPECT_EQ(PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), true), 0u);
  system->SetEngineTime(5000 + 820);
  EXPECT_NE(PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), true), 0u);

  database->GetSceneCom()->Remove("VanguardGround", 0);
  // The last sound played at this very time, so without the reset the limit alone would give 0 and
  // the missing ground object would not be tested.
  ResetBodySoundRateLimit();
  EXPECT_EQ(PlayBodySound({0, 0, 0}, false, 1.0f, Struck(), true), 0u) << "no ground object";
}

}  // namespace
