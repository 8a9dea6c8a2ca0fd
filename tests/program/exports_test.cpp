// The built program's export table: the module factories the entry and the modules find by name
// are dynamic symbols of the executable.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/win/pexports.h"
#include "tests/common/programrun.h"

namespace {

TEST(ProgramExports, TheModuleFactoriesAreDynamicSymbolsOfTheProgram) {
  std::set<std::string> names;
  ASSERT_TRUE(PlatformListExports(ProgramRun::ProgramFile(), [&](const char* name) { names.insert(name); }));
  for (const char* factory : {"CreateProjectIf", "CreateScriptInterfaces", "CreateScriptEngine"})
    EXPECT_TRUE(names.count(factory)) << factory;
}

}  // namespace
