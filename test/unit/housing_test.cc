// Packaged executables: the housing with images appended by tools/package.py runs the
// application's Math.Pellis; without usable images it fails the way a plain runtime would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "run_process.h"
#include "image/snapshot_images.h"
#include "image/snapshot_layout.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kFixtures = std::string(KESH_SOURCE_DIR) + "/test/fixtures/images/";

// A file that is missing or cannot be opened gives an empty vector, not an error, so a test that
// needs content must check for it.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

// Builds the whole stdout expected from report-app.js. Only the two JSON arrays differ between the
// tests; the other lines are the same for every command line.
std::string Report(const std::string& argv, const std::string& exec_argv) {
  return "argv " + argv + "\nexecArgv " + exec_argv +
         "\nreceiver null\nprocess true\nconsole true\n"
         "require function, No such native module ./app-module\n"
         "global state of the context image\n"
         "contexts function, state of the context image, state of the context image\n";
}

// Packages the report application once per suite and shares its path and a scratch directory
// through static pointers. PackagedArguments inherits the setup but is a suite of its own, so
// setup and teardown run again for it. Tests put their own files into the same directory and need
// names that do not clash with report-app.
class Packaged : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = new fs::path(fs::temp_directory_path() / ("kesh-housing-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    app_ = new std::string(Package(kFixtures + "report-app.js", "report-app"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    delete app_;
  }

  // Makes dir/name from `script` with the packaging tool; fails the test when it fails.
  static std::string Package(const std::string& script, const std::string& name,
                             const std::string& housing = HOUSING_BINARY,
                             const std::vector<std::string>& extra = {}) {
    std::string out = (*dir_ / name).string();
    std::vector<std::string> args = {std::string(KESH_SOURCE_DIR) + "/tools/package.py", script, out,
                                     "--housing", housing, "--mksnapshot", MKSNAPSHOT_BINARY};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = RunProgram(PYTHON_EXECUTABLE, args);
    // A fatal assertion cannot be used in a function that returns a value, so a failure is only
    // recorded here. The path is returned all the same, and the caller goes on with a file that
    // may not exist.
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
  }

  static fs::path* dir_;
  static std::string* app_;
};

fs::path* Packaged::dir_ = nullptr;
std::string* Packaged::app_ = nullptr;

struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
};

// The test library finds this by argument-dependent lookup and prints the case by its name instead
// of dumping the bytes of the struct.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class PackagedArguments : public Packaged, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(PackagedArguments, ReachTheApplication) {
  ProcessResult r = RunProgram(*app_, GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
}

// Arguments before --runtime reach the application untouched, even --version and -e, which a plain
// runtime would act on. Those behind it become runtime options, and a word that is not an option
// is left out: "a --runtime --no-deprecation dropped --trace-deprecation" gives an argv with a and
// an execArgv with the two flags. Behind the separator, --version prints the runtime's version and
// the application does not report.
INSTANTIATE_TEST_SUITE_P(
    Housing, PackagedArguments,
    ::testing::Values(
        ArgsCase{"none", {}, Report("[\"REPLACE_WITH_EXECPATH\"]", "[]")},
        ArgsCase{"user_arguments", {"a", "b"}, Report("[\"REPLACE_WITH_EXECPATH\",\"a\",\"b\"]", "[]")},
        ArgsCase{"version_is_the_applications",
                 {"--version"}, Report("[\"REPLACE_WITH_EXECPATH\",\"--version\"]", "[]")},
        ArgsCase{"eval_does_not_change_what_runs",
                 {"-e", "1", "debug"}, Report("[\"REPLACE_WITH_EXECPATH\",\"-e\",\"1\",\"debug\"]", "[]")},
        ArgsCase{"runtime_options_after_separator",
                 {"a", "--runtime", "--no-deprecation", "dropped", "--trace-deprecation"},
                 Report("[\"REPLACE_WITH_EXECPATH\",\"a\"]",
                        "[\"--no-deprecation\",\"--trace-deprecation\"]")},
        ArgsCase{"runtime_version", {"x", "--runtime", "--version"}, "v0.12.2\n"}));

TEST_F(Packaged, ProfilesItsImagesOnRequest) {
  ProcessResult r = RunProgram(*app_, {"a", "--runtime", "--profile-deserialization"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Report("[\"REPLACE_WITH_EXECPATH\",\"a\"]", "[\"--profile-deserialization\"]"));
  // The timing goes to stderr and leaves the application's stdout as in a plain run. The time
  // differs from run to run, so only its form is fixed, with three decimals.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("\\[Snapshot loading and deserialization took [0-9]+\\.[0-9]{3} ms\\]\n")))
      << r.err;
}

// The report of an uncaught error quotes the application's line from the context image.
TEST_F(Packaged, UncaughtErrorsQuoteTheApplicationsSource) {
  std::string app = Package(kFixtures + "throwing-app.js", "throwing-app");
  ProcessResult r = RunProgram(app, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "started\n");
  // Eight blanks put the caret under "new", which is column 9 counted from one, the same column
  // that the stack frame names.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("throwing-app\\.js:3\n"
                                                  "  throw new Error\\('the application failed'\\);\n"
                                                  "        \\^\n"
                                                  "Error: the application failed\n"
                                                  "    at Math\\.Pellis \\([^)]*throwing-app\\.js:3:9\\)\n")))
      << r.err;
}

