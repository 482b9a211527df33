// The three deprecation switches of the command line, seen through util.deprecate.
#include <gtest/gtest.h>

#include <regex>

#include "run_process.h"

namespace {

// The wrapped function is called twice, so the script shows both that its result is passed through
// and how often the message appears.
const char kScript[] =
    "var f = require('util').deprecate(function() { return 'called'; }, 'f is old');"
    "console.log(f()); console.log(f());";

TEST(Deprecation, PrintsOnceByDefault) {
  ProcessResult r = RunKesh({"-e", kScript});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "called\ncalled\n");
  EXPECT_EQ(r.err, "f is old\n");
}

TEST(Deprecation, NoDeprecationIsSilent) {
  ProcessResult r = RunKesh({"--no-deprecation", "-e", kScript});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "called\ncalled\n");
  EXPECT_EQ(r.err, "");
}

TEST(Deprecation, TraceDeprecationPrintsAStack) {
  ProcessResult r = RunKesh({"--trace-deprecation", "-e", kScript});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "called\ncalled\n");
  // Requires at least one stack frame after the message; the rest of the stack may vary.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("Trace: f is old\n    at [^\n]+\n[\\s\\S]*")))
      << r.err;
}

TEST(Deprecation, ThrowDeprecationThrows) {
  ProcessResult r = RunKesh({"--throw-deprecation", "-e", kScript});
  EXPECT_EQ(r.status, 1);
  // The exception leaves the first f() before console.log runs, so nothing reaches stdout.
  EXPECT_EQ(r.out, "");
  // A search is enough here, because the uncaught-exception report puts other lines before the
  // message.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\nError: f is old\n"))) << r.err;
}

}  // namespace
