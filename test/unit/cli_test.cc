// The executable's command line and end of life: exit statuses, exact texts on the standard
// streams, uncaught-exception reports.
#include <gtest/gtest.h>

#include <regex>

#include "core/options.h"
#include "run_process.h"

namespace {

// One run of the executable and what it must produce. Trailing members that a row omits are
// value-initialised, so most rows leave env empty.
struct Case {
  // Also used as the suffix of the generated test name, so it must be unique within its suite and
  // consist of letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;
  // The rows expect 9 for a bad option, 12 for a bad debug port, 1 for an uncaught exception, 7
  // when the uncaughtException handler itself throws and 6 when process._fatalException is
  // missing. A run ended by SIGABRT is written 128 + 6, that is 134.
  int status;
  std::string out;      // exact, unless out_re is set
  // Default ECMAScript syntax, so literal brackets, parentheses and carets need escaping. The dot
  // does not match a newline there, which is why rows use [\s\S]* to skip over several lines.
  std::string err_re;   // regular expression the whole of stderr must match
  std::vector<std::string> env;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// parameter instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The option errors expected below begin with the path of the executable, so the rows build their
// texts from the same macro.
const std::string kBin = KESH_BINARY;

// Shared by the --help row and by the debug port rows, which expect the help on stdout next to an
// error on stderr.
std::string Help() { return std::string(kesh::kHelpText) + "\n"; }

// Uses EXPECT throughout, so a single failing run reports its status, stdout and stderr together.
void ExpectResult(const Case& c, const ProcessResult& r) {
  EXPECT_EQ(r.status, c.status) << "stderr: " << r.err;
  EXPECT_EQ(r.out, c.out);
  // regex_match must cover the entire text, unlike regex_search. An empty err_re therefore demands
  // an empty stderr, and any stray warning fails the row.
  EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err_re))) << "stderr: [" << r.err << "]";
}

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, ExitStatusAndOutput) {
  ExpectResult(GetParam(), RunKesh(GetParam().args, GetParam().env));
}

// Cases that drive the runtime through the test bindings, which only the test runtime has.
class TestRuntimeCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(TestRuntimeCommandLine, ExitStatusAndOutput) {
  ExpectResult(GetParam(), RunProgram(KESH_TEST_RUNTIME, GetParam().args, GetParam().env));
}

