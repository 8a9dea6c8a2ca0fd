// Particle templates: their properties in both data-block layouts, the effect palette and ramp, the
// scene's template list, registration with the controller, saved games and copies.
#include "engine/geomsbase/zparticletemplate.h"

#include <gtest/gtest.h>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "tests/geomsbase/particletestsupport.h"

namespace {

using ParticleTemplateTest = ParticleTest;

// Angles arrive in degrees and are kept in radians, for example 90 as 1.5708. The friction of 0 is
// raised to 0.01 because the terminal velocity is gravity divided by friction: -10 / 0.01 = -1000,
// where a zero would give no finite value.
TEST_F(ParticleTemplateTest, ReadsTheCurrentLayoutInRadiansWithAFrictionFloor) {
  TemplateSpec spec;
  spec.gravity = {0.0f, -10.0f, 0.0f};
  spec.friction = 0.0f;
  spec.angleSpeed = 90.0f;
  spec.angleFactor = 180.0f;
  spec.scaleAcc = 45.0f;
  spec.angleSpeedAcc = 360.0f;
  spec.randomStartAngle = false;
  spec.nextName = "Ember";
  spec.chanceTransfer = 0.25f;
  spec.colourKeys[31] = 200.0f;
  spec.instances = 12;
  ZParticleTemplate* tmpl = AddTemplate("Spark", spec);
  EXPECT_FLOAT_EQ(tmpl->fAngleSpeed, 1.5707963f);
  EXPECT_FLOAT_EQ(tmpl->fAngleFactor, 3.1415926f);
  EXPECT_FLOAT_EQ(tmpl->fScaleAcc, 0.78539816f) << "the scale acceleration is converted too";
  EXPECT_FLOAT_EQ(tmpl->fAngleSpeedAcc, 6.2831853f);
  EXPECT_FALSE(tmpl->bRandomStartAngle);
  EXPECT_STREQ(tmpl->szNextTemplateName.c_str(), "Ember");
  EXPECT_FLOAT_EQ(tmpl->fChanceTransfer, 0.25f);
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[31], 200.0f);
  EXPECT_EQ(tmpl->ParticleInstances, 12);
  EXPECT_FLOAT_EQ(tmpl->fFriction, 0.01f);
  EXPECT_EQ(tmpl->GetTerminalVelocity(), (ZVec3{0.0f, -10.0f / 0.01f, 0.0f}));
}

TEST_F(ParticleTemplateTest, ReadsTheOlderLayoutWithItsDefaults) {
  Properties block;
  for (float value : {0.0f, -982.0f, 0.0f, 0.5f, 2.0f, 0.0f, 100.0f, 1.0f, 0.0f, 1.0f})
    block.WriteFloat(value);
  block.WriteText(DBLK_FILE, "");
  block.WriteGeomRef(0);
  block.WriteLong(99);  // read and ignored
  block.WriteLong(5);
  block.WriteGroup();
  auto* tmpl = static_cast<ZParticleTemplate*>(Add("Old", "ZParticleTemplate"));
  // The older layout has no values for these fields. They start out different from their defaults,
  // so the test shows that the reader sets them and does not merely leave them as they were.
  tmpl->fScaleAcc = tmpl->fChanceTransfer = 7.0f;
  tmpl->bRandomStartAngle = false;
  DBLK reader = block.Read();
  tmpl->ReadProperties(&reader);
  EXPECT_EQ(tmpl->fScaleAcc, 0.0f);
  EXPECT_EQ(tmpl->fAngleSpeedAcc, 0.0f);
  EXPECT_TRUE(tmpl->bRandomStartAngle);
  EXPECT_EQ(tmpl->fChanceTransfer, 1.0f);
  EXPECT_EQ(tmpl->fColorKeys[0], 0.0f);
  EXPECT_EQ(tmpl->ParticleInstances, 5);
  EXPECT_FLOAT_EQ(tmpl->fMaxAge, 2.0f);
  // The reader must have consumed the block up to its end, including the ignored number. One value
  // too few or too many would shift whatever is read after it.
  EXPECT_EQ(reader.GetType(), DBLK_END);
}

class PaletteTest : public ParticleTest {
 protected:
  // Palette names are relative to the project path, so the path is set to the temporary directory,
  // with its closing slash, before a template is read.
  PaletteTest() {
    std::string project = dir.path() + "/";
    system->SetProjectPath(project.c_str());
  }
  // Block keys: key j is (j, 2j, 3j, 4j) x 10.
  ZParticleTemplate* AddWithPalette(const char* file) {
    // Key 7 becomes (70, 140, 210, 280). Its last channel is above 255 on purpose of the
    // arithmetic only, and the stored key keeps that value unclamped.
    TemplateSpec spec;
    spec.effectFile = file;
    for (int j = 0; j < 8; ++j)
      for (int c = 0; c < 4; ++c) spec.colourKeys[size_t(j * 4 + c)] = float(j * (c + 1) * 10);
    return AddTemplate("Fire", spec);
  }
  // Colour keys run from 0 to 255 while the packing takes fractions, hence the division by 255.
  static u32 Packed(const float* key) {
    return ZPrimControlBase::PackColour(key[0] / 255.0f, key[1] / 255.0f, key[2] / 255.0f, key[3] / 255.0f);
  }
  TempDir dir;
  ZSysFileWintel files;
};

