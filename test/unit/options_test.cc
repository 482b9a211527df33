/*
 * Checks how a command line turns into runtime settings. ReorderArgs and Reorder rewrite the
 * arguments of a packaged application so that its user's words stand behind a script placeholder,
 * and Reorder passes the result to a main function. ParseArgs splits a command line into options,
 * the script with its arguments, and the options to report as exec, or returns an outcome with an
 * exit code and the texts to print. It neither prints nor exits itself, so the tests can call it
 * directly and compare what it returns.
 */
#include "core/options.h"

#include <gtest/gtest.h>

namespace kesh {
namespace {

using Args = std::vector<std::string>;

// The placeholder stands where a script path would, so a user's --version behind it stays an
// ordinary argument. Words behind the first --runtime move in front of it, and only those that
// begin with two dashes are kept: "prog a --runtime --harmony x" becomes prog, --harmony, the
// placeholder, a, and x is lost.
TEST(ReorderArgs, MovesUserArgumentsBehindTheScriptPlaceholder) {
  struct Case {
    Args in, out;
  } cases[] = {
      {{"prog"}, {"prog", "REPLACE_WITH_EXECPATH"}},
      {{"prog", "a", "b"}, {"prog", "REPLACE_WITH_EXECPATH", "a", "b"}},
      {{"prog", "a", "--runtime", "--harmony", "x"}, {"prog", "--harmony", "REPLACE_WITH_EXECPATH", "a"}},
      {{"prog", "--version"}, {"prog", "REPLACE_WITH_EXECPATH", "--version"}},
      {{"prog", "x", "--runtime", "--version"}, {"prog", "--version", "REPLACE_WITH_EXECPATH", "x"}},
      {{"prog", "--runtime"}, {"prog", "REPLACE_WITH_EXECPATH"}},
      // Only the first separator counts; later ones are runtime arguments, dropped unless "--".
      {{"prog", "a", "--runtime", "-e", "--runtime", "b"}, {"prog", "--runtime", "REPLACE_WITH_EXECPATH", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReorderArgs(c.in), c.out);
}

TEST(Reorder, LaysTheArgumentsOutBackToBack) {
  // Static variables can be used in the lambda without a capture, so it still converts to a plain
  // function pointer.
  static Args seen;
  static const char* first = nullptr;
  static size_t span = 0;
  char a0[] = "prog", a1[] = "one", a2[] = "two";
  char* argv[] = {a0, a1, a2, nullptr};
  int rc = Reorder(3, argv, [](int argc, char** v) {
    seen.assign(v, v + argc);
    first = v[0];
    // The distance from the first string to the last equals the lengths of the strings before it,
    // with their terminators, only if there are no gaps: 5 + 22 + 4 = 31.
    span = static_cast<size_t>(v[argc - 1] - v[0]);
    // The pointer array is an allocation apart from the strings. It is freed here, while the
    // strings stay valid for the checks on first.
    free(v);
    return 7;
  });
  EXPECT_EQ(rc, 7);
  EXPECT_EQ(seen, (Args{"prog", "REPLACE_WITH_EXECPATH", "one", "two"}));
  EXPECT_EQ(span, strlen("prog") + 1 + strlen("REPLACE_WITH_EXECPATH") + 1 + strlen("one") + 1);
  free(const_cast<char*>(first));  // the block of strings, which a real process keeps until exit
}

struct Parsed {
  ParseOutcome outcome;
  RuntimeOptions options;
  Args script, exec;
};

// Each call starts from default options and empty lists, so nothing is carried over from an
// earlier parse.
Parsed Parse(const Args& args) {
  Parsed p;
  p.outcome = ParseArgs(args, &p.options, &p.script, &p.exec);
  return p;
}

// Options end at the first word that is not one, so the -e behind app.js belongs to the script.
// The program name stays at the front of script and is not repeated in exec.
TEST(ParseArgs, SplitsOptionsFromTheScriptAndItsArguments) {
  Parsed p = Parse({"kesh", "--no-deprecation", "--expose-gc", "app.js", "-e", "x"});
  ASSERT_EQ(p.outcome.action, ParseOutcome::kRun);
  EXPECT_EQ(p.script, (Args{"kesh", "app.js", "-e", "x"}));
  EXPECT_EQ(p.exec, (Args{"--no-deprecation", "--expose-gc"}));
  EXPECT_TRUE(p.options.no_deprecation);
  EXPECT_TRUE(p.options.engine.expose_gc);
  EXPECT_FALSE(p.options.has_eval_string);
}

// The forms differ in what they accept as the expression. -e and -pe take the next word even if it
// begins with a dash, but -p takes only a word that does not, so in "-p -i" there is no expression
// and -i is read as an option. A backslash lets -p take a negative number: \-3 is evaluated as -3,
// while -e keeps the backslash.
TEST(ParseArgs, EvalAndPrintForms) {
  struct Case {
    Args args;
    bool has_eval;
    std::string eval;
    bool print;
    Args script;
  } cases[] = {
      {{"kesh", "-e", "1+1"}, true, "1+1", false, {"kesh"}},
      {{"kesh", "--eval", "-x", "a"}, true, "-x", false, {"kesh", "a"}},
      {{"kesh", "-p", "2"}, true, "2", true, {"kesh"}},
      {{"kesh", "--print", "2", "b"}, true, "2", true, {"kesh", "b"}},
      {{"kesh", "-pe", "-1"}, true, "-1", true, {"kesh"}},
      {{"kesh", "-p"}, false, "", true, {"kesh"}},
      {{"kesh", "-p", "-i"}, false, "", true, {"kesh"}},
      {{"kesh", "-p", "\\-3"}, true, "-3", true, {"kesh"}},
      {{"kesh", "-e", "\\-3"}, true, "\\-3", false, {"kesh"}},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    ASSERT_EQ(p.outcome.action, ParseOutcome::kRun) << c.args[1];
    EXPECT_EQ(p.options.has_eval_string, c.has_eval) << c.args[1];
    EXPECT_EQ(p.options.eval_string, c.eval) << c.args[1];
    EXPECT_EQ(p.options.print_eval, c.print) << c.args[1];
    EXPECT_EQ(p.script, c.script) << c.args[1];
  }
}

// Code 9 stands for a bad or incomplete option and 12 for a bad debug port, which also puts the
// help text on the normal output. A bad option does not end the parse, so two of them give two
// lines. An empty port, as in --debug=, counts as out of range.
TEST(ParseArgs, OptionsThatEndTheProcess) {
  struct Case {
    Args args;
    ParseOutcome::Action action;
    int code;
    std::string out, err;
  } cases[] = {
      {{"kesh", "--version"}, ParseOutcome::kPrintAndExit, 0, "v0.12.2\n", ""},
      {{"kesh", "-v", "app.js"}, ParseOutcome::kPrintAndExit, 0, "v0.12.2\n", ""},
      {{"kesh", "-h"}, ParseOutcome::kPrintAndExit, 0, std::string(kHelpText) + "\n", ""},
      {{"kesh", "-e"}, ParseOutcome::kFailAndExit, 9, "", "kesh: -e requires an argument\n"},
      {{"kesh", "--print", "1", "--eval"}, ParseOutcome::kFailAndExit, 9, "", "kesh: --eval requires an argument\n"},
      {{"kesh", "--frobnicate", "--max-stack-size=10", "x.js"}, ParseOutcome::kFailAndExit, 9, "",
       "kesh: bad option: --frobnicate\nkesh: bad option: --max-stack-size=10\n"},
      {{"kesh", "--debug=80"}, ParseOutcome::kFailAndExit, 12, std::string(kHelpText) + "\n",
       "Debug port must be in range 1024 to 65535.\n"},
      {{"kesh", "--debug-brk=abc"}, ParseOutcome::kFailAndExit, 12, std::string(kHelpText) + "\n",
       "Debug port must be in range 1024 to 65535.\n"},
      {{"kesh", "--debug-port=70000"}, ParseOutcome::kFailAndExit, 12, std::string(kHelpText) + "\n",
       "Debug port must be in range 1024 to 65535.\n"},
      {{"kesh", "--v8-options"}, ParseOutcome::kPrintAndExit, 0, kEngineOptionsHelp, ""},
      {{"kesh", "--unhandled-rejections=loud"}, ParseOutcome::kFailAndExit, 9, "",
       "kesh: bad option: --unhandled-rejections=loud\n"},
      {{"kesh", "--debug-brk", "--debug="}, ParseOutcome::kFailAndExit, 12,
       std::string(kHelpText) + "\n", "Debug port must be in range 1024 to 65535.\n"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.outcome.action, c.action) << c.args[1];
    EXPECT_EQ(p.outcome.exit_code, c.code) << c.args[1];
    EXPECT_EQ(p.outcome.output, c.out) << c.args[1];
    EXPECT_EQ(p.outcome.error_output, c.err) << c.args[1];
  }
}

TEST(ParseArgs, DebugOptions) {
  Parsed p = Parse({"kesh", "--debug-brk=6000", "a.js"});
  ASSERT_EQ(p.outcome.action, ParseOutcome::kRun);
  EXPECT_TRUE(p.options.use_debug_agent);
  EXPECT_TRUE(p.options.debug_wait_connect);
  EXPECT_EQ(p.options.debug_port, 6000);
  p = Parse({"kesh", "--debug-port=7000", "a.js"});
  // The port option alone sets the number and does not start the agent.
  EXPECT_FALSE(p.options.use_debug_agent);
  EXPECT_EQ(p.options.debug_port, 7000);
  EXPECT_EQ(p.exec, (Args{"--debug-port=7000"}));
}

TEST(ParseArgs, RuntimeFlags) {
  struct Case {
    const char* flag;
    // A pointer to a member lets one loop check a different field for each flag.
    bool RuntimeOptions::*field;
  } cases[] = {
      {"--debug", &RuntimeOptions::use_debug_agent},
      {"--debug-brk", &RuntimeOptions::debug_wait_connect},
      {"--enable-ssl2", &RuntimeOptions::ssl2_enable},
      {"--enable-ssl3", &RuntimeOptions::ssl3_enable},
      {"-i", &RuntimeOptions::force_repl},
      {"--interactive", &RuntimeOptions::force_repl},
      {"--no-deprecation", &RuntimeOptions::no_deprecation},
      {"--trace-deprecation", &RuntimeOptions::trace_deprecation},
      {"--throw-deprecation", &RuntimeOptions::throw_deprecation},
  };
  for (const Case& c : cases) {
    Parsed p = Parse({"kesh", c.flag, "app.js"});
    ASSERT_EQ(p.outcome.action, ParseOutcome::kRun) << c.flag;
    EXPECT_TRUE(p.options.*c.field) << c.flag;
    EXPECT_EQ(p.exec, (Args{c.flag})) << c.flag;
    EXPECT_EQ(p.script, (Args{"kesh", "app.js"})) << c.flag;
  }
  // A flag is a whole argument: a longer word is not the flag.
  Parsed longer = Parse({"kesh", "--debugger"});
  EXPECT_EQ(longer.outcome.error_output, "kesh: bad option: --debugger\n");
  for (const char* mode : {"throw", "strict", "warn", "none"}) {
    Parsed p = Parse({"kesh", std::string("--unhandled-rejections=") + mode});
    ASSERT_EQ(p.outcome.action, ParseOutcome::kRun) << mode;
    EXPECT_EQ(p.options.unhandled_rejections, mode);
  }
}

// Dashes and underscores are interchangeable in these names: --expose_gc sets the same field here
// as --expose-gc does in the test above.
TEST(ParseArgs, EngineFlags) {
  Parsed p = Parse({"kesh", "--expose_gc", "--stack-size=500", "--max_old_space_size=64",
                    "--harmony", "--harmony_proxies", "--jitless", "--use-strict",
                    "--profile_deserialization"});
  ASSERT_EQ(p.outcome.action, ParseOutcome::kRun) << p.outcome.error_output;
  EXPECT_TRUE(p.options.engine.expose_gc);
  EXPECT_EQ(p.options.engine.stack_size_kb, 500u);
  EXPECT_EQ(p.options.engine.max_old_space_mb, 64u);
  EXPECT_TRUE(p.options.engine.jitless);
  EXPECT_TRUE(p.options.engine.use_strict);
  EXPECT_TRUE(p.options.engine.profile_deserialization);
  // A value that is not a number ends the process with the code for bad options.
  EXPECT_EQ(Parse({"kesh", "--stack-size=abc"}).outcome.exit_code, 9);
}

}  // namespace
}  // namespace kesh