// The name holds no directory, so argv[0] alone does not tell where the file with the images lies.
// The report comes out only if the executable still finds its own file.
TEST_F(Packaged, FoundThroughThePathByBareName) {
  ProcessResult r = RunProgram("report-app", {"q"}, {"PATH=" + dir_->string() + ":/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Report("[\"REPLACE_WITH_EXECPATH\",\"q\"]", "[]"));
}

TEST_F(Packaged, TheLastOfTwoGroupsIsUsed) {
  // The packaged report application serves as the housing here, so the second group is appended
  // behind the first. The size check below confirms that the file grew.
  std::string twice = Package(kFixtures + "other-app.js", "two-groups", *app_);
  ASSERT_GT(fs::file_size(twice), fs::file_size(*app_));
  ProcessResult r = RunProgram(twice, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "the other application\n");
}

// File offsets past 4 GiB: the group at the end of a sparse executable that long is used.
TEST_F(Packaged, GroupPastFourGiBIsUsed) {
  const Bytes app = ReadBytes(*app_);
  // The group is appended right behind the housing, so the size of the housing is also the offset
  // at which the group starts in the packaged file.
  const size_t housing = fs::file_size(HOUSING_BINARY);
  fs::path big = *dir_ / "past-4gib";
  WriteBytes(big, Bytes(app.begin(), app.begin() + housing));
  // Growing the file leaves a hole that takes next to no disk space where sparse files are
  // supported. The group then starts at byte 5368709121, an odd offset that does not fit in 32
  // bits.
  fs::resize_file(big, (uintmax_t{5} << 30) + 1);
  {
    // Append mode keeps the housing and the hole; opening for output alone would empty the file.
    std::ofstream out(big, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(app.data() + housing), app.size() - housing);
  }
  ASSERT_GT(fs::file_size(big), uintmax_t{5} << 30);
  // A file written through a stream is not executable until it is given the permission.
  fs::permissions(big, fs::perms::owner_all);
  ProcessResult r = RunProgram(big.string(), {"a"});
  fs::remove(big);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Report("[\"REPLACE_WITH_EXECPATH\",\"a\"]", "[]"));
}

// Built-in modules run from the built-in image; reports still quote their lines.
TEST(BuiltinImage, ErrorsInTheLibraryQuoteItsSource) {
  ProcessResult r = RunKesh({"-e", "require('assert').equal(1, 2)"});
  EXPECT_EQ(r.status, 1);
  // The line number is left open and the quoted line need only hold something other than blanks,
  // so the test does not depend on the exact text of assert.js.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("(^|\n)assert\\.js:[0-9]+\n[^\n]*\\S[^\n]*\n *\\^+\n")))
      << r.err;
}

// Without any image the hook's call of Math.Pellis fails as an uncaught TypeError.
TEST_F(Packaged, HousingWithoutImageHasNoApplication) {
  ProcessResult r = RunProgram(HOUSING_BINARY, {"a"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_search(r.err, std::regex("TypeError: Math\\.Pellis is undefined")))
      << r.err;
}

// An executable whose appended group fails its checks says so, instead of running without
// its application.
TEST_F(Packaged, DamagedImagesAreReported) {
  const Bytes good = ReadBytes(*app_);
  const size_t housing = fs::file_size(HOUSING_BINARY);
  // The offsets below count from the end of the housing or from the end of the file. This bound
  // keeps the flipped byte at housing + 38 and the cut at housing + 40 inside the group.
  ASSERT_GT(good.size(), housing + 64);
  // A case either flips a bit or shortens the file. When cut is not zero, at is not used.
  struct Damage {
    const char* name;
    size_t at;  // byte to flip
    size_t cut; // bytes to cut from the end
  } damages[] = {
      {"context_image_byte", housing + 28 + 10, 0},
      {"startup_image_byte", good.size() - 4 - 100, 0},
      {"another_build", housing + 16, 0},
      {"size_word", good.size() - 2, 0},
      {"truncated", 0, 1},
      {"truncated_to_the_context_image", 0, good.size() - housing - 40},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes bad = good;
    // The exclusive or changes exactly one bit, so the byte differs from the good one whatever its
    // value was.
    if (d.cut) bad.resize(bad.size() - d.cut);
    else bad[d.at] ^= 0x20;
    fs::path path = *dir_ / d.name;
    WriteBytes(path, bad);
    fs::permissions(path, fs::perms::owner_all);
    ProcessResult r = RunProgram(path.string(), {"a"});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, "");
    // The message names the file with symbolic links resolved, so the expected path is resolved
    // too, in case the temporary directory is reached through a link.
    EXPECT_EQ(r.err, "the application image in " + fs::canonical(path).string() +
                         " is damaged or was made for another build\n");
  }
}

