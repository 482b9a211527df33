// The packaging compiler: its command line and messages, the executables it writes (run from
// another folder), the package's modules and file overlay, both targets, and failures that
// leave nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Ends in a slash, so a fixture's name is added with a plain +. It is a string and not a path
// because many expected reports hold the same text, as in kFixtures + "overlay/main.js:24".
const std::string kFixtures = std::string(KESH_SOURCE_DIR) + "/test/fixtures/pellis/";
// The options that make an executable for this build's own target.
const Args kOwnTarget = std::string(PELLIS_ARCH) == "x64" ? Args{"--x64"} : Args{};
// Names the folder of the housing this build does not make itself: linux-x86 for an x64 build,
// linux-x64 for an x86 one.
const char* const kOtherArch = std::string(PELLIS_ARCH) == "x64" ? "x86" : "x64";

// Binary mode keeps the bytes as they are, since executables are read here too. A file that cannot
// be opened gives an empty string and no failure of its own; the comparison in the caller then
// fails where it expects text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the missing folders on the way, so a test can write a project in whatever order suits it,
// and replaces the content of an existing file. A new file gets no execute permission: tests that
// write a program set it afterwards.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Takes `a` by value and returns the extended copy, so shared lists such as kOwnTarget stay
// unchanged when they come first.
Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The compiler runs in the working directory of the test program itself, so callers pass absolute
// paths. PellisDistribution passes its own copy of the compiler as `pellis`, because the
// distribution is looked up beside the compiler's file.
ProcessResult RunPellis(const Args& args, const std::string& pellis = PELLIS_BINARY) {
  return RunProgram(pellis, args);
}

// Runs `program` with the working directory `dir`.
ProcessResult RunIn(const fs::path& dir, const std::string& program, const Args& args) {
  // After -c and the command, sh takes the next word as $0 and the rest as $@. Only `dir` becomes
  // shell text, so it must hold no single quote, while `program` and `args` need no quoting at
  // all. With exec the status is that of the program, and && keeps it from starting in the wrong
  // folder if cd fails.
  std::string command = "cd '" + dir.string() + "' && exec \"$0\" \"$@\"";
  return RunProgram("/bin/sh", Concat({"-c", command, program}, args));
}

// 1 for a 32-bit ELF file, 2 for a 64-bit one.
int ElfClass(const fs::path& path) {
  // The fifth byte of an ELF file holds its class. The literal is split because a hex escape takes
  // as many hex digits as follow, and the E of ELF would be read as part of it. A file that is
  // missing, shorter than five bytes or not ELF gives 0, which matches neither target.
  std::string head = ReadText(path).substr(0, 5);
  return head.size() == 5 && head.compare(0, 4, "\x7f" "ELF") == 0 ? head[4] : 0;
}