TEST_F(PaletteTest, AFiveLineFileKeepsTheLastThreeKeysOfTheBlock) {
  // Five lines replace keys 0 to 4. Keys 5 to 7 stay those of the data block, recognisable by
  // their fourth channel: 200, 240 and 280.
  dir.Write("fx.pal", "255,0,0,255\n200,10,0,250\n150,20,0,200\n100,30,0,150\n50,40,0,100\n");
  ZParticleTemplate* tmpl = AddWithPalette("fx.pal");
  EXPECT_TRUE(log.Contains("fx.pal: 8 Colors needed - found 5"));
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[0], 255.0f);
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[4 * 4 + 1], 40.0f);
  for (int j = 5; j < 8; ++j) EXPECT_FLOAT_EQ(tmpl->fColorKeys[j * 4 + 3], float(j * 40)) << "key " << j;
  // The ends of the ramp are the first and the last key exactly, the last one starting at float 7
  // x 4 = 28. The colour 255,0,0,255 packs to 0xFFFF0000, alpha in the top byte and red below it.
  EXPECT_EQ(tmpl->GetRamp()[0], Packed(&tmpl->fColorKeys[0]));
  EXPECT_EQ(tmpl->GetRamp()[127], Packed(&tmpl->fColorKeys[28]));
  EXPECT_EQ(tmpl->GetRamp()[0], 0xFFFF0000u);
}

TEST_F(PaletteTest, AShortLineKeepsWhatItHadAndTheRestGoesOn) {
  // The text has eight line ends: one short line, seven empty ones, and a tail after the eighth
  // that is not reached. An empty line counts as a key without arguments, so the file is reported
  // for its lines, counted from 0, and not for a lack of colours.
  dir.Write("fx.pal", "1,2\n" + std::string(7, '\n') + "tail that is never read");
  ZParticleTemplate* tmpl = AddWithPalette("fx.pal");
  EXPECT_TRUE(log.Contains("fx.pal(0): Not enough arguments"));
  EXPECT_TRUE(log.Contains("fx.pal(7): Not enough arguments"));
  EXPECT_FALSE(log.Contains("Colors needed"));
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[0], 1.0f);
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[1], 2.0f);
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[3], 0.0f) << "the block's value";
  EXPECT_FLOAT_EQ(tmpl->fColorKeys[4 + 2], 30.0f) << "the block's value";
}

// A missing file and an empty one are told apart in the log: the first is not found, the second is
// read and supplies 0 colours. Neither may spoil the keys that came from the data block.
TEST_F(PaletteTest, AMissingOrEmptyFileIsLoggedAndTheBlockKeysStay) {
  ZParticleTemplate* missing = AddWithPalette("none.pal");
  EXPECT_TRUE(log.Contains("none.pal: File not found"));
  EXPECT_FLOAT_EQ(missing->fColorKeys[7 * 4 + 3], 280.0f);
  dir.Write("empty.pal", "");
  AddWithPalette("empty.pal");
  EXPECT_TRUE(log.Contains("empty.pal: 8 Colors needed - found 0"));
}

// The scene's list exists as long as it has an entry. Find has to cope with there being no list
// and answer 0, and the next template added must start a new one.
TEST_F(ParticleTemplateTest, FindMatchesNamesExactlyAndDeletingOneTemplateKeepsTheOthers) {
  ZParticleTemplate* dust = AddTemplate("Dust");
  ZParticleTemplate* smoke = AddTemplate("Smoke");
  ZParticleTemplate* unnamed = AddTemplate(nullptr);
  EXPECT_EQ(ZParticleTemplate::Find("Smoke"), Ref(smoke));
  EXPECT_EQ(ZParticleTemplate::Find("smoke"), 0u);
  EXPECT_EQ(ZParticleTemplate::Find("<NONAME>"), Ref(unnamed));
  delete dust;
  EXPECT_EQ(ZParticleTemplate::Find("Smoke"), Ref(smoke));
  delete smoke;
  delete unnamed;
  EXPECT_FALSE(database->GetSceneCom()->Exists("ParticleTemplates", 0))
      << "the list goes with its last entry";
  EXPECT_EQ(ZParticleTemplate::Find("Smoke"), 0u);
  EXPECT_EQ(ZParticleTemplate::Find("Again"), 0u);
  ZParticleTemplate* again = AddTemplate("Again");
  EXPECT_EQ(ZParticleTemplate::Find("Again"), Ref(again));
}

