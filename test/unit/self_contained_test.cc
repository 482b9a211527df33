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
    "eval \"${KESH_PREPARE:-}\"\n"
    "set +e; exec \"$@\"\n";

class SelfContained : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mount namespaces need root";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized build's executables load the machine's sanitizer runtimes, "
                    "which need its C++ runtime";
#endif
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

// The runtime that `make dist` archives runs scripts where the libraries are hidden.
TEST_F(SelfContained, DistributedRuntimeRunsScripts) {
  fs::create_directories(dir_ / "unpacked");
  ProcessResult unpacked = RunProgram("tar", {"-xzf", RUNTIME_ARCHIVE, "-C", (dir_ / "unpacked").string()});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  std::string name = fs::path(RUNTIME_ARCHIVE).filename().string();
  fs::path kesh = dir_ / "unpacked" / name.substr(0, name.size() - 7) / "bin/kesh";
  ASSERT_TRUE(fs::exists(kesh)) << kesh;
  WriteText(dir_ / "script.js",
            "var zlib = require('zlib');\n"
            "console.log(zlib.gunzipSync(zlib.gzipSync('packed')).toString(), process.argv[2],\n"
            "            process.execPath === " + std::string("'") + kesh.string() + "');\n");
  ProcessResult r = RunHidden(kesh.string(), {(dir_ / "script.js").string(), "arg"});
  EXPECT_EQ(r.out, "packed arg true\n") << r.err;
  EXPECT_EQ(r.status, 0);
}

// The cache after a first run: the file of the carried engine and the folder.
class SelfContainedCache : public SelfContained {
 protected:
  void SetUp() override {
    SelfContained::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Package(PELLIS_ARCH, dir_ / "app").status, 0);
    ProcessResult first = RunHidden((dir_ / "app").string());
    ASSERT_EQ(first.status, 7) << first.err;
    folder_ = cache_ / "kesh";
    for (const auto& e : fs::directory_iterator(folder_)) {
      std::string name = e.path().filename().string();
      if (name.rfind("libmozjs-102.so.0.", 0) == 0 && name.find(".stamp") == std::string::npos)
        engine_ = e.path();
    }
    ASSERT_FALSE(engine_.empty());
    engine_bytes_ = ReadText(engine_);
  }

  // Runs the application with the libraries hidden; it must work.
  void ExpectRuns(const Args& env = {}) {
    ProcessResult r = RunHidden((dir_ / "app").string(), {}, env);
    EXPECT_EQ(r.out, Expected(PELLIS_ARCH)) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 7);
  }

  // The names in the folder that are neither libraries nor stamps: temporary files left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
      std::string name = e.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  fs::path folder_;
  fs::path engine_;
  std::string engine_bytes_;
};

TEST_F(SelfContainedCache, HoldsTheCarriedLibrariesPrivately) {
  struct stat st;
  ASSERT_EQ(stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(engine_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // The very bytes of the engine that the build carried.
  EXPECT_EQ(engine_bytes_, ReadText(fs::canonical(ENGINE_LIBRARY)));
  EXPECT_TRUE(Leftovers().empty());
}

// A library changed after it was written is checked whole again, found wrong and replaced,
// whether its bytes were changed in place or the file cut short.
TEST_F(SelfContainedCache, TamperedLibrariesAreNotUsed) {
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"overwritten", std::string(engine_bytes_.size(), '\xcc')},
      {"truncated", engine_bytes_.substr(0, engine_bytes_.size() / 2)},
      {"emptied", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(engine_, c.bytes);
    ExpectRuns();
    EXPECT_TRUE(ReadText(engine_) == engine_bytes_);
  }
}

// A folder that others may write, or that belongs to someone else, is never used: a library
// removed from it is not written back, and the application runs from memory.
TEST_F(SelfContainedCache, FoldersOthersControlAreNotUsed) {
  struct {
    const char* name;
    std::string command;
  } cases[] = {
      {"writable by others", "chmod 0777 '" + folder_.string() + "'"},
      {"readable by others", "chmod 0755 '" + folder_.string() + "'"},
      {"owned by another user", "chown 65534 '" + folder_.string() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunProgram("sh", {"-c", c.command}).status, 0);
    fs::remove(engine_);
    ExpectRuns();
    EXPECT_FALSE(fs::exists(engine_));
    ASSERT_EQ(RunProgram("sh", {"-c", "chown 0 '" + folder_.string() + "' && chmod 0700 '" +
                                          folder_.string() + "'"}).status, 0);
  }
  // Back in the user's own hands the folder is used again.
  ExpectRuns();
  EXPECT_TRUE(ReadText(engine_) == engine_bytes_);
}

// An entry that others may write is replaced by one of the user's own.
TEST_F(SelfContainedCache, EntriesOthersMayWriteAreReplaced) {
  fs::permissions(engine_, fs::perms::owner_read | fs::perms::others_write);
  ExpectRuns();
  struct stat st;
  ASSERT_EQ(stat(engine_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_TRUE(ReadText(engine_) == engine_bytes_);
}

// Copies started together on an empty cache each write their own files and all run.
TEST_F(SelfContainedCache, CopiesStartedTogetherOnAnEmptyCacheAllRun) {
  fs::remove_all(folder_);
  std::string app = (dir_ / "app").string(), out = (dir_ / "out").string();
  ProcessResult r = RunHidden(
      "sh", {"-c", "for i in 1 2 3 4; do (\"$0\" > \"$1.$i\" 2>&1; echo \"status $?\" >> \"$1.$i\") & done; wait",
             app, out});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int i = 1; i <= 4; i++)
    EXPECT_EQ(ReadText(out + "." + std::to_string(i)), Expected(PELLIS_ARCH) + "status 7\n") << i;
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(ReadText(engine_) == engine_bytes_);
  ExpectRuns();
}

// A folder on a read-only mount is used for what it holds; what it lacks comes from memory.
TEST_F(SelfContainedCache, ReadOnlyFolders) {
  fs::remove(engine_);
  std::string folder = "'" + folder_.string() + "'";
  ExpectRuns({"KESH_PREPARE=mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " +
              folder});
  EXPECT_FALSE(fs::exists(engine_));
  EXPECT_TRUE(Leftovers().empty());
}

// An executable whose carried bytes were damaged says so rather than load them.
TEST_F(SelfContainedCache, DamagedExecutablesSaySo) {
  fs::remove_all(folder_);
  std::string bytes = ReadText(dir_ / "app");
  bytes[bytes.size() / 2] ^= 0x55;  // inside the engine library
  WriteText(dir_ / "damaged", bytes);
  fs::permissions(dir_ / "damaged", fs::perms::owner_all);
  ProcessResult r = RunHidden((dir_ / "damaged").string());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, (dir_ / "damaged").string() + ": the libraries in this executable are damaged\n");
  EXPECT_EQ(r.status, 13);
  EXPECT_TRUE(Leftovers().empty());
}

// A cache on a full disk leaves no partial files and the application runs from memory; when
// not even memory files can be written the executable says which library it could not unpack.
TEST_F(SelfContainedCache, FullDisks) {
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  ExpectRuns({"KESH_PREPARE=mount -t tmpfs -o size=1m,mode=0700 none '" + folder_.string() + "'"});
  ProcessResult r = RunHidden("sh", {"-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\"",
                                     (dir_ / "app").string()});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.err.rfind((dir_ / "app").string() + ": cannot unpack lib", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": File too large\n"), std::string::npos) << r.err;
}

}  // namespace