// Gives each test a folder of its own, dir_, where Package writes executables and the tests write
// their projects. Run starts an executable from dir_/elsewhere, so a lookup that wrongly went by
// the working directory would not find the project's files there.
class Pellis : public ::testing::Test {
 protected:
  // Derived fixtures that have a SetUp of their own must call this one first, since it empties and
  // creates dir_.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterized tests hold a '/': one folder per test, so that TearDown removes
    // all it made.
    std::string name = std::regex_replace(info->name(), std::regex("/"), "-");
    // The process id keeps test programs that run side by side apart, and the name keeps the tests
    // of one program apart: IsRefused/3 in process 812 gets kesh-pellis-812-IsRefused-3. The
    // folder is removed first, as a run that was cut short may have left one of the same name.
    dir_ = fs::temp_directory_path() / ("kesh-pellis-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "elsewhere");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Packages `input` for this build's target into dir/name; the result of the compiler.
  ProcessResult Package(const std::string& input, const std::string& name, const Args& extra = {}) {
    // The order is target, `extra`, output, input. The input comes last, so an option in `extra`
    // that lacks its value cannot take the input as one. Warnings of the build stay in the
    // result's err, which callers check where they matter.
    return RunPellis(Concat(Concat(kOwnTarget, extra), {"--output", (dir_ / name).string(), input}));
  }

  // Runs dir/name from a folder of its own.
  ProcessResult Run(const std::string& name, const Args& args = {}) {
    return RunIn(dir_ / "elsewhere", (dir_ / name).string(), args);
  }

  // Absolute, and the parent of everything a test makes. A packaged file reports a path below the
  // folder of its executable, so for executables made by Package the expected module paths start
  // here and not at the project's folder.
  fs::path dir_;
};

// Compared byte for byte, so the alignment of the columns, the blank lines and the final newline
// are part of what is tested. A new option of the compiler needs its line here in the same place.
const char kUsage[] =
    "Usage: pellis [options] input\n"
    "\n"
    "Options:\n"
    "  --help           help + help for option                        [boolean]\n"
    "  --version        desired kesh version, e.g. v0.12.2            [string]\n"
    "  --loglevel       'error', 'warning' or 'info'                  [string]\n"
    "  --x64            create 64-bit executable                      [boolean]\n"
    "  --shared-engine  use the engine library of the target machine  [boolean]\n"
    "  --nobundle       don't include dependencies                    [boolean]\n"
    "  --output         name of output executable                     [string]\n"
    "  --config         config file with includes                     [string]\n"
    "  --color          force using color in console                  [boolean]\n"
    "  --no-color       disable color in console                      [boolean]\n";

// Help that was asked for goes to standard output with status 0. The same text after a refused
// command line goes to standard error, as NoInputAlsoPrintsTheUsage expects.
TEST_F(Pellis, HelpPrintsTheOptions) {
  ProcessResult r = RunPellis({"--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "");
}

// One refused command line. `err` leaves out the "> Error! " in front and the newline at the end,
// which the test adds, and `name` serves only to tell the cases apart in the output of a failing
// run.
struct CommandLineCase {
  const char* name;
  Args args;
  std::string err;  // the first line of the report
};

// GoogleTest finds this overload through the type of its argument and uses it to print the
// parameter; without it a failing case would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class PellisCommandLine : public Pellis, public ::testing::WithParamInterface<CommandLineCase> {};

// Runs in dir_ because the cases name files by relative paths: an output written by mistake would
// land where the last check looks. No a.js exists there, so the refusal has to come from the
// command line alone.
TEST_P(PellisCommandLine, IsRefused) {
  fs::path out = dir_ / "never";
  ProcessResult r = RunIn(dir_, PELLIS_BINARY, GetParam().args);
  // Status 2 marks a command line that is refused; errors met during the build end with 1, as
  // PellisFailure expects.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // Only the first line is compared, as a usage text may follow. If err held no newline, find
  // would give npos, npos + 1 wraps to 0 and the compared part would be empty: the check fails
  // without going out of range.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "> Error! " + GetParam().err + "\n") << r.err;
  // The one entry is the folder "elsewhere" from SetUp, so whatever else the compiler left behind,
  // under whatever name, changes the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The cases cover values given apart and joined with =, since both must reach the same check. An
// option's value is not taken from the next word when that word is itself an option: in
// output_before_option the --x64 leaves --output without a value. Boolean options refuse words
// such as yes and no. The last case compares names only, as no a.js is there.
INSTANTIATE_TEST_SUITE_P(
    Messages, PellisCommandLine,
    ::testing::Values(
        CommandLineCase{"no_input", {}, "'input' must be of type 'string'"},
        CommandLineCase{"two_inputs", {"a.js", "b.js"}, "Only one input file is expected."},
        CommandLineCase{"loglevel_without_value", {"a.js", "--loglevel"}, "'loglevel' must be of type 'string'"},
        CommandLineCase{"bad_loglevel", {"--loglevel=loud", "a.js"}, "Bad loglevel: loud"},
        CommandLineCase{"bad_loglevel_apart", {"--loglevel", "all", "a.js"}, "Bad loglevel: all"},
        CommandLineCase{"nobundle_not_boolean", {"--nobundle=yes", "a.js"}, "'nobundle' must be of type 'boolean'"},
        CommandLineCase{"shared_engine_not_boolean", {"--shared-engine=no", "a.js"}, "'shared-engine' must be of type 'boolean'"},
        CommandLineCase{"output_without_value", {"a.js", "--output"}, "'output' must be of type 'string'"},
        CommandLineCase{"output_before_option", {"--output", "--x64", "a.js"}, "'output' must be of type 'string'"},
        CommandLineCase{"config_without_value", {"a.js", "--config"}, "'config' must be of type 'string'"},
        CommandLineCase{"unknown_option", {"--frobnicate", "a.js"}, "Unknown option: --frobnicate"},
        CommandLineCase{"short_option", {"-o", "x", "a.js"}, "Unknown option: -o"},
        CommandLineCase{"output_is_input", {"--output=a.js", "a.js"}, "The output executable would replace the input file"}));

// The table above compares the first line of a report only; here the blank line and the whole
// usage after it are checked too.
TEST_F(Pellis, NoInputAlsoPrintsTheUsage) {
  ProcessResult r = RunPellis({});
  EXPECT_EQ(r.err, "> Error! 'input' must be of type 'string'\n\n" + std::string(kUsage));
}

// Modules and the file overlay in an executable run from another folder; both spellings of
// option values.
TEST_F(Pellis, PackagedProjectRunsFromAnotherFolder) {
  for (const char* form : {"apart", "joined"}) {
    SCOPED_TRACE(form);
    std::string config = kFixtures + "overlay/pellis.json";
    // The two forms must give the same executable behaviour: as two words, --config and the path,
    // or as the one word --config=path.
    Args options = std::string(form) == "apart" ? Args{"--config", config} : Args{"--config=" + config};
    // The warnings are not compared here: this project gives the three that
    // WarnsAboutRequiresItCannotFollow lists, so made.err is not empty even when all is well.
    ProcessResult made = Package(kFixtures + "overlay/main.js", "overlay", options);
    ASSERT_EQ(made.status, 0) << made.err;
    fs::path scratch = dir_ / "scratch";
    // The folder is handed to the application as its argument. It is emptied before each round so
    // that the second form starts from the same state as the first and must print the same text.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    ProcessResult r = Run("overlay", {scratch.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, ReadText(kFixtures + "overlay/expected.txt"));
  }
}

// ES modules reached by import declarations, import() from both kinds of module and a
// "type": "module" package, beside a CommonJS module and built-ins.
TEST_F(Pellis, PackagedModuleApplicationRunsFromAnotherFolder) {
  ProcessResult made = Package(kFixtures + "esm/main.mjs", "esm");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  ProcessResult r = Run("esm");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ReadText(kFixtures + "esm/expected.txt"));
}

// Package "exports" and "imports" resolve in the executable as the runtime's loader resolves
// them from source: conditions, patterns, fallbacks, null targets, imports and the errors of
// requires the maps refuse, of which the compiler warns where they are guarded.
TEST_F(Pellis, PackageMapsResolveAsFromSource) {
  std::string project = kFixtures + "exports/";
  // The project first runs from source against the same expected.txt. If the runtime's own loader
  // changes its answers, this part fails before the packaged executable is blamed for it.
  ProcessResult source = RunIn(project, KESH_BINARY, {"main.js"});
  EXPECT_EQ(source.status, 0) << source.err;
  EXPECT_EQ(source.out, ReadText(project + "expected.txt"));

  ProcessResult made = Package(project + "main.js", "maps");
  ASSERT_EQ(made.status, 0) << made.err;
  // Builds the full report of one warning; in this test they all come from the project's main.js,
  // so the second line is fixed.
  auto warning = [&](const std::string& text) {
    return "> Warning " + text + "\n  The file was required from '" + project + "main.js'\n";
  };
  auto notExported = [&](const std::string& subpath, const std::string& package) {
    return warning("Package subpath '" + subpath + "' is not defined by \"exports\" in " + project +
                   "kesh_modules/" + package + "/package.json");
  };
  // The whole of standard error is compared, so the order of the warnings, their number and the
  // absence of others are all checked. A refused require added to main.js of the fixture needs its
  // entry here at the place where it is met.
  EXPECT_EQ(made.err,
            notExported("./hidden", "cond") + notExported("./features/internal/x", "patterns") +
            notExported("./src/features/a", "patterns") +
            warning("Invalid \"exports\" target \"../outside.js\" defined for './only-invalid' in the "
                    "package config " + project + "kesh_modules/fallback/package.json") +
            notExported("./entry.js", "nomain") +
            warning("Invalid package config " + project + "kesh_modules/broken/package.json. \"exports\" "
                    "cannot contain some keys starting with '.' and some not. The exports object must "
                    "either be an object of package subpath keys or an object of main entry condition "
                    "name keys only.") +
            warning("Package import specifier \"#nothing\" is not defined in package " + project +
                    "package.json imported from " + project + "main.js"));
  ProcessResult r = Run("maps");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ReadText(project + "expected.txt"));
}

// axios, whose main file is an ES module, through the CommonJS build its "exports" map names
// for require, from the Debian package; a local server answers it.
TEST_F(Pellis, PackagedAxiosReachesALocalServer) {
  // Debian keeps its JavaScript libraries in a folder of their own under usr/share.
  fs::path axios;
  // With an error code the iterator does not throw when the folder is missing but equals the end
  // at once. The loop then does nothing, `axios` stays empty and the test is skipped on machines
  // without the packages.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(JS_PACKAGES) / "usr/share", ec))
    if (fs::exists(entry.path() / "axios/package.json")) axios = entry.path() / "axios";
  if (axios.empty()) GTEST_SKIP() << "no Debian JavaScript packages in " << JS_PACKAGES;
  // The project is built in dir_ because it needs a kesh_modules folder with the library in it,
  // which the fixture in the source tree does not have.
  fs::path project = dir_ / "project";
  WriteText(project / "main.js", ReadText(kFixtures + "axios/main.js"));
  fs::create_directories(project / "kesh_modules");
  // A link instead of a copy: the compiler has to follow it to the library's files, and the
  // executable must then work with what was stored through it.
  fs::create_directory_symlink(axios, project / "kesh_modules/axios");
  ProcessResult made = Package((project / "main.js").string(), "fetch");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  ProcessResult r = Run("fetch");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadText(kFixtures + "axios/expected.txt"));
}

// The executable names the housing's own startup image by its words instead of carrying a
// copy; damage to those words or to the context image is reported, not run.
TEST_F(Pellis, DamagedImageWordsAreReported) {
  WriteText(dir_ / "project/main.js", "console.log('ran');\n");
  ProcessResult made = Package((dir_ / "project/main.js").string(), "app");
  ASSERT_EQ(made.status, 0) << made.err;
  // The undamaged executable is run first, so that the failures below come from the changed byte
  // and not from a build that never worked.
  EXPECT_EQ(Run("app").out, "ran\n");
  const std::string good = ReadText(dir_ / "app");
  // Offsets are counted from the end of the file, in words of 4 bytes, with one more word after
  // the startup image's words. For a file of 1000 bytes crc_word is 1000 - 4 - 16 = 980 and
  // context_end is 1000 - 4 - 28 - 4 = 964, so the bytes changed are 980 and 963. A change of the
  // layout at the file's end needs new offsets here.
  const size_t crc_word = good.size() - 4 - 16;  // the fourth word before the startup image's end
  const size_t context_end = good.size() - 4 - 28 - 4;
  for (size_t at : {crc_word, context_end - 1}) {
    SCOPED_TRACE(at);
    // A fresh copy each round, so that just one byte differs from the good file and each of the
    // two places is tested alone.
    std::string bad = good;
    // Exclusive or with a bit that is set changes the byte whatever it held, and the size of the
    // file stays the same, so only a check of the content can notice it.
    bad[at] ^= 0x20;
    WriteText(dir_ / "bad", bad);
    // WriteText creates the file without execute permission, and without this line the shell would
    // fail to start it before the image is looked at.
    fs::permissions(dir_ / "bad", fs::perms::owner_all);
    ProcessResult r = Run("bad");
    // The script would print "ran" first, so the empty output below, together with this status,
    // shows that no line of the application was executed.
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "the application image in " + (dir_ / "bad").string() +
                         " is damaged or was made for another build\n");
  }
}

