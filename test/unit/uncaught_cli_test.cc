// Uncaught exceptions whose value is not an Error are reported at the place of the throw in
// the user's script, wherever the loop entered script: the main script, a required module,
// timers, immediates and event listeners.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run_process.h"

namespace {

struct ThrowCase {
  const char* script;   // run as the main script
  const char* thrower;  // the file of the throw
  int line;
  const char* source;   // that line
  const char* value;    // the value as printed
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.script; }

const std::string kFixtures = std::string(KESH_SOURCE_DIR) + "/test/unit/fixtures/uncaught/";

class UncaughtValue : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(UncaughtValue, IsReportedWhereItWasThrown) {
  const ThrowCase& c = GetParam();
  ProcessResult r = RunKesh({kFixtures + c.script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::string head = "\n" + kFixtures + c.thrower + ":" + std::to_string(c.line) + "\n" + c.source + "\n";
  ASSERT_EQ(r.err.substr(0, head.size()), head) << "stderr: [" << r.err << "]";
  EXPECT_TRUE(std::regex_match(r.err.substr(head.size()),
                               std::regex(std::string(" *\\^\n") + c.value + "\n")))
      << "stderr: [" << r.err << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Kesh, UncaughtValue,
    ::testing::Values(
        ThrowCase{"main_string.js", "main_string.js", 3,
                  "if (reached) throw 'from the main script';", "from the main script"},
        ThrowCase{"require_object.js", "thrown_object.js", 2, "throw {code: code};",
                  "\\[object Object\\]"},
        ThrowCase{"timer_number.js", "timer_number.js", 3, "  throw 42;", "42"},
        ThrowCase{"idle_timeout_number.js", "idle_timeout_number.js", 6, "    throw 7;", "7"},
        ThrowCase{"immediate_string.js", "immediate_string.js", 3, "  throw 'from an immediate';",
                  "from an immediate"},
        ThrowCase{"listener_string.js", "listener_string.js", 5, "  throw 'from a listener';",
                  "from a listener"},
        ThrowCase{"socket_listener_number.js", "socket_listener_number.js", 8, "    throw 3;", "3"}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) {
      std::string name = info.param.script;
      return name.substr(0, name.size() - 3);
    });

}  // namespace
