// Self-contained executables on a machine without the engine library and the C++ runtime:
// packaged applications of both targets and the runtime of `make dist`, run in a mount
// namespace where those libraries are hidden, and the private folder that keeps the carried
// libraries between runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs `program` in a mount namespace where an empty file lies over every copy of the engine
// library, the C++ runtime, libgcc, libuv and zlib, of either architecture. `env` is set inside.
const char kHide[] =
    "set -e; : > \"$KESH_EMPTY\"\n"
    "for f in /usr/lib/*-linux-gnu/libmozjs-102.so* /usr/lib/*-linux-gnu/libstdc++.so.6* \\\n"
    "         /usr/lib/*-linux-gnu/libgcc_s.so.1 /usr/lib/*-linux-gnu/libuv.so.1* \\\n"
    "         /usr/lib/*-linux-gnu/libz.so.1*; do\n"
    "  [ -L \"$f\" ] || [ ! -e \"$f\" ] || mount --bind \"$KESH_EMPTY\" \"$f\"\n"
    "done\n"
    "set +e; exec \"$@\"\n";

class SelfContained : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mount namespaces need root";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("kesh-self-contained-" + std::to_string(getpid()) + "-" +
                                        info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cache_ = dir_ / "cache";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `program` with the libraries hidden and `cache_` as the cache home.
  ProcessResult RunHidden(const std::string& program, const Args& args = {},
                          const Args& env = {}) {
    return RunProgram("unshare", Concat({"-m", "sh", "-c", kHide, "sh", program}, args),
                      Concat({"KESH_EMPTY=" + (dir_ / "empty").string(),
                              "XDG_CACHE_HOME=" + cache_.string()}, env));
  }

  // Packages a project with modules, an asset and an exit status for `arch` ("x64" or "x86").
  ProcessResult Package(const std::string& arch, const fs::path& output, const Args& extra = {}) {
    WriteText(dir_ / "project/main.js",
              "var fs = require('fs');\n"
              "var lib = require('./lib/greet');\n"
              "console.log(lib.greet(require('./data.json').who), process.arch,\n"
              "            fs.readFileSync(__dirname + '/asset.txt', 'utf8').trim());\n"
              "process.exitCode = 7;\n");
    WriteText(dir_ / "project/lib/greet.js",
              "exports.greet = function(who) { return 'hello ' + who; };\n");
    WriteText(dir_ / "project/data.json", "{\"who\": \"world\"}\n");
    WriteText(dir_ / "project/asset.txt", "stored asset\n");
    WriteText(dir_ / "project/pellis.json", "{\"assets\": [\"asset.txt\"]}\n");
    Args options = arch == "x64" ? Args{"--x64"} : Args{};
    return RunProgram(PELLIS_BINARY,
                      Concat(Concat(options, extra),
                             {"--config", (dir_ / "project/pellis.json").string(), "--output",
                              output.string(), (dir_ / "project/main.js").string()}));
  }

  // Whether the distribution of `arch` is built (the other target's comes from its own build).
  static bool Built(const std::string& arch) {
    return fs::exists(fs::path(PELLIS_BINARY).parent_path() / "dist/v0.12.2" /
                      ("linux-" + arch) / "housing.exe");
  }

  fs::path dir_;
  fs::path cache_;
};

const char* const kArchs[] = {"x64", "x86"};

std::string Expected(const std::string& arch) {
  return "hello world " + std::string(arch == "x64" ? "x64" : "ia32") + " stored asset\n";
}

// The application runs where the libraries are hidden, the first time (filling the cache) and
// the next; an output that loads the machine's engine cannot start there, which shows that the
// libraries really are hidden.
TEST_F(SelfContained, PackagedApplicationsRunWithoutTheMachinesLibraries) {
  for (std::string arch : kArchs) {
    SCOPED_TRACE(arch);
    if (!Built(arch)) {
      ADD_FAILURE() << "the " << arch << " target is not built";
      continue;
    }
    fs::remove_all(cache_);
    ProcessResult made = Package(arch, dir_ / "app");
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* run : {"first", "later"}) {
      ProcessResult r = RunHidden((dir_ / "app").string());
      EXPECT_EQ(r.out, Expected(arch)) << run << "\n" << r.err;
      EXPECT_EQ(r.err, "") << run;
      EXPECT_EQ(r.status, 7) << run;
    }
    ASSERT_EQ(Package(arch, dir_ / "app-shared", {"--shared-engine"}).status, 0);
    EXPECT_EQ(RunProgram((dir_ / "app-shared").string(), {}).out, Expected(arch));
    ProcessResult shared = RunHidden((dir_ / "app-shared").string());
    EXPECT_EQ(shared.out, "");
    EXPECT_EQ(shared.status, 127) << shared.err;
  }
}

// Without a cache folder that can be made (its parent is a file), the libraries are loaded from
// memory and nothing is written.
TEST_F(SelfContained, RunsFromMemoryWithoutACacheFolder) {
  ASSERT_EQ(Package(PELLIS_ARCH, dir_ / "app").status, 0);
  WriteText(cache_, "a file where the cache home would be\n");
  ProcessResult r = RunHidden((dir_ / "app").string());
  EXPECT_EQ(r.out, Expected(PELLIS_ARCH)) << r.err;
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(ReadText(cache_), "a file where the cache home would be\n");
}

// The runtime that `make dist` lays out runs scripts where the libraries are hidden.
TEST_F(SelfContained, DistributedRuntimeRunsScripts) {
  WriteText(dir_ / "script.js",
            "console.log(require('zlib').gunzipSync(require('zlib').gzipSync('packed')).toString(),"
            " process.argv[2]);\n");
  ProcessResult r = RunHidden(SELF_CONTAINED_KESH, {(dir_ / "script.js").string(), "arg"});
  EXPECT_EQ(r.out, "packed arg\n") << r.err;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
