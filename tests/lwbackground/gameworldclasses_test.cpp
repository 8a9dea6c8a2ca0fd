// The game world's classes are linked in and registered by the names level data uses: each
// routine class by its full name with its short name, owner, priority and event mask, each geom
// class by its name.
#include <gtest/gtest.h>

#include <string>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "tests/common/lwtest.h"

namespace {

// What the registry must hold for one routine class. In the rows below, the full name is the owner
// and the short name joined by an underscore, as in "ZGEOM_Cage". Priority and event mask are
// compared as exact numbers, so changing either in a class's registration means changing its row
// here too.
struct RoutineClass {
  const char* fullName;
  const char* shortName;
  const char* owner;
  u32 priority;
  u32 eventMask;
};

class GameWorldRoutineClassTest : public testing::TestWithParam<RoutineClass> {
 protected:
  // Members are constructed before this body runs, so the core environment is up and the log is
  // being captured when the class infos are resolved. The lookups in the tests come after that.
  GameWorldRoutineClassTest() { ZEngineDataBase::ResolveClassInfos(); }
  CoreEnvironment env;
  LogCapture log;
};

TEST_P(GameWorldRoutineClassTest, IsRegisteredUnderItsFullNameWithItsRecord) {
  const RoutineClass& c = GetParam();
  // The lookup asks for the routine kind, which is what makes the cast to ZROUTCLASSINFO fit. The
  // assertion on the next line ends the test on a missing class before the record is read through
  // a null pointer.
  auto* info = static_cast<ZROUTCLASSINFO*>(ZEngineDataBase::FindClassInfo(c.fullName, CLASSINFO_ROUTINE));
  ASSERT_NE(info, nullptr) << c.fullName;
  EXPECT_STREQ(info->GetShortName(), c.shortName);
  EXPECT_STREQ(info->GetOwnerName(), c.owner);
  EXPECT_EQ(info->GetPriority(), c.priority);
  EXPECT_EQ(info->GetEventMask(), c.eventMask);
}

// The lambda names each test after the short name, so a failure shows up as ".../Cage" and not as
// an index. GoogleTest accepts letters, digits and underscores in such names and wants them unique
// within one instantiation, so a new row needs a short name not yet used in its list.
INSTANTIATE_TEST_SUITE_P(
    TriggersTrainGateCageCentre, GameWorldRoutineClassTest,
    testing::Values(RoutineClass{"ZGEOM_CheckInsideByType", "CheckInsideByType", "ZGEOM", 0, 0x17},
                    RoutineClass{"ZGEOM_CheckInsideBox", "CheckInsideBox", "ZGEOM", 0, 0xD},
                    RoutineClass{"ZGROUP_ZLWSimpleTrain2", "ZLWSimpleTrain2", "ZGROUP", 0, 0x37},
                    RoutineClass{"ZGEOM_FenceGate", "FenceGate", "ZGEOM", 0, 0x823},
                    RoutineClass{"ZGEOM_Cage", "Cage", "ZGEOM", 0, 0x10},
                    RoutineClass{"ZGEOM_Center", "Center", "ZGEOM", 1, 0x1}),
    [](const auto& info) { return std::string(info.param.shortName); });

// LWCam is the one row here with a priority other than zero.
INSTANTIATE_TEST_SUITE_P(GameCameras, GameWorldRoutineClassTest,
                         testing::Values(RoutineClass{"ZCAMERA_LWCam", "LWCam", "ZCAMERA", 1001, 0x27},
                                         RoutineClass{"ZCAMERA_LWCamera1", "LWCamera1", "ZCAMERA", 0, 0x37},
                                         RoutineClass{"ZGEOM_CCameraBox", "CCameraBox", "ZGEOM", 0, 0x1}),
                         [](const auto& info) { return std::string(info.param.shortName); });

// The first argument is a prefix that must differ between instantiations of the same suite.
INSTANTIATE_TEST_SUITE_P(ShakeDebrisReposition, GameWorldRoutineClassTest,
                         testing::Values(RoutineClass{"ZGEOM_ShakeCamera", "ShakeCamera", "ZGEOM", 0, 0x823},
                                         RoutineClass{"ZLIST_RoadDebris", "RoadDebris", "ZLIST", 0, 0x17},
                                         RoutineClass{"ZGROUP_ZRepositionCharacter", "ZRepositionCharacter",
                                                      "ZGROUP", 0, 0x25}),
                         [](const auto& info) { return std::string(info.param.shortName); });

// Checks presence alone, for classes whose full record is not listed above. The kind is part of
// the parameter because geom classes and routine classes are looked up differently: ZCredits is a
// geom class, the other rows are routines.
class GameWorldClassNameTest : public testing::TestWithParam<std::pair<const char*, u32>> {
 protected:
  GameWorldClassNameTest() { ZEngineDataBase::ResolveClassInfos(); }
  CoreEnvironment env;
  LogCapture log;
};

// These tests have no name generator and are numbered, so the class name is added to the failure
// message.
TEST_P(GameWorldClassNameTest, IsFoundInTheRegistryByName) {
  const auto& [name, kind] = GetParam();
  EXPECT_NE(ZEngineDataBase::FindClassInfo(name, kind), nullptr) << name;
}

// The game world's classes built so far, by the names the level data gives them.
INSTANTIATE_TEST_SUITE_P(
    Landed, GameWorldClassNameTest,
    testing::Values(
        std::pair{"ZGEOM_ZLWLevelController", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_CTargetObtained", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_ZTargetObtained2", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_EnemyFlag", CLASSINFO_ROUTINE}, std::pair{"ZGEOM_LWShowMessage", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_OpenSewer", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_LogicOperatorEvaluatorTriggerFunctions", CLASSINFO_ROUTINE},
        std::pair{"Explode", CLASSINFO_ROUTINE}, std::pair{"HitpointControl", CLASSINFO_ROUTINE},
        std::pair{"ZBombDamageList", CLASSINFO_ROUTINE}, std::pair{"ZLWItemBomb", CLASSINFO_ROUTINE},
        std::pair{"ZGROUP_ZLWMortar", CLASSINFO_ROUTINE}, std::pair{"ZGEOM_ZLWFlak", CLASSINFO_ROUTINE},
        std::pair{"ZGROUP_MachinegunControlGroup", CLASSINFO_ROUTINE},
        std::pair{"ImpactResponse", CLASSINFO_ROUTINE}, std::pair{"ZGEOM_MovieControl", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_RunCutsequence", CLASSINFO_ROUTINE}, std::pair{"ZCredits", CLASSINFO_GEOM},
        std::pair{"ZGEOM_FogController", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_LightToggle", CLASSINFO_ROUTINE}, std::pair{"ZGEOM_TimeBender", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_MP_CheckInsideHill", CLASSINFO_ROUTINE},
        std::pair{"ZGEOM_MP_WeaponRecycleList", CLASSINFO_ROUTINE}));

}  // namespace
