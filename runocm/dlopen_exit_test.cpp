// A program that loads librunocm.so at run time ends normally, whether it unloads the library
// before it ends or not: each library's instances are destroyed once, by its unload, even though
// such a program's exit handlers run before the loader unloads what is still mapped.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

TEST(DlopenExit, TheProgramEndsNormallyWithOrWithoutUnloading) {
  testsupport::TempHandset handset;
  for (const char* how : {"unload", "keep"}) {
    testsupport::CommandOutcome run = testsupport::RunCommand(
        {RUNOCM_DLOPEN_CLIENT_PATH, RUNOCM_LIBRARY_PATH, how},
        "HANDSET_QUIET=1 HANDSET_ROOT=" + testsupport::ShellQuote(handset.root()));
    EXPECT_EQ(run.exit_code, 0) << how << ": " << run.output;
    EXPECT_EQ(run.output, "online -10\n") << how;
  }
}

}  // namespace
