// Module loading seen from outside the process: at-exit hooks of addons, and the
// environment variable that gives every module a context of its own.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"

namespace {

// The addon's atExit is called before the exit listener is added, yet its line comes last: the
// hooks wait for the exit event and do not follow the order of registration.
TEST(Addon, AtExitHookRunsAfterTheExitEvent) {
  ProcessResult r = RunKesh(
      {"-e",
       "require(process.env.ADDONS + '/hello.kesh').atExit();"
       "process.on('exit', function() { console.log('exit event'); });"},
      {std::string("ADDONS=") + KESH_TEST_ADDONS});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "exit event\naddon at exit\n");
}

struct ContextsCase {
  const char* name;
  std::vector<std::string> env;
  std::string out;
};

class ModuleContexts : public ::testing::TestWithParam<ContextsCase> {};

TEST_P(ModuleContexts, MainSetsGlobalsAndOthersGetContexts) {
  ProcessResult r = RunKesh(
      {std::string(KESH_SOURCE_DIR) + "/test/unit/fixtures/module_contexts/main.js"},
      GetParam().env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
}

// An unset variable and the value 0 give the same output, so the value counts and not just its
// presence. The case names become part of the test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kesh, ModuleContexts,
    ::testing::Values(ContextsCase{"off", {}, "undefined false\n"},
                      ContextsCase{"zero", {"KESH_MODULE_CONTEXTS=0"}, "undefined false\n"},
                      ContextsCase{"on", {"KESH_MODULE_CONTEXTS=1"}, "function true\n"}),
    [](const ::testing::TestParamInfo<ContextsCase>& info) { return std::string(info.param.name); });

}  // namespace
