// The file-system module seen from outside: the standard streams on files (stdout and stderr
// synchronous file streams, stdin a file read stream on descriptor 0), and where an error
// without a callback points when KESH_DEBUG names fs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "run_process.h"

namespace {

class StdioFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kesh-stdio-file-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { ASSERT_EQ(RunProgram("rm", {"-rf", dir_}).status, 0); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ostringstream text;
    text << std::ifstream(Path(name), std::ios::binary).rdbuf();
    return text.str();
  }

  // Runs a shell command line in which $KESH is the runtime and $DIR the scratch directory.
  ProcessResult Shell(const std::string& command) const {
    return RunProgram("/bin/sh", {"-c", command},
                      {std::string("KESH=") + KESH_BINARY, "DIR=" + dir_});
  }

  std::string dir_;
};

TEST_F(StdioFile, OutputAndErrorAreSynchronousFileStreams) {
  Write("script.js",
        "var fs = require('fs');\n"
        "[process.stdout, process.stderr].forEach(function(s) {\n"
        "  s.write((s instanceof fs.SyncWriteStream) + ' ' + s.fd + ' ' + s._isStdio + '\\n');\n"
        "});\n"
        "process.stdout.on('error', function(e) { console.log(e.message); });\n"
        "process.stdout.destroy();\n"
        "console.log('h\\u00e9');\n"
        "console.error('to stderr');\n");
  ProcessResult r = Shell("\"$KESH\" \"$DIR/script.js\" > \"$DIR/out\" 2> \"$DIR/err\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("out"), "true 1 true\nprocess.stdout cannot be closed.\nh\xc3\xa9\n");
  EXPECT_EQ(Read("err"), "true 2 true\nto stderr\n");
}

TEST_F(StdioFile, InputIsAFileReadStream) {
  std::string text(200000, 'z');
  text += "\nlast line\n";
  Write("in", text);
  Write("script.js",
        "var fs = require('fs');\n"
        "var got = '';\n"
        "process.stdin.setEncoding('utf8');\n"
        "process.stdin.on('data', function(d) { got += d; });\n"
        "process.stdin.on('end', function() {\n"
        "  console.log([process.stdin instanceof fs.ReadStream, process.stdin.fd, got.length,\n"
        "               JSON.stringify(got.slice(-10))].join(' '));\n"
        "});\n");
  ProcessResult r = Shell("\"$KESH\" \"$DIR/script.js\" < \"$DIR/in\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "true 0 " + std::to_string(text.size()) + " \"last line\\n\"\n");
}

TEST_F(StdioFile, ScriptReadFromAFileOnInput) {
  Write("script.js", "console.log(6 * 7 + ' ' + typeof __filename);\n");
  ProcessResult r = Shell("\"$KESH\" < \"$DIR/script.js\" > \"$DIR/out\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("out"), "42 string\n");
}

// Without a callback the error is thrown from the completion, where no script called; with
// fs in KESH_DEBUG it carries the stack of the call that started the operation.
TEST(FsDebug, MissingCallbackErrorsPointAtTheCall) {
  const std::string script = "\nrequire('fs').stat('/nonexistent/x');";
  ProcessResult plain = RunKesh({"-e", script});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("Error: ENOENT, stat '/nonexistent/x'"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("[eval]:2"), std::string::npos) << plain.err;

  ProcessResult debug = RunKesh({"-e", script}, {"KESH_DEBUG=net,fs"});
  EXPECT_EQ(debug.status, 1);
  size_t error = debug.err.find("Error: ENOENT, stat '/nonexistent/x'\n");
  ASSERT_NE(error, std::string::npos) << debug.err;
  EXPECT_NE(debug.err.find("at [eval]:2:", error), std::string::npos) << debug.err;
}

}  // namespace