TEST_F(ParticleTemplateTest, AListHandleFromASavedGameIsTrustedOnlyForALiveList) {
  // A live block that is not a template list is stored under the list's name, as a stale handle
  // could be. Find must not search it, and adding a template must start a proper list instead of
  // writing into it.
  auto* foreign = new REFTAB(4, 0);
  database->GetSceneCom()->SetLongTyped("ParticleTemplates", s32(SysMem->RefOf(foreign)), COMTYPE_GEOMREF);
  EXPECT_EQ(ZParticleTemplate::Find("Dust"), 0u);
  ZParticleTemplate* dust = AddTemplate("Dust");
  EXPECT_EQ(ZParticleTemplate::Find("Dust"), Ref(dust));
  EXPECT_EQ(foreign->GetCount(), 0) << "another block is never taken for the list";
  delete foreign;
}

TEST_F(ParticleTemplateTest, RegistersOnceWithTheControllerThatAnnouncedItself) {
  ZParticleTemplate* dust = AddTemplate("Dust");
  // Both outputs start at 1 so that the zeros prove they were written. Without an announced
  // controller the template stays unregistered, and a later call can still register it.
  u32 controller = 1;
  s32 index = 1;
  dust->GetRootRef(&controller, &index);
  EXPECT_EQ(controller, 0u);
  EXPECT_EQ(index, 0);
  ZParticleController* particles = AddController();
  ZParticleTemplate* smoke = AddTemplate("Smoke");
  smoke->PostInit();
  EXPECT_EQ(smoke->GetControllerIndex(), 1) << "registered at the end of its initialisation";
  // Smoke took entry 1 in its PostInit, so dust, older but registered only by this call, gets 2.
  // Asking again returns the same entry and leaves the count at 2.
  dust->GetRootRef(&controller, &index);
  EXPECT_EQ(controller, Ref(particles));
  EXPECT_EQ(index, 2);
  dust->GetRootRef(&controller, &index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(particles->GetTemplateCount(), 2);
}

// The name is turned into a reference in PreInit, so the next template must already be in the list
// by then. An unknown name leaves the reference 0 and a warning naming both templates.
TEST_F(ParticleTemplateTest, ResolvesTheNextTemplateByNameOrSaysItCannot) {
  ZParticleTemplate* ember = AddTemplate("Ember");
  TemplateSpec spec;
  spec.nextName = "Ember";
  ZParticleTemplate* spark = AddTemplate("Spark", spec);
  spark->PreInit();
  EXPECT_EQ(spark->rNextTemplate, Ref(ember));
  spec.nextName = "Ash";
  ZParticleTemplate* lost = AddTemplate("Lost", spec);
  lost->PreInit();
  EXPECT_EQ(lost->rNextTemplate, 0u);
  EXPECT_TRUE(log.Contains("WARNING: Can't find next template Ash for template Lost"));
}

TEST_F(ParticleTemplateTest, SavesItsIndexAndRebuildsTheRampInPlace) {
  AddController();
  ZParticleTemplate* dust = AddTemplate("Dust");
  // Another template is registered first so that dust has index 2. The copy was never registered,
  // so the 2 it shows after the load can only come from the record.
  ASSERT_EQ(IndexOf(AddTemplate("First")), 1);
  ASSERT_EQ(IndexOf(dust), 2);
  const u32* ramp = dust->GetRamp();
  ZParticleTemplate* copy = AddTemplate("Copy");
  ASSERT_TRUE(SaveAndLoad(dust, copy));
  EXPECT_EQ(copy->GetControllerIndex(), 2);
  // Loading over a live template must refill the ramp where it stands, because particle batches
  // hold a plain pointer to it. A new allocation would leave them pointing at the old one.
  ASSERT_TRUE(SaveAndLoad(dust, dust));
  EXPECT_EQ(dust->GetRamp(), ramp) << "batches pointing at the ramp stay valid";
}

TEST_F(ParticleTemplateTest, CopiesThePropertiesButNotTheRampOrTheIndex) {
  AddController();
  TemplateSpec spec;
  spec.maxAge = 3.0f;
  spec.nextName = "Ember";
  spec.colourKeys[5] = 9.0f;
  ZParticleTemplate* source = AddTemplate("Source", spec);
  // The source is registered first, so the copy's index of 0 shows that the index is left out.
  // Carried over, it would have two templates claim one table entry.
  IndexOf(source);
  auto* copy = static_cast<ZParticleTemplate*>(Add("Copy", "ZParticleTemplate"));
  copy->CopyFrom(source);
  EXPECT_EQ(copy->fMaxAge, 3.0f);
  EXPECT_STREQ(copy->szNextTemplateName.c_str(), "Ember");
  EXPECT_EQ(copy->fColorKeys[5], 9.0f);
  EXPECT_EQ(copy->GetControllerIndex(), 0);
  EXPECT_EQ(copy->GetRamp(), nullptr);
  // A source of another class has none of these properties, so the copy keeps what it had.
  copy->CopyFrom(AddGroup("Other"));
  EXPECT_EQ(copy->fMaxAge, 3.0f) << "nothing from another class";
}

}  // namespace