// The numbers 24 and 26 are lines of the fixture's main.js: moving code there means changing them
// here. The build still ends with status 0, as none of the three requires is an error for the
// compiler.
TEST_F(Pellis, WarnsAboutRequiresItCannotFollow) {
  ProcessResult r = Package(kFixtures + "overlay/main.js", "overlay",
                            {"--config", kFixtures + "overlay/pellis.json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "> Warning Use a string literal as argument for 'require', or leave it\n"
            "  as is and specify the resolved file name in 'scripts' option\n"
            "  " + kFixtures + "overlay/main.js:24\n"
            "> Warning Use a string literal as argument for 'require', or leave it\n"
            "  as is and specify the resolved file name in 'scripts' option\n"
            "  " + kFixtures + "overlay/main.js:26\n"
            "> Warning Cannot resolve './not-there'\n"
            "  The file was required from '" + kFixtures + "overlay/main.js'\n");
}

TEST_F(Pellis, ArgumentsReachTheApplication) {
  // Prints one JSON array of three parts: the arguments from argv[1] on, the options the runtime
  // took, and whether argv[1] is the executable's own path, which stands where a script's path
  // would be.
  WriteText(dir_ / "project/main.js",
            "console.log(JSON.stringify([process.argv.slice(1), process.execArgv,\n"
            "                            process.argv[1] === process.execPath]));\n");
  ProcessResult made = Package((dir_ / "project/main.js").string(), "args");
  ASSERT_EQ(made.status, 0) << made.err;
  // Words before --runtime belong to the application, even those the runtime knows, such as
  // --version and -e. After it the options go to execArgv, and a plain word like "dropped" appears
  // in neither list.
  struct {
    Args args;
    std::string execArgv;
  } cases[] = {
      {{}, "[]"},
      {{"a", "--version", "-e", "1"}, "[]"},
      {{"a", "--runtime", "--no-deprecation", "dropped", "--trace-deprecation"},
       "[\"--no-deprecation\",\"--trace-deprecation\"]"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Run("args", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string user;
    // Rebuilds the expected list the way JSON.stringify prints it, up to --runtime. The arguments
    // a, --version, -e and 1 give ,"a","--version","-e","1" after the executable's path. The words
    // are not escaped, so the cases must hold no quotes or backslashes.
    for (const std::string& a : c.args) {
      if (a == "--runtime") break;
      user += ",\"" + a + "\"";
    }
    std::string exe = (dir_ / "args").string();
    EXPECT_EQ(r.out, "[[\"" + exe + "\"" + user + "]," + c.execArgv + ",true]\n");
  }
  // The counterpart of the second case: behind --runtime the same --version is answered by the
  // runtime, and the application does not get to print its line.
  ProcessResult version = Run("args", {"x", "--runtime", "--version"});
  EXPECT_EQ(version.out, "v0.12.2\n");
}

// The bindings of the runtime's own tests are not in what users get: a packaged executable is
// the housing with an application.
TEST_F(Pellis, NoTestBindingsShip) {
  // The filter keeps the names that process.binding accepts, so an empty list means that both
  // threw. The type of the fs binding's open is printed beside it to show that process.binding
  // works at all; otherwise the list would be empty for the wrong reason.
  const std::string probe =
      "var names = ['test_wrap', 'test_stream_wrap'].filter(function(n) {"
      "  try { process.binding(n); return true; } catch (e) { return false; } });"
      "console.log(JSON.stringify(names), typeof process.binding('fs').open);";
  WriteText(dir_ / "project/main.js", probe + "\n");
  ProcessResult made = Package((dir_ / "project/main.js").string(), "probe");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Run("probe").out, "[] function\n");
}

// An uncaught error names the packaged module's own file and line.
TEST_F(Pellis, ErrorsNameThePackagedFile) {
  WriteText(dir_ / "project/main.js", "require('./lib/fail');\n");
  WriteText(dir_ / "project/lib/fail.js", "var x = 1;\nthrow new Error('failed in a module');\n");
  ASSERT_EQ(Package((dir_ / "project/main.js").string(), "thrower").status, 0);
  ProcessResult r = Run("thrower");
  EXPECT_EQ(r.status, 1);
  // The module was read from project/lib, but its path in the executable is relative to the
  // executable: the input's folder becomes the folder of dir_/thrower, so project/lib/fail.js is
  // reported as dir_/lib/fail.js.
  std::string file = (dir_ / "lib/fail.js").string();
  EXPECT_NE(r.err.find(file + ":2\nthrow new Error('failed in a module');\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: failed in a module\n    at " + file + ":2:7"), std::string::npos) << r.err;
  // The prelude's own frames carry a plain name, not the compiler's temporary folder.
  EXPECT_NE(r.err.find("\n    at Math.Pellis (pellis-prelude.js:"), std::string::npos) << r.err;

  // A thrown value that is not an Error is reported at its throw, not in the prelude.
  WriteText(dir_ / "project/value.js", "require('./lib/value');\n");
  WriteText(dir_ / "project/lib/value.js", "var x = 1;\nthrow 'failed with a value';\n");
  // A second input in the same project folder, packaged under another name so that the first
  // executable is not mixed up with it.
  ASSERT_EQ(Package((dir_ / "project/value.js").string(), "value-thrower").status, 0);
  r = Run("value-thrower");
  EXPECT_EQ(r.status, 1);
  // A string carries no stack, so the report is just the place, the source line, the mark under it
  // and the value. That makes it short enough to compare whole, which also shows that no frame of
  // the prelude is in it.
  EXPECT_EQ(r.err, "\n" + (dir_ / "lib/value.js").string() +
                       ":2\nthrow 'failed with a value';\n^\nfailed with a value\n");
}

// One project that cannot be packaged. The paths in `files` are relative to the project's folder.
// DIR is replaced in `options` and `err` but not in the contents of the files, so a config has to
// name its entries by relative paths.
struct FailureCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // project files
  Args options;
  std::string err;  // the whole report, with DIR for the project's folder
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PellisFailure : public Pellis, public ::testing::WithParamInterface<FailureCase> {};

// Errors a user can cause: the words of the report, status 1, and no output left behind
// (an older file of the output's name stays as it was).
TEST_P(PellisFailure, LeavesNoOutput) {
  fs::path project = dir_ / "project";
  // Creates the project's folder as a side effect. The case without files has no such folder at
  // all, and its report must still name main.js.
  for (const auto& f : GetParam().files) WriteText(project / f.first, f.second);
  WriteText(dir_ / "out/older", "older");
  Args options = GetParam().options;
  for (std::string& o : options) o = std::regex_replace(o, std::regex("DIR"), project.string());
  ProcessResult r = RunPellis(Concat(Concat(kOwnTarget, options),
                                  {"--output", (dir_ / "out/older").string(), (project / "main.js").string()}));
  // Status 1 is for a build that started and failed, in contrast to the 2 of a refused command
  // line.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::regex_replace(GetParam().err, std::regex("DIR"), project.string()));
  // A removed file would read as an empty string and an overwritten one as other bytes, so this
  // one comparison covers both.
  EXPECT_EQ(ReadText(dir_ / "out/older"), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PellisFailure,
    ::testing::Values(
        FailureCase{"missing_input", {}, {},
                    "> Error! Cannot read file, DIR/main.js\n"
                    "  ENOENT, no such file or directory 'DIR/main.js'\n"},
        FailureCase{"unresolvable_require",
                    {{"main.js", "require('./lib');\n"}, {"lib/index.js", "require('left-pad');\n"}}, {},
                    "> Error! Cannot resolve 'left-pad'\n"
                    "  The file was required from 'DIR/lib/index.js'\n"},
        FailureCase{"unresolvable_import",
                    {{"package.json", "{\"type\": \"module\"}"}, {"main.js", "import './lib.mjs';\n"},
                     {"lib.mjs", "export * from './gone.mjs';\n"}}, {},
                    "> Error! Cannot resolve './gone.mjs'\n"
                    "  The file was required from 'DIR/lib.mjs'\n"},
        FailureCase{"bad_package_json",
                    {{"main.js", "require('dep');\n"}, {"kesh_modules/dep/package.json", "{main:"}}, {},
                    "> Error! Error parsing DIR/kesh_modules/dep/package.json: "
                    "JSON.parse: expected property name or '}' at line 1 column 2 of the JSON data\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"subpath_not_exported",
                    {{"main.js", "require('dep/b');\n"},
                     {"kesh_modules/dep/package.json", "{\"exports\": {\"./a\": \"./a.js\"}}"},
                     {"kesh_modules/dep/a.js", ""}, {"kesh_modules/dep/b.js", ""}}, {},
                    "> Error! Package subpath './b' is not defined by \"exports\" in "
                    "DIR/kesh_modules/dep/package.json\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"exports_of_mixed_keys",
                    {{"main.js", "require('dep');\n"},
                     {"kesh_modules/dep/package.json", "{\"exports\": {\".\": \"./a.js\", \"a\": \"./a.js\"}}"},
                     {"kesh_modules/dep/a.js", ""}}, {},
                    "> Error! Invalid package config DIR/kesh_modules/dep/package.json. \"exports\" cannot "
                    "contain some keys starting with '.' and some not. The exports object must either be an "
                    "object of package subpath keys or an object of main entry condition name keys only.\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"exported_file_missing",
                    {{"main.js", "require('dep');\n"},
                     {"kesh_modules/dep/package.json", "{\"exports\": \"./gone.js\", \"main\": \"a.js\"}"},
                     {"kesh_modules/dep/a.js", ""}}, {},
                    "> Error! Cannot find module 'DIR/kesh_modules/dep/gone.js'\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"import_name_not_defined",
                    {{"main.js", "require('#b');\n"}, {"package.json", "{\"imports\": {\"#a\": \"./a.js\"}}"},
                     {"a.js", ""}}, {},
                    "> Error! Package import specifier \"#b\" is not defined in package DIR/package.json "
                    "imported from DIR/main.js\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"exports_only_for_require_imported",
                    {{"package.json", "{\"type\": \"module\"}"}, {"main.js", "import 'dep';\n"},
                     {"kesh_modules/dep/package.json", "{\"exports\": {\"require\": \"./a.js\"}}"},
                     {"kesh_modules/dep/a.js", ""}}, {},
                    "> Error! No \"exports\" main defined in DIR/kesh_modules/dep/package.json\n"
                    "  The file was required from 'DIR/main.js'\n"},
        FailureCase{"config_items_not_strings",
                    {{"main.js", ""}, {"pellis.json", "{\"assets\": [1]}"}}, {"--config", "DIR/pellis.json"},
                    "> Error! Config items must be strings. See examples\n"},
        FailureCase{"patch_items_not_pairs",
                    {{"main.js", ""}, {"pellis.json", "{\"patches\": {\"main.js\": [\"a\"]}}"}},
                    {"--config", "DIR/pellis.json"},
                    "> Error! Config items must be strings. See examples\n"},
        FailureCase{"config_missing", {{"main.js", ""}}, {"--config", "DIR/absent.json"},
                    "> Error! Cannot read file, DIR/absent.json\n"},
        FailureCase{"asset_missing", {{"main.js", ""}, {"pellis.json", "{\"assets\": \"data.bin\"}"}},
                    {"--config=DIR/pellis.json"},
                    "> Error! Cannot read file, DIR/data.bin\n"
                    "  ENOENT, no such file or directory 'DIR/data.bin'\n"},
        FailureCase{"input_does_not_parse", {{"main.js", "var x = 1;\nvar = 2;\n"}}, {},
                    "> Error! Cannot parse file, DIR/main.js\n"
                    "  SyntaxError: missing variable name (line 2)\n"},
        FailureCase{"config_script_does_not_parse",
                    {{"main.js", "console.log(1);\n"}, {"pellis.json", "{\"scripts\": \"extra.js\"}"},
                     {"extra.js", "function f() {\n  return 1 +;\n}\n"}},
                    {"--config", "DIR/pellis.json"},
                    "> Error! Cannot parse file, DIR/extra.js\n"
                    "  SyntaxError: expected expression, got ';' (line 2)\n"},
        FailureCase{"jsx_without_transformer", {{"main.js", "require('./view.jsx');\n"}, {"view.jsx", "<a/>;\n"}}, {},
                    "> Error! Cannot transform JSX without the babel or react package of the project\n"
                    "  DIR/view.jsx\n"}));

// Root reads every folder: the compiler then runs as nobody.
TEST_F(Pellis, UnreadableFolderIsReported) {
  WriteText(dir_ / "project/main.js", "");
  WriteText(dir_ / "project/pellis.json", "{\"assets\": \"locked\"}");
  fs::create_directories(dir_ / "project/locked");
  // The mode is taken away only after the config and the input are written, and on this one
  // folder, so that the rest of the project can still be read and the listing of "locked" is the
  // step that fails.
  fs::permissions(dir_ / "project/locked", fs::perms::none);
  Args args = Concat(kOwnTarget, {"--config", (dir_ / "project/pellis.json").string(), "--output",
                                  (dir_ / "out").string(), (dir_ / "project/main.js").string()});
  // Permission bits do not stop root, so under root the compiler is started with another user and
  // group id and without the supplementary groups; otherwise the folder would be read and the
  // build would succeed.
  ProcessResult r = geteuid() == 0
      ? RunProgram("setpriv", Concat({"--reuid=65534", "--regid=65534", "--clear-groups", PELLIS_BINARY}, args))
      : RunPellis(args);
  // Comes before the checks and brings the permissions back, as TearDown has to open the folder to
  // remove it.
  fs::permissions(dir_ / "project/locked", fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "> Error! Cannot read directory, " + (dir_ / "project/locked").string() + "\n"
                   "  EACCES, permission denied '" + (dir_ / "project/locked").string() + "'\n");
}

// Requires inside a try block may fail at run time; the build goes on with a warning.
TEST_F(Pellis, GuardedRequiresOnlyWarn) {
  // The script prints e.code, so the test sees that the require still throws at run time with the
  // code a program would look for. The same missing package without a try block stops the build,
  // as in the case unresolvable_require.
  WriteText(dir_ / "project/main.js",
            "var optional;\ntry { optional = require('optional-dep'); } catch (e) { optional = e.code; }\n"
            "console.log(optional);\n");
  ProcessResult r = Package((dir_ / "project/main.js").string(), "app");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "> Warning Cannot resolve 'optional-dep'\n"
                   "  The file was required from '" + (dir_ / "project/main.js").string() + "'\n");
  EXPECT_EQ(Run("app").out, "MODULE_NOT_FOUND\n");
}

// Addons stay on disk: refused with one warning, found beside the executable at run time.
TEST_F(Pellis, AddonsStayBesideTheExecutable) {
  // Package is not used in this test, as it would write to dir_. The executable has to lie in the
  // project's folder, where ./addons/hello.kesh is found beside it.
  fs::path project = dir_ / "project";
  WriteText(project / "main.js", "require('./other');\nconsole.log(require('./addons/hello.kesh').hello());\n");
  // A second module asks for the same addon, and main.js even loads that module first. The report
  // below must still hold one warning for the addon, not one for each require.
  WriteText(project / "other.js", "require('./addons/hello.kesh');\n");
  fs::create_directories(project / "addons");
  fs::copy_file(std::string(KESH_TEST_ADDONS) + "/hello.kesh", project / "addons/hello.kesh");
  ProcessResult r = RunPellis(Concat(kOwnTarget, {"--output", (project / "app").string(),
                                               (project / "main.js").string()}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "> Warning Cannot include native addon into executable\n"
                   "  The addon package must be distributed with executable\n"
                   "  " + (project / "addons/hello.kesh").string() + "\n"
                   "  The file was required from '" + (project / "main.js").string() + "'\n");
  // Started from another folder, so the addon is found by the place of the executable and not by
  // the working directory.
  ProcessResult run = RunIn(dir_ / "elsewhere", (project / "app").string(), {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "world\n");
}

TEST_F(Pellis, LogLevelsAndColours) {
  fs::path project = dir_ / "project";
  // The second require has a computed argument, which gives the warning the cases look for; the
  // first gives a file to include, which --loglevel info names.
  WriteText(project / "main.js", "require('./dep');\nrequire(process.argv[2]);\n");
  WriteText(project / "dep.js", "");
  std::string main = (project / "main.js").string(), dep = (project / "dep.js").string();
  std::string warning = "Warning Use a string literal as argument for 'require', or leave it\n";
  // Each case lists texts that must occur in the report and texts that must not. Without options
  // there are warnings but no Info lines, error hides both and info shows both. Colours are off
  // here unless --color asks for them, as standard error is no terminal, and --no-color after
  // --color turns them off again.
  struct {
    Args options;
    std::vector<std::string> present, absent;
  } cases[] = {
      {{}, {"> " + warning}, {"Info"}},
      {{"--loglevel", "error"}, {}, {"Warning", "Info"}},
      {{"--loglevel=info"},
       {"> " + warning, "> Info The file was included into output executable as js code\n  " + dep + "\n",
        "> Info The directory listing was included into output executable\n  " + project.string() + "\n",
        "> Info The output executable was written\n"},
       {}},
      {{"--color"}, {"> \x1b[33mWarning\x1b[0m Use a string literal"}, {}},
      {{"--color", "--no-color"}, {"> " + warning}, {"\x1b["}},
  };
  // Each round writes the same output name again, so an existing executable must be replaced
  // without trouble.
  for (const auto& c : cases) {
    ProcessResult r = Package(main, "app", c.options);
    EXPECT_EQ(r.status, 0);
    for (const std::string& p : c.present) EXPECT_NE(r.err.find(p), std::string::npos) << p << "\n" << r.err;
    for (const std::string& a : c.absent) EXPECT_EQ(r.err.find(a), std::string::npos) << a << "\n" << r.err;
  }
}

// Config entries are patterns relative to the input's folder; patches apply before the
// requires are read.
TEST_F(Pellis, ConfigGlobsAndPatches) {
  fs::path project = dir_ / "project";
  // The script prints one word for each entry two levels below views: a file with its content, a
  // folder with its names joined by +. The modules in tasks are required by computed names, which
  // the compiler cannot follow, so they are found only if the config's "scripts" stored them.
  WriteText(project / "main.js",
            "var fs = require('fs'), path = require('path');\n"
            "var views = path.join(__dirname, 'views');\n"
            "var out = [];\n"
            "fs.readdirSync(views).forEach(function(d) {\n"
            "  fs.readdirSync(path.join(views, d)).forEach(function(f) {\n"
            "    var p = path.join(views, d, f);\n"
            "    out.push(d + '/' + f + '=' + (fs.statSync(p).isDirectory() ? fs.readdirSync(p).join('+')\n"
            "                                                                : fs.readFileSync(p, 'utf8')));\n"
            "  });\n"
            "});\n"
            "out.push(fs.existsSync(path.join(views, 'a', '.hidden')));\n"
            "out.push(['x', 'y'].map(function(n) { return require('./tasks/' + n); }).join());\n"
            "out.push(require('./patched'));\n"
            "console.log(out.join(' '));\n");
  WriteText(project / "views/a/one.html", "1");
  WriteText(project / "views/a/two.txt", "2");
  // No entry of the config matches this name, so existsSync must give false in the executable
  // although the file is there on the disk of the project.
  WriteText(project / "views/a/.hidden", "h");
  // A folder below views/b is matched by ** and must appear in the listing of b as a folder, which
  // gives b/c=three.html in the output.
  WriteText(project / "views/b/c/three.html", "3");
  WriteText(project / "views/b/four.html", "4");
  WriteText(project / "tasks/x.js", "module.exports = 'task x';");
  WriteText(project / "tasks/y.js", "module.exports = 'task y';");
  // The required file does not exist. Read before the patch, this unguarded require would stop the
  // build; after it the module is module.exports = 'patched'; and nothing is left to resolve.
  WriteText(project / "patched.js", "module.exports = require('./not-shipped');");
  // A patch is a pair of the text to look for and the text to put in its place. One string and a
  // list of strings are both accepted as patterns, which "scripts" and "assets" show here.
  WriteText(project / "pellis.json",
            "{\"scripts\": \"tasks/*.js\",\n"
            " \"assets\": [\"views/**/*.{html,txt}\"],\n"
            " \"patches\": {\"patched.js\": [\"require('./not-shipped')\", \"'patched'\"]}}\n");
  ProcessResult made = Package((project / "main.js").string(), "app",
                               {"--config", (project / "pellis.json").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  ProcessResult r = Run("app");
  EXPECT_EQ(r.status, 0) << r.err;
  // The order is that of the sorted listings: one.html before two.txt, and c before four.html. The
  // word false is the hidden file's.
  EXPECT_EQ(r.out, "a/one.html=1 a/two.txt=2 b/c=three.html b/four.html=4 false task x,task y patched\n");
}

// Files above the input's folder keep their place relative to it, next to the executable.
TEST_F(Pellis, FilesAboveTheInputsFolder) {
  WriteText(dir_ / "src/app/main.js",
            "var shared = require('../shared/util');\n"
            "console.log(shared.name, require('path').relative(__dirname, shared.file));\n");
  WriteText(dir_ / "src/shared/util.js", "exports.name = 'shared'; exports.file = __filename;\n");
  // The input's folder src/app becomes out/bin, so src/shared/util.js gets the path
  // out/shared/util.js. Nothing creates that folder on disk: the module must come out of the
  // executable, and its path relative to the main module is still ../shared/util.js.
  fs::create_directories(dir_ / "out/bin");
  ProcessResult made = RunPellis(Concat(kOwnTarget, {"--output", (dir_ / "out/bin/app").string(),
                                                     (dir_ / "src/app/main.js").string()}));
  ASSERT_EQ(made.status, 0) << made.err;
  ProcessResult r = RunIn(dir_ / "elsewhere", (dir_ / "out/bin/app").string(), {});
  EXPECT_EQ(r.out, "shared ../shared/util.js\n") << r.err;
}

// A config may be a module that exports the object.
TEST_F(Pellis, ConfigModule) {
  fs::path project = dir_ / "project";
  WriteText(project / "main.js",
            "console.log(require('fs').readFileSync(__dirname + '/data.txt', 'utf8'));\n");
  WriteText(project / "data.txt", "from the config module");
  // The name is put together by an expression, so the config has to be run as a module; reading it
  // as JSON or searching it for literals would not give data.txt.
  WriteText(project / "pellis.config.js", "module.exports = { assets: ['data' + '.txt'] };\n");
  ProcessResult made = Package((project / "main.js").string(), "app",
                               {"--config", (project / "pellis.config.js").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Run("app").out, "from the config module\n");
}

// With nobundle only the input is stored: its requires load from the disk beside the
// executable when it runs.
TEST_F(Pellis, NobundleLeavesDependenciesOnDisk) {
  fs::path project = dir_ / "project";
  WriteText(project / "main.js", "console.log(require('./dep'));\n");
  WriteText(project / "dep.js", "module.exports = 'dep from ' + __filename;\n");
  // The output goes to the project's folder, since the dependency is looked for beside the
  // executable. The level info makes the compiler name each file it includes.
  ProcessResult made = RunPellis(Concat(kOwnTarget, {"--nobundle", "--loglevel", "info", "--output",
                                                  (project / "app").string(), (project / "main.js").string()}));
  ASSERT_EQ(made.status, 0) << made.err;
  // dep.js was not stored, or an Info line would name it.
  EXPECT_EQ(made.err.find("dep.js"), std::string::npos) << made.err;
  ProcessResult beside = RunIn(dir_ / "elsewhere", (project / "app").string(), {});
  EXPECT_EQ(beside.out, "dep from " + (project / "dep.js").string() + "\n") << beside.err;
  // The same executable runs with the dependency on disk and then without it. The second run
  // fails, which proves that the first one read the file from disk and held no copy of its own.
  fs::remove(project / "dep.js");
  ProcessResult without = RunIn(dir_ / "elsewhere", (project / "app").string(), {});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("Cannot find module './dep'"), std::string::npos) << without.err;
}

// The engine's whole syntax is read; a required file it cannot parse is stored with a warning.
TEST_F(Pellis, DetectorReadsModernSyntax) {
  fs::path project = dir_ / "project";
  // A template literal without substitutions counts as a string literal, so `./dep` is followed.
  // The return at the top level is legal because a CommonJS module runs as the body of a function.
  // The broken module is required only when there is an argument, so that the executable can run
  // to its end here.
  WriteText(project / "main.js",
            "class A { #x = 1; static { this.y = require(`./dep`); } get x() { return this.#x; } }\n"
            "const f = async (...args) => { for await (const v of args) {} return args?.[0] ?? 1; };\n"
            "label: for (const { a, ...rest } of [{ a: 1n }]) break label;\n"
            "if (process.argv[2]) require('./broken');\n"
            "console.log(A.y, new A().x);\n"
            "return;\n");
  WriteText(project / "dep.js", "module.exports = 'dep';\n");
  WriteText(project / "broken.js", "var = require('./dep');\n");
  ProcessResult made = Package((project / "main.js").string(), "app");
  EXPECT_EQ(made.status, 0);
  // The compiler carries on without looking into broken.js, and its syntax error would appear only
  // if the module were loaded. The same error in the input itself ends the build.
  EXPECT_EQ(made.err, "> Warning Cannot parse file, " + (project / "broken.js").string() + "\n"
                      "  SyntaxError: missing variable name (line 1)\n");
  EXPECT_EQ(Run("app").out, "dep 1\n");
}

// A shop of 40 items in a package with two levels of nested packages, JSON data, and a
// catalogue of assets read through fs and streams: the packaged executable, run from
// another folder, prints what the project prints when run from source.
TEST_F(Pellis, RealisticProjectRunsAsFromSource) {
  fs::path project = dir_ / "shop";
  // The expected total, the tax and the counts of the categories are written out below for 40
  // items, so a change of kItems needs new texts there. The lines of the catalogue are summed up
  // from kParts as the files are written.
  const int kItems = 40, kParts = 5;
  // The counter `left` goes up for all files before the first stream can end, because streams
  // deliver their events later. It therefore reaches 0 just once, at the last file, and the line
  // of the catalogue is printed last.
  WriteText(project / "app.js",
            "var fs = require('fs'), path = require('path');\n"
            "var shop = require('shop'), report = require('./lib/report');\n"
            "var rates = require('./data/rates.json');\n"
            "var util = require('util-pack');\n"
            "console.log(report.summary(shop.items(), rates.vat));\n"
            "console.log(util.title(fs.readFileSync(path.join(__dirname, 'assets/banner.txt'), 'utf8')));\n"
            "var dir = path.join(__dirname, 'assets/catalog'), lines = 0, left = 0;\n"
            "fs.readdirSync(dir).forEach(function(name) {\n"
            "  left++;\n"
            "  fs.createReadStream(path.join(dir, name)).on('data', function(chunk) {\n"
            "    lines += util.count(chunk.toString(), '\\n');\n"
            "  }).on('end', function() { if (--left === 0) console.log('catalogue lines ' + lines); });\n"
            "});\n");
  WriteText(project / "lib/report.js",
            "var format = require('./format');\n"
            "exports.summary = function(items, vat) {\n"
            "  var total = 0, byCategory = {};\n"
            "  items.forEach(function(i) {\n"
            "    total += i.price;\n"
            "    byCategory[i.category] = (byCategory[i.category] || 0) + 1;\n"
            "  });\n"
            "  return 'items ' + items.length + ' total ' + format.money(total) + ' with vat ' +\n"
            "         format.money(Math.round(total * (1 + vat))) + ' ' + JSON.stringify(byCategory);\n"
            "};\n");
  // The package money lies inside shop's own kesh_modules, where a lookup from lib does not go;
  // the project can reach it only through what shop exports.
  WriteText(project / "lib/format.js", "exports.money = require('shop').money.format;\n");
  WriteText(project / "data/rates.json", "{\"vat\": 0.2}\n");
  WriteText(project / "assets/banner.txt", "the packaged shop");
  int expected_lines = 0;
  // File k gets k + 1 lines, from "part k,0" to "part k,k". The five files together have 1 + 2 + 3
  // + 4 + 5 = 15, so a file read twice, not at all or in part changes the sum.
  for (int k = 0; k < kParts; k++) {
    std::string csv;
    for (int l = 0; l <= k; l++) csv += "part " + std::to_string(k) + "," + std::to_string(l) + "\n";
    expected_lines += k + 1;
    WriteText(project / ("assets/catalog/part-" + std::to_string(k) + ".csv"), csv);
  }
  fs::path shop = project / "kesh_modules/shop";
  // The packages differ in how their main file is given: shop with the extension, decimal and
  // util-pack without it, money not at all, which means index.js. The resolver of the compiler has
  // to agree with that of the runtime on each of them.
  WriteText(shop / "package.json", "{\"name\": \"shop\", \"main\": \"lib/shop.js\"}\n");
  std::string requires;
  for (int n = 0; n < kItems; n++) {
    std::string id = std::to_string(n);
    // Each item's module is required by a literal of its own, in order, so the compiler can find
    // all of them by reading lib/shop.js.
    requires += "  require('./items/item-" + id + "'),\n";
    WriteText(shop / ("lib/items/item-" + id + ".js"),
              "var money = require('money'), data = require('./item-" + id + ".json');\n"
              "module.exports = { name: data.name, price: money.cents(data.price),\n"
              "                   category: require('../category')(" + id + ") };\n");
    // The price is text such as "3.25". money.cents turns it into 325 through decimal.parse and a
    // rounding, so the sum is made of whole cents.
    WriteText(shop / ("lib/items/item-" + id + ".json"),
              "{\"name\": \"item " + id + "\", \"price\": \"" + id + ".25\"}\n");
  }
  WriteText(shop / "lib/shop.js",
            "var all = [\n" + requires + "];\n"
            "exports.items = function() { return all; };\n"
            "exports.money = require('money');\n");
  // The remainder by 4 spreads the items evenly: 40 items give 10 in each category, in the order
  // tools, toys, food, books.
  WriteText(shop / "lib/category.js",
            "var names = ['tools', 'toys', 'food', 'books'];\n"
            "module.exports = function(n) { return names[n % names.length]; };\n");
  fs::path money = shop / "kesh_modules/money";
  WriteText(money / "package.json", "{\"name\": \"money\"}\n");
  WriteText(money / "index.js",
            "var decimal = require('decimal'), round = require('./lib/round');\n"
            "exports.cents = function(text) { return round(decimal.parse(text) * 100); };\n"
            "exports.format = function(cents) { return decimal.fixed(cents / 100, 2); };\n");
  WriteText(money / "lib/round.js", "module.exports = Math.round;\n");
  fs::path decimal = money / "kesh_modules/decimal";
  WriteText(decimal / "package.json", "{\"name\": \"decimal\", \"main\": \"./decimal\"}\n");
  WriteText(decimal / "decimal.js",
            "exports.parse = parseFloat;\n"
            "exports.fixed = function(x, digits) { return x.toFixed(digits); };\n");
  fs::path util = project / "kesh_modules/util-pack";
  WriteText(util / "package.json", "{\"name\": \"util-pack\", \"main\": \"src/index\"}\n");
  WriteText(util / "src/index.js",
            "exports.title = require('./strings').title;\nexports.count = require('./numbers').count;\n");
  WriteText(util / "src/strings.js",
            "exports.title = function(s) {\n"
            "  return s.replace(/\\b\\w/g, function(c) { return c.toUpperCase(); });\n"
            "};\n");
  WriteText(util / "src/numbers.js",
            "exports.count = function(s, c) { return s.split(c).length - 1; };\n");
  WriteText(project / "pellis.json", "{\"assets\": [\"assets/**\"]}\n");

  ProcessResult made = Package((project / "app.js").string(), "shop-app",
                               {"--config", (project / "pellis.json").string(), "--loglevel", "info"});
  ASSERT_EQ(made.status, 0) << made.err;
  // Counts how often `what` occurs in the report, starting each search one character after the
  // last find so that it moves on and ends at npos.
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = made.err.find(what); at != std::string::npos; at = made.err.find(what, at + 1)) n++;
    return n;
  };
  // app, lib/report, lib/format, the rates, shop, category, money, round, decimal and util-pack's three.
  EXPECT_EQ(count("as js code"), 2u * kItems + 12) << made.err;

  // 40 items at n.25: 100 * (0 + ... + 39) + 25 * 40 cents.
  std::string expected = "items 40 total 790.00 with vat 948.00 "
                         "{\"tools\":10,\"toys\":10,\"food\":10,\"books\":10}\n"
                         "The Packaged Shop\n"
                         "catalogue lines " + std::to_string(expected_lines) + "\n";
  // The run from source checks the expected text itself; a mistake in the sums above would show
  // here too and not only in the packaged run.
  ProcessResult source = RunIn(dir_ / "elsewhere", KESH_BINARY, {(project / "app.js").string()});
  EXPECT_EQ(source.out, expected) << source.err;
  ProcessResult packaged = Run("shop-app");
  EXPECT_EQ(packaged.status, 0) << packaged.err;
  EXPECT_EQ(packaged.out, expected);
}

// A worker pool forked from a packaged application: each child runs the packaged module its
// path names (or the disk's file), with the arguments, runtime options and channel it has when
// run from source; a user's own first argument never picks the module.
TEST_F(Pellis, ForkedWorkersRunTheirOwnModules) {
  std::string pool = kFixtures + "pool/";
  ProcessResult made = Package(pool + "main.js", "pool", {"--config", pool + "pellis.json"});
  ASSERT_EQ(made.status, 0) << made.err;
  // The option stands before the script, as the runtime wants it. The packaged run below gets the
  // same option behind --runtime, and both must hand it on to the workers that do not choose
  // options of their own.
  ProcessResult source = RunIn(dir_ / "elsewhere", KESH_BINARY,
                               {"--trace-deprecation", pool + "main.js"});
  ASSERT_EQ(source.status, 0) << source.err;
  // The end that two of the worker lines share: a child forked by its path has its own module as
  // the main one.
  const std::string worker = "\"sameExecPath\":true,\"main\":true,\"marker\":true,\"name\":null}\n";
  EXPECT_EQ(source.out,
            "main []\n"
            "worker {\"file\":\"disk-worker.js\",\"argv1\":\"disk-worker.js\",\"argv\":[\"x\"],\"got\":\"hello\"}\n"
            "worker {\"file\":\"worker.js\",\"argv\":[],\"argv1\":\"lib/worker.js\",\"execArgv\":[\"--trace-deprecation\"],"
            "\"sameExecPath\":true,\"main\":false,\"marker\":true,\"name\":\"from env\"}\n"
            "worker {\"file\":\"worker.js\",\"argv\":[\"second\"],\"argv1\":\"worker\",\"execArgv\":[\"--no-deprecation\"]," + worker +
            "worker {\"file\":\"worker.js\",\"argv\":[\"first\",\"--flag\"],\"argv1\":\"worker.js\","
            "\"execArgv\":[\"--trace-deprecation\"]," + worker +
            "squares 0 1 4 9 16 25 36 49 64 81 100 121\n"
            "exits 0:0 1:0 2:0 disk:0\n");
  // The file belongs to the run from source. Without it the packaged run cannot lean on what the
  // earlier run left in the shared working folder.
  fs::remove(dir_ / "elsewhere/disk-worker.js");
  ProcessResult packaged = Run("pool", {"--runtime", "--trace-deprecation"});
  EXPECT_EQ(packaged.status, 0) << packaged.err;
  EXPECT_EQ(packaged.err, "");
  // Compared with the output from source and not with a second copy of the text, so the two ways
  // of running cannot drift apart.
  EXPECT_EQ(packaged.out, source.out);

  // This is the path worker.js has inside the executable, as dir_/pool stores the files of the
  // fixture's folder under dir_. A fork names its module by such a path.
  std::string stored = (dir_ / "worker.js").string();
  // A user gives that path, absolute, with a further argument, or relative from dir_. Each time
  // the main module must run and print its arguments; a line starting with "worker" would mean
  // that the argument was taken for a fork's.
  for (const Args& args : {Args{stored}, Args{stored, "second"}, Args{"worker.js"}}) {
    ProcessResult r = RunIn(dir_, (dir_ / "pool").string(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string printed;
    // The first word gets an opening quote only, the later ones a comma before it, so two
    // arguments become "a","b" as in the printed JSON.
    for (const std::string& a : args) printed += (printed.empty() ? "\"" : ",\"") + a + "\"";
    EXPECT_EQ(r.out, "main [" + printed + "]\n");
  }
}

// Cluster workers of a packaged server are workers too: they run the main module, talk to
// their master and share its server.
TEST_F(Pellis, ClusterWorkersShareTheMastersServer) {
  ProcessResult made = Package(kFixtures + "cluster/main.js", "cluster");
  ASSERT_EQ(made.status, 0) << made.err;
  ProcessResult r = Run("cluster");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "workers answered\n") << r.err;
}

// The lines of `text` as (name, value), split at their tab.
std::vector<std::pair<std::string, std::string>> NamedLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  // The name ends at the first tab, and further tabs stay in the value. A line without a tab, or a
  // last one without a newline, does not match and is left out, which the caller notices by the
  // number of lines.
  std::regex line("([^\t\n]*)\t([^\n]*)\n");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    lines.emplace_back((*it)[1], (*it)[2]);
  return lines;
}

// The file-system calls of packaged code on stored files, folders and modules give what the
// same calls give from source: attributes, access, errors, listings, real paths, copies, the
// promise forms, and file streams with their ranges, events and destruction. A module stored
// as code alone has no bytes to read.
TEST_F(Pellis, StoredPathsAnswerAsFromSource) {
  fs::path project = dir_ / "project";
  // The fixture is copied because a large asset is added to it, and both runs must see the same
  // folder with the same files.
  fs::copy(kFixtures + "calls", project, fs::copy_options::recursive);
  std::string blob(200000, '\0');
  // Byte i is (7 * i + i / 256) modulo 256, so bytes 1 to 3 are 07, 0e and 15, which the range in
  // hex below expects. Without the second term bytes 256 apart would be equal, and a read from an
  // offset wrong by such a step could pass unseen.
  for (size_t i = 0; i < blob.size(); i++) blob[i] = static_cast<char>((i * 7 + (i >> 8)) & 255);
  WriteText(project / "assets/blob.bin", blob);
  ProcessResult made = Package((project / "main.js").string(), "calls",
                               {"--config", (project / "pellis.json").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  ProcessResult source = RunIn(dir_ / "elsewhere", KESH_BINARY, {(project / "main.js").string()});
  ASSERT_EQ(source.status, 0) << source.err;
  ProcessResult packaged = Run("calls");
  ASSERT_EQ(packaged.status, 0) << packaged.err;
  EXPECT_EQ(packaged.err, "");

  // The calls whose answer in the executable is meant to differ from the one from source, by the
  // name of their line. All others must be equal, so an intended difference has to be entered here
  // with its whole value.
  const std::map<std::string, std::string> differences = {
      {"readFileSync module",
       "{\"error\":\"ENOENT\",\"syscall\":\"open\",\"path\":\"./lib/mod.js\","
       "\"message\":\"ENOENT, no such file or directory './lib/mod.js'\","
       "\"keys\":[\"code\",\"errno\",\"path\",\"syscall\"]}"}};
  auto from_source = NamedLines(source.out), from_package = NamedLines(packaged.out);
  // The number of calls the fixture makes; it changes with them. Both sizes are asserted, not just
  // expected, because the loop reads the two lists by the same index.
  ASSERT_EQ(from_source.size(), 115u) << source.out;
  ASSERT_EQ(from_package.size(), from_source.size()) << packaged.out;
  for (size_t i = 0; i < from_source.size(); i++) {
    const std::string& name = from_source[i].first;
    // The names are compared at each place as well, so a line that moved is reported as such and
    // not only as a wrong value.
    EXPECT_EQ(from_package[i].first, name);
    auto known = differences.find(name);
    EXPECT_EQ(from_package[i].second, known == differences.end() ? from_source[i].second : known->second)
        << name;
  }

  // The reference itself: ranges are inclusive and end at the end of the file.
  struct {
    const char* options;
    const char* length;
  } ranges[] = {{"undefined", "200000"}, {"{\"start\":0,\"end\":0}", "1"},
                {"{\"start\":65530,\"end\":140000}", "74471"}, {"{\"start\":250000}", "0"},
                {"{\"start\":1,\"end\":3,\"encoding\":\"hex\"}", "6,\"content\":\"070e15\""}};
  for (const auto& r : ranges) {
    EXPECT_NE(packaged.out.find(std::string("createReadStream ") + r.options + "\t{\"events\":[\"open\"," +
                                (std::string(r.length) == "0" ? "" : "\"data\",") +
                                "\"end\",\"close\"],\"length\":" + r.length),
              std::string::npos) << r.options << "\n" << packaged.out;
  }
  // A stream destroyed after its first chunk closes without an "end" event, which keeps readers
  // from taking the part for the whole.
  EXPECT_NE(packaged.out.find("createReadStream destroyed\t{\"events\":[\"open\",\"data\",\"close\"],\"chunks\":1,"),
            std::string::npos) << packaged.out;
  EXPECT_NE(packaged.out.find("promises readdir\t[[true,\"blob.bin\",true,false,false],[true,\"sub\",false,true,false],"
                              "[true,\"text.txt\",true,false,false]]\n"),
            std::string::npos) << packaged.out;
}

// The example of the README: an HTTP server that serves its packaged page.
TEST_F(Pellis, ExampleServerServesItsPackagedPage) {
  std::string examples = std::string(KESH_SOURCE_DIR) + "/examples/";
  ProcessResult made = Package(examples + "server.js", "server", {"--config", examples + "pellis.json"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProcessResult r = Run("server", {"--once"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The port differs from run to run, so the first line is matched by a pattern; the rest of the
  // output must equal the page byte for byte.
  EXPECT_TRUE(std::regex_match(r.out.substr(0, r.out.find('\n') + 1),
                               std::regex("GET http://127\\.0\\.0\\.1:[0-9]+/ -> 200 text/html\n")))
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), ReadText(examples + "public/index.html"));
}

// JSX files, and files marked as ES6, go through the project's own babel package.
TEST_F(Pellis, TransformsJsxAndEs6WithTheProjectsBabel) {
  fs::path project = dir_ / "project";
  WriteText(project / "main.js", "console.log(require('./view'), require('./modern'), require('./plain'));\n");
  WriteText(project / "view.jsx", "module.exports = <div/>;\n");
  WriteText(project / "modern.js", "/* babel */\nmodule.exports = <span/>;\n");
  // This file has neither the extension nor the marking comment. Its string looks like JSX to the
  // stand-alone pattern of the package below, so it would come out changed if it were transformed
  // by mistake.
  WriteText(project / "plain.js", "module.exports = '<b/>';\n");
  WriteText(project / "kesh_modules/babel/package.json", "{\"name\": \"babel\", \"main\": \"lib/babel\"}\n");
  // A small package in babel's place: it turns <div/> in view.jsx into the string 'div from
  // view.jsx'. The output then shows both that the project's own package was used and that it was
  // given the name of the file.
  WriteText(project / "kesh_modules/babel/lib/babel.js",
            "var path = require('path');\n"
            "exports.transform = function(code, options) {\n"
            "  return { code: code.replace(/<(\\w+)\\/>/g, \"'$1 from \" + path.basename(options.filename) + \"'\") };\n"
            "};\n");
  ProcessResult made = Package((project / "main.js").string(), "app");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(Run("app").out, "div from view.jsx span from modern.js <b/>\n");
}

// By default the output needs the C library alone; with --shared-engine it loads the machine's
// engine and C++ runtime.
TEST_F(Pellis, OutputDependsOnlyOnRuntimeLibraries) {
  WriteText(dir_ / "project/main.js", "console.log('hello');\n");
  // Added to the pattern of allowed libraries, so it begins with a bar when it is not empty.
  const std::string sanitizers =
#ifdef __SANITIZE_ADDRESS__
      // A sanitized build links the sanitizers' runtimes into what it makes.
      "|libasan\\.so\\.[0-9]+|libubsan\\.so\\.[0-9]+";
#else
      "";
#endif
  struct {
    Args options;
    std::string allowed;
  } cases[] = {
      {{}, "libm\\.so\\.6|libc\\.so\\.6|ld-linux.*"},
      {{"--shared-engine"},
       "libmozjs-102\\.so\\.0|libstdc\\+\\+\\.so\\.6|libm\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6|ld-linux.*"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Package((dir_ / "project/main.js").string(), "hello", c.options).status, 0);
    ProcessResult r = RunProgram("readelf", {"-d", (dir_ / "hello").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> needed;
    // Takes the name between the brackets of each NEEDED line of readelf, such as libm.so.6 from
    // [libm.so.6].
    std::regex entry("\\(NEEDED\\)[^\\[]*\\[([^\\]]+)\\]");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), entry), end; it != end; ++it)
      needed.insert((*it)[1]);
    std::regex allowed(c.allowed + sanitizers);
    // The loop below passes when there is nothing to check, so an empty set, for instance because
    // readelf prints its lines in another form, must fail here.
    EXPECT_FALSE(needed.empty());
    // Libraries that are allowed but not needed are accepted; one that is not in the pattern
    // fails. The whole name has to match, so another version number counts as another library.
    for (const std::string& lib : needed) EXPECT_TRUE(std::regex_match(lib, allowed)) << lib;
    EXPECT_EQ(Run("hello").out, "hello\n");
  }
}

// The last line on standard output names the executable written, its size and what it holds.
TEST_F(Pellis, SummaryLineNamesTheOutput) {
  WriteText(dir_ / "project/main.js", "require('./two'); console.log(1);\n");
  WriteText(dir_ / "project/two.js", "module.exports = 2;\n");
  WriteText(dir_ / "project/a.txt", "a\n");
  WriteText(dir_ / "project/pellis.json", "{\"assets\": [\"a.txt\"]}\n");
  ProcessResult made = Package((dir_ / "project/main.js").string(), "app",
                               {"--config", (dir_ / "project/pellis.json").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  // Standard error is not a terminal here, and a progress line would show itself by the carriage
  // return used to rewrite it.
  EXPECT_EQ(made.err.find('\r'), std::string::npos) << "no progress off a terminal";
  std::smatch m;
  // The size in MB is checked for its form only. The exact number of bytes is taken from the
  // brackets and compared with the file, and the asset is counted apart from the two modules.
  ASSERT_TRUE(std::regex_match(made.out, m, std::regex("(.*): [0-9.]+ MB \\(([0-9]+) bytes\\), "
                                                       "2 modules, 1 asset\n")))
      << made.out;
  EXPECT_EQ(m[1].str(), (dir_ / "app").string());
  EXPECT_EQ(std::stoull(m[2].str()), fs::file_size(dir_ / "app"));
}

// On a terminal one progress line is rewritten in place through the stages and cleared before
// the summary; --loglevel error shows none of it.
TEST_F(Pellis, ProgressLineOnATerminal) {
  WriteText(dir_ / "project/main.js", "require('./two'); console.log(1);\n");
  WriteText(dir_ / "project/two.js", "module.exports = 2;\n");
  Args make = Concat(kOwnTarget, {"--output", (dir_ / "app").string(),
                                  (dir_ / "project/main.js").string()});
  // Runs the compiler under a pseudo-terminal of a fixed size, so the result does not depend on
  // the terminal of the person who runs the tests. What the compiler writes to the terminal
  // arrives in r.out.
  ProcessResult r = RunProgram(PTY_RUN_BINARY, Concat({"--size", "200x24", PELLIS_BINARY}, make));
  ASSERT_EQ(r.status, 0) << r.out;
  // Back to the first column, then the escape sequence that erases the rest of the line. Each
  // rewrite of the progress line begins with it, and so does the summary, or remains of a longer
  // line would stay visible.
  const std::string clear = "\r\x1b[K";
  for (const char* stage : {"walking", "packing", "compiling the image", "writing"})
    EXPECT_NE(r.out.find(clear + "pellis: " + stage + ", "), std::string::npos) << stage << r.out;
  EXPECT_NE(r.out.find(clear + "pellis: writing, 2 files, "), std::string::npos) << r.out;
  size_t summary = r.out.find(clear + (dir_ / "app").string() + ": ");
  ASSERT_NE(summary, std::string::npos) << r.out;
  // No progress after the summary: searched from its position on, as the stages before it do
  // contain the word.
  EXPECT_EQ(r.out.find("pellis: ", summary), std::string::npos) << r.out;
  // Progress lines never end in a newline, so the first newline of the whole output is also its
  // last character.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "the summary is the only line";

  ProcessResult quiet = RunProgram(PTY_RUN_BINARY,
                                   Concat({"--size", "200x24", PELLIS_BINARY, "--loglevel", "error"}, make));
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("\x1b[K"), std::string::npos) << quiet.out;
  // rfind from position 0 can match only at the start, so the summary is the very first thing
  // written, with no erasing before it. The level error silences the progress but not the summary.
  EXPECT_EQ(quiet.out.rfind((dir_ / "app").string() + ": ", 0), 0u) << quiet.out;
}

// Without --x64 the executable is 32-bit x86, with it 64-bit, from either build's compiler.
TEST_F(Pellis, BothTargets) {
  fs::path peer = fs::path(PELLIS_BINARY).parent_path() / "dist/v0.12.2" /
                  (std::string("linux-") + kOtherArch) / "housing.exe";
  // The test needs the housings of both targets beside the compiler. A build of one target alone
  // skips it instead of failing.
  if (!fs::exists(peer)) GTEST_SKIP() << "the other target is not built: " << peer;
  WriteText(dir_ / "project/main.js", "console.log(process.arch);\n");
  // The target is chosen by the options of the case and not by kOwnTarget. The class in the file's
  // header and process.arch must both agree with it; the 32-bit target calls itself ia32 at run
  // time although its folder is named x86.
  struct {
    Args options;
    int elf_class;
    const char* arch;
  } cases[] = {{{}, 1, "ia32\n"}, {{"--x64"}, 2, "x64\n"}};
  for (const auto& c : cases) {
    ProcessResult made = RunPellis(Concat(c.options, {"--output", (dir_ / "app").string(),
                                                   (dir_ / "project/main.js").string()}));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ElfClass(dir_ / "app"), c.elf_class);
    EXPECT_EQ(Run("app").out, c.arch);
  }
}

// A distribution folder beside a copy of the compiler, for failures of the distribution.
class PellisDistribution : public Pellis {
 protected:
  void SetUp() override {
    Pellis::SetUp();
    fs::create_directories(dir_ / "tool");
    pellis_ = (dir_ / "tool/pellis").string();
    fs::copy_file(PELLIS_BINARY, pellis_);
    dist_ = dir_ / "tool/dist/v0.12.2" / (std::string("linux-") + PELLIS_ARCH);
    fs::path real = fs::path(PELLIS_BINARY).parent_path() / "dist/v0.12.2" / (std::string("linux-") + PELLIS_ARCH);
    fs::create_directories(dist_);
    fs::copy_file(real / "housing.exe", dist_ / "housing.exe");
    fs::copy_file(real / "housing.size", dist_ / "housing.size");
    // This file names the snapshot maker, to be found in the same folder. No such program is put
    // there yet: each test adds the one it needs, or none.
    WriteText(dist_ / "mksnapshot.name", "maker\n");
    WriteText(dir_ / "project/main.js", "console.log(1);\n");
  }

  // Options given here replace the default, so a caller that adds an option has to repeat
  // kOwnTarget, unless it wants the other target.
  ProcessResult Make(const Args& options = kOwnTarget) {
    return RunPellis(Concat(options, {"--output", (dir_ / "out").string(),
                                   (dir_ / "project/main.js").string()}), pellis_);
  }

  void ExpectNoOutput() {
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    // The output's name is "out", so a temporary file next to it whose name contains .out is found
    // as well.
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find(".out"), std::string::npos) << e.path();
  }

  std::string pellis_;
  fs::path dist_;
};

TEST_F(PellisDistribution, MissingMakerFailsToSpawn) {
  ProcessResult r = Make();
  EXPECT_EQ(r.status, 1);
  // Only the start of the report is compared, up to the path of the maker; the system's reason
  // after it is left open.
  EXPECT_EQ(r.err.rfind("> Error! Failed to spawn\n  " + (dist_ / "maker").string() + "\n", 0), 0u) << r.err;
  ExpectNoOutput();
}

TEST_F(PellisDistribution, FailingMakerIsReported) {
  // A shell script in the maker's place that writes a message and fails. The report has to carry
  // both its status and its words, indented by two spaces.
  WriteText(dist_ / "maker", "#!/bin/sh\necho 'out of luck' >&2\nexit 3\n");
  fs::permissions(dist_ / "maker", fs::perms::owner_all);
  ProcessResult r = Make();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "> Error! The snapshot maker failed with status 3\n  out of luck\n");
  ExpectNoOutput();
}

TEST_F(PellisDistribution, HousingOfAnotherSizeIsRefused) {
  // The real snapshot maker is used here, so that the wrong size is the only thing that can stop
  // the build.
  fs::copy_file(fs::path(PELLIS_BINARY).parent_path() / "mksnapshot", dist_ / "maker");
  WriteText(dist_ / "housing.size", "12\n");
  ProcessResult r = Make();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not the 12 bytes of housing.size"), std::string::npos) << r.err;
  ExpectNoOutput();
}

TEST_F(PellisDistribution, VersionsWithOrWithoutTheirV) {
  fs::copy_file(fs::path(PELLIS_BINARY).parent_path() / "mksnapshot", dist_ / "maker");
  // Both spellings must lead to the one folder dist/v0.12.2. The second round writes over the
  // executable of the first.
  for (const char* version : {"v0.12.2", "0.12.2"}) {
    ProcessResult r = Make(Concat(kOwnTarget, {"--version", version}));
    EXPECT_EQ(r.status, 0) << version << r.err;
    EXPECT_EQ(RunIn(dir_ / "elsewhere", (dir_ / "out").string(), {}).out, "1\n");
  }
}

TEST_F(PellisDistribution, MissingTargetsNameTheWayOut) {
  // Asks for the target this distribution lacks, as SetUp copied only the build's own: x64 in an
  // x86 build, x86 in an x64 one. Despite its name the result is for x86 only in the latter, which
  // is why its text is compared under that condition below.
  ProcessResult x86 = Make(std::string(PELLIS_ARCH) == "x86" ? Args{"--x64"} : Args{});
  EXPECT_EQ(x86.status, 1);
  ProcessResult version = Make(Concat(kOwnTarget, {"--version", "v0.10.0"}));
  EXPECT_EQ(version.status, 1);
  // The report names the folder that was searched, so a user can see where the housing of that
  // version would have to be.
  EXPECT_NE(version.err.find("housing for v0.10.0 in " + (dir_ / "tool/dist/v0.10.0").string()),
            std::string::npos) << version.err;
  if (std::string(PELLIS_ARCH) == "x64") {
    EXPECT_EQ(x86.err, "> Error! There is no 32-bit x86 housing for v0.12.2 in " +
                           (dir_ / "tool/dist/v0.12.2/linux-x86").string() + "\n"
                           "  Build it with `make x86`, or pass --x64 to make a 64-bit executable\n");
  }
  ExpectNoOutput();
}

}  // namespace