// The hooks registered with atExit print to stderr with the newest first, so 'second' comes before
// 'first'. In the other row the throwing function is the third argument of setupHooks. Its
// exception is not reported as an ordinary uncaught error but aborts the process, hence 134.
INSTANTIATE_TEST_SUITE_P(
    Kesh, TestRuntimeCommandLine,
    ::testing::Values(
        Case{"at_exit_hooks_run_newest_first_after_exit",
             {"-e", "var t = process.binding('test_wrap'); t.atExit('first'); t.atExit('second');"
                    "process.on('exit', function() { console.log('exit event'); });"},
             0, "exit event\n", "second\nfirst\n"},
        Case{"async_pre_hook_that_throws_is_fatal",
             {"-e", "process.binding('async_wrap').setupHooks({}, function() {},"
                    " function() { throw new Error('pre'); }, function() {});"
                    "process.binding('test_wrap').makeCallback({ _asyncQueue: {} }, function() {});"},
             128 + 6, "", "FATAL ERROR: kesh::MakeCallback pre hook threw\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Kesh, CommandLine,
    ::testing::Values(
        Case{"version", {"--version"}, 0, "v0.12.2\n", ""},
        Case{"short_version", {"-v"}, 0, "v0.12.2\n", ""},
        Case{"help", {"--help"}, 0, Help(), ""},
        Case{"bad_option", {"--frobnicate"}, 9, "", kBin + ": bad option: --frobnicate\n"},
        Case{"max_stack_size_is_not_an_engine_flag", {"--max-stack-size=100", "-e", "1"}, 9, "",
             kBin + ": bad option: --max-stack-size=100\n"},
        Case{"eval_without_argument", {"-e"}, 9, "", kBin + ": -e requires an argument\n"},
        Case{"bad_debug_port", {"--debug=80"}, 12, Help(),
             "Debug port must be in range 1024 to 65535.\n"},
        Case{"debug_port_letters", {"--debug=abc"}, 12, Help(),
             "Debug port must be in range 1024 to 65535.\n"},
        Case{"print", {"-p", "6*7"}, 0, "42\n", ""},
        Case{"print_negative", {"-p", "\\-5"}, 0, "-5\n", ""},
        Case{"eval_keeps_backslash", {"-e", "\\-5"}, 1, "", "[\\s\\S]*SyntaxError[\\s\\S]*"},
        Case{"print_eval", {"-pe", "'a' + 'b'"}, 0, "ab\n", ""},
        Case{"eval_script_args", {"-e", "console.log(process.argv.length)", "x", "y"}, 0, "3\n", ""},
        Case{"uncaught_error",
             {"-e", "\nfunction f() {\n  throw new Error('boom');\n}\nf();"}, 1, "",
             "\\[eval\\]:3\n  throw new Error\\('boom'\\);\n +\\^+\nError: boom\n    at f \\(\\[eval\\]:3:9\\)\n[\\s\\S]*"},
        Case{"uncaught_string", {"-e", "throw 'a string'"}, 1, "",
             "\n\\[eval\\]:1\nthrow 'a string'\n\\^\na string\n"},
        Case{"uncaught_object_without_name",
             {"-e", "throw { toString: function() { return 'custom'; } }"}, 1, "",
             "\n\\[eval\\]:1\n[^\n]*\n *\\^\ncustom\n"},
        Case{"syntax_error", {"-e", "var a = ;"}, 1, "",
             "\\[eval\\]:1\nvar a = ;\n        \\^\n[\\s\\S]*SyntaxError: [^\n]*\n[\\s\\S]*"},
        Case{"uncaught_native_error_has_no_location_line",
             {"-e", "require('fs').stat('/nonexistent/kesh')"}, 1, "",
             "Error: ENOENT, stat '/nonexistent/kesh'\n[\\s\\S]*"},
        Case{"uncaught_handler",
             {"-e",
              "process.on('uncaughtException', function(e) { console.log('caught ' + e.message); });"
              "throw new Error('x');"},
             0, "caught x\n", ""},
        Case{"uncaught_handler_throws",
             {"-e", "process.on('uncaughtException', function() { throw new Error('again'); });"
                    "throw new Error('first');"},
             7, "", "[\\s\\S]*Error: again[\\s\\S]*"},
        Case{"no_fatal_exception_handler",
             {"-e", "process._fatalException = undefined; throw new Error('lost');"}, 6, "",
             "[\\s\\S]*Error: lost[\\s\\S]*"},
        Case{"exit_event_on_uncaught",
             {"-e", "process.on('exit', function(c) { console.log('exit ' + c); }); throw 1;"}, 1,
             "exit 1\n", "[\\s\\S]*"},
        Case{"exit_listener_changes_status",
             {"-e", "process.on('exit', function(c) { process.exitCode = 42; });"}, 42, "", ""},
        Case{"exit_code_property", {"-e", "process.exitCode = 3;"}, 3, "", ""},
        Case{"process_exit", {"-e", "process.exit(5); console.log('not reached');"}, 5, "", ""},
        Case{"exit_inside_exit_listener",
             {"-e", "process.on('exit', function() { console.log('once'); process.exit(4); });"
                    "process.exit(2);"},
             4, "once\n", ""},
        Case{"next_tick_during_exit_is_ignored",
             {"-e", "process.on('exit', function() { process.nextTick(function() {"
                    " console.log('never'); }); });"},
             0, "", ""},
        Case{"before_exit_rearms",
             {"-e",
              "var n = 0; process.on('beforeExit', function() {"
              "  console.log('beforeExit ' + n);"
              "  if (n++ < 2) { process._immediateCallback = function() {"
              "    process._needImmediateCallback = false; };"
              "    process._needImmediateCallback = true; } });"
              "process.on('exit', function() { console.log('exit'); });"},
             0, "beforeExit 0\nbeforeExit 1\nbeforeExit 2\nexit\n", ""},
        Case{"expose_gc", {"--expose-gc", "-p", "typeof gc + ' ' + gc()"}, 0, "function undefined\n", ""},
        Case{"process_abort", {"-e", "process.abort()"}, 128 + 6, "", ""},
        Case{"gc_hidden_by_default", {"-p", "typeof gc"}, 0, "undefined\n", ""},
        Case{"out_of_memory_is_fatal",
             {"--max-old-space-size=16", "-e", "var a = []; for (;;) a.push({x: a.length});"}, 128 + 6,
             "", "[\\s\\S]*FATAL ERROR: [\\s\\S]*out of memory\n[\\s\\S]*"},
        Case{"stack_size", {"--stack-size=200", "-e", "function f(n) { return n ? f(n - 1) + 1 : 0; }"
                                                     "try { f(1e6); } catch (e) { console.log(e.name); }"},
             0, "InternalError\n", ""},
        Case{"interactive_loop_on_a_pipe", {"-i"}, 0, "> ", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The output is 208890 bytes, more than the usual 64 KiB capacity of a Linux pipe, so the child
// has to wait for its reader. Because process.exit follows at once, output still queued inside the
// process would be lost and the tail would be missing.
TEST(CommandLine, LargeOutputThroughAPipeIsComplete) {
  ProcessResult r = RunKesh(
      {"-e", "for (var i = 0; i < 20000; i++) console.log('line ' + i); process.exit(0);"});
  // Stops here on a bad status, before a pointless comparison of two very long strings.
  ASSERT_EQ(r.status, 0);
  std::string expected;
  for (int i = 0; i < 20000; i++) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(r.out, expected);
}

}  // namespace
