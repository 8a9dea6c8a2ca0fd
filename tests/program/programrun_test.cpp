// The harness's own promise: a run that hangs names its place in the test's log before it is ended.
#include "tests/common/programrun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramRunHangGuard, ARunPastItsGuardHasItsThreadsStacksInItsOutputAndIsEnded) {
  ProgramRun run;
  run.HangGuard(1);
  EXPECT_EQ(run.RunProgram("/bin/sleep", {"600"}), -1);
  const std::string& output = run.Output();
  EXPECT_NE(output.find("[did not end within 1 s; its threads:]"), std::string::npos) << output;
  EXPECT_NE(output.find("#0 "), std::string::npos) << "the innermost frame of a stack:\n" << output;
  EXPECT_NE(output.find("[ended by signal 14]"), std::string::npos) << output;
}

}  // namespace
