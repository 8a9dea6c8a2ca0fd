// The groups that level data marks by class: a template never runs, an instance carries a value
// through properties, saved games and copies, a language version is a plain group.
#include "engine/geomsbase/ztemplate.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zinstance.h"
#include "engine/geomsbase/zlanguageversion.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

using TemplateTest = GeomTest;

TEST_F(TemplateTest, ResettingOrInitialisingATemplateIsFatalAndSwitchesItOff) {
  ZGEOM* group = Add("tpl", "ZTemplate");
  ASSERT_TRUE(group->IsKindOf(GEOMTYPE_ZTEMPLATE));
  ASSERT_TRUE(group->IsGroup());
  ScopedFatalHook hook(ScopedFatalHook::Count);
  group->PreInit();
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_FALSE(group->GetNode()->Has(ZBaseGeom::Inactive)) << "only the initialisation switches it off";
  // The hook's count runs on from PreInit, so 2 means that PostInit made one fatal call of its
  // own. Inactive appears only after this second call.
  group->PostInit();
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_TRUE(group->GetNode()->Has(ZBaseGeom::Inactive));
}

TEST_F(TemplateTest, AnInstanceReadsSavesAndCopiesItsValue) {
  auto* instance = static_cast<ZInstance*>(Add("inst", "ZInstance"));
  EXPECT_EQ(instance->GetInstanceValue(), 0u);
  Properties block;
  block.WriteGroup();  // the group's own section
  block.WriteGeomRef(0x40000070);
  // Closes the section right after the single reference. Once the value is taken, the reader
  // therefore stands at DBLK_END, which the check on GetType below relies on.
  block.WriteGroup();
  DBLK read = block.Read();
  instance->ReadProperties(&read);
  EXPECT_EQ(instance->GetInstanceValue(), 0x40000070u);
  EXPECT_EQ(read.GetType(), DBLK_END) << "the section is ended";

  // A new instance holds 0, as checked at the top of the test, so the value found after loading
  // can only have come through the saved bytes.
  auto* restored = static_cast<ZInstance*>(Add("restored", "ZInstance"));
  ASSERT_TRUE(SaveAndLoad(instance, restored));
  EXPECT_EQ(restored->GetInstanceValue(), 0x40000070u);

  auto* copy = static_cast<ZInstance*>(Add("copy", "ZInstance"));
  copy->CopyFrom(instance);
  EXPECT_EQ(copy->GetInstanceValue(), 0x40000070u);
  // The copy already holds 0x40000070 from the instance. Copying from a class without the value
  // must leave the old one in place, not reset it to 0.
  copy->CopyFrom(Add("plain", "ZGROUP"));
  EXPECT_EQ(copy->GetInstanceValue(), 0x40000070u) << "a plain group has no value to give";
}

TEST_F(TemplateTest, ALanguageVersionIsAGroupOfItsOwnClass) {
  ZGEOM* group = Add("en", "ZLanguageVersion");
  EXPECT_TRUE(group->IsKindOf(GEOMTYPE_ZLANGUAGEVERSION));
  EXPECT_TRUE(group->IsKindOf(GEOMTYPE_ZGROUP));
}

}  // namespace