// The maker's outputs agree: the blob is the raw images behind the words it describes.
TEST_F(Packaged, MakerOutputsDescribeOneGroup) {
  fs::path raw = *dir_ / "raw", context = *dir_ / "raw-context", blob = *dir_ / "blob",
           desc = *dir_ / "desc.json";
  // The options mix --name=value with --name value, so both spellings are exercised. The bare
  // argument at the end is the file for the JSON description.
  ProcessResult r = RunProgram(MKSNAPSHOT_BINARY,
                               {"--extra_code", kFixtures + "other-app.js", "--raw_file=" + raw.string(),
                                "--raw_context_file", context.string(),
                                "--startup_blob=" + blob.string(), desc.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes startup_image = ReadBytes(raw), context_image = ReadBytes(context);
  ASSERT_FALSE(startup_image.empty());
  ASSERT_FALSE(context_image.empty());
  Bytes group;
  // The group is built again from the raw images with the layout code linked into this test. The
  // blob can match byte for byte only if the maker used the same build hash.
  kesh::snapshot::AppendGroup(&group, startup_image, context_image, kesh::EngineBuildHash());
  EXPECT_EQ(ReadBytes(blob), group);

  std::string text;
  for (const Bytes* image : {&startup_image, &context_image}) {
    kesh::snapshot::Words w = kesh::snapshot::WordsFor(image->data(), image->size(), kesh::EngineBuildHash());
    // The text is empty only for the first image, so the startup image opens the object and the
    // context image continues it after a comma. The comparison below adds the closing brace.
    text += text.empty() ? "{\"startup\": " : ",\n \"context\": ";
    text += "{\"size\": " + std::to_string(image->size()) + ", \"reservations\": [";
    for (size_t i = 0; i < w.size(); i++) text += (i ? ", " : "") + std::to_string(w[i]);
    text += "]}";
  }
  Bytes d = ReadBytes(desc);
  EXPECT_EQ(std::string(d.begin(), d.end()), text + "}\n");
}

TEST_F(Packaged, ForceCompileCompilesEveryFunctionInAdvance) {
  fs::path script = *dir_ / "functions.js";
  std::string code = "Math.Pellis = function() {};\n";
  for (int i = 0; i < 50; i++)
    code += "function f" + std::to_string(i) + "(a) { return a * " + std::to_string(i) + " + 1; }\n";
  WriteText(script, code);
  auto context_size = [&](std::vector<std::string> env) {
    // Both runs write to this file, so its size is taken before the next run replaces it.
    fs::path out = *dir_ / "functions-context";
    ProcessResult r = RunProgram(MKSNAPSHOT_BINARY,
                                 {"--extra_code", script.string(), "--raw_context_file", out.string()}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    return fs::file_size(out);
  };
  // The variable has an empty value in the second run: being set is enough to turn compiling in
  // advance on.
  uintmax_t lazy = context_size({}), eager = context_size({"FORCE_COMPILE="});
  // Compiled functions carry their bytecode; lazy ones only their place in the source.
  EXPECT_GT(eager, lazy + 50 * 8);
}

// The pattern err_re has to match all of stderr. The cases therefore surround the expected text
// with [\s\S]*, which also crosses line breaks, as a plain dot does not.
struct MakerFailure {
  const char* name;
  std::string code;
  std::string err_re;
};

TEST_F(Packaged, MakerReportsFailingExtraCode) {
  const MakerFailure cases[] = {
      {"throws", "Math.Pellis = 1;\nthrow new Error('not at make time');\n",
       "[\\s\\S]*Error: not at make time[\\s\\S]*"},
      {"syntax_error", "Math.Pellis = function( {;\n", "[\\s\\S]*SyntaxError[\\s\\S]*"},
  };
  for (const MakerFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases name the same output, so a blob left by the first would make the second fail as
    // well.
    fs::path script = *dir_ / (std::string(c.name) + ".js"), out = *dir_ / "never-written";
    WriteText(script, c.code);
    ProcessResult r = RunProgram(MKSNAPSHOT_BINARY, {"--extra_code=" + script.string(), "--startup_blob", out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err_re))) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  ProcessResult missing = RunProgram(MKSNAPSHOT_BINARY, {"--extra_code", (*dir_ / "absent.js").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(std::regex_search(missing.err, std::regex("cannot read .*absent\\.js"))) << missing.err;
}

// A command line that cannot be understood ends with 9, while extra code that fails ends with 1.
// The cases are an unknown option, a missing value, an empty value and a second bare argument.
TEST_F(Packaged, MakerRefusesUnknownOptions) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--frobnicate"}, {"--raw_file"}, {"--raw_file="}, {"one", "two"}}) {
    ProcessResult r = RunProgram(MKSNAPSHOT_BINARY, args);
    EXPECT_EQ(r.status, 9) << args[0];
    // Searching backwards from position 0 finds the text only at the very start, so this tests a
    // prefix and leaves the rest of the usage text open.
    EXPECT_EQ(r.err.rfind("Usage: mksnapshot", 0), 0u) << r.err;
  }
}

}  // namespace
