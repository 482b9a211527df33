// Standard output and error as a pipe, a file, a terminal and a TCP socket: everything a script wrote
// before it ended arrives, however it ended; terminal input in raw mode.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Sink { kPipe, kFile, kTerminal, kSocket };

struct Outcome {
  int status = -1;
  std::string out;
};

[[noreturn]] void ExecKesh(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(KESH_BINARY));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(KESH_BINARY, argv.data());
  _exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads until end of file (or, for a terminal, until the other side is gone).
std::string Drain(int fd) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return data;
    }
  }
}

// A connected pair of TCP sockets on the loopback interface: [reader, writer], with small
// kernel buffers so that a writer that does not wait would still have data queued at exit.
void LoopbackConnection(int fds[2]) {
  const int kSmall = 4096;
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &kSmall, sizeof kSmall);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    std::abort();
  fds[1] = socket(AF_INET, SOCK_STREAM, 0);
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &kSmall, sizeof kSmall);
  if (fds[1] < 0 || connect(fds[1], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    std::abort();
  fds[0] = accept(listener, nullptr, nullptr);
  if (fds[0] < 0) std::abort();
  close(listener);
}

// Runs kesh with both stdout and stderr going to `sink`; stdin is /dev/null except for a
// terminal, where all three are the terminal.
Outcome RunTo(Sink sink, const std::vector<std::string>& args) {
  Outcome run;
  if (sink == Sink::kTerminal) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) ExecKesh(args);
    run.out = Drain(master);
    close(master);
    run.status = Wait(pid);
    return run;
  }
  int fds[2] = {-1, -1};
  char path[] = "/tmp/kesh-stdio-XXXXXX";
  if (sink == Sink::kPipe) {
    if (pipe(fds) != 0) std::abort();
  } else if (sink == Sink::kSocket) {
    LoopbackConnection(fds);
  } else {
    fds[1] = mkstemp(path);
    if (fds[1] < 0) std::abort();
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    ExecKesh(args);
  }
  close(fds[1]);
  if (sink != Sink::kFile) {
    run.out = Drain(fds[0]);
    close(fds[0]);
    run.status = Wait(pid);
  } else {
    run.status = Wait(pid);
    int fd = open(path, O_RDONLY);
    run.out = Drain(fd);
    close(fd);
    unlink(path);
  }
  return run;
}

const char* SinkName(Sink s) {
  switch (s) {
    case Sink::kPipe: return "pipe";
    case Sink::kFile: return "file";
    case Sink::kTerminal: return "terminal";
    case Sink::kSocket: return "socket";
  }
  return "";
}

// 8 MiB in 64 KiB writes of one letter each, then a marker, then the ending under test.
std::string WriterScript(const std::string& stream, const std::string& ending) {
  return "var chunk = new Array(65537).join('x');"
         "for (var i = 0; i < 128; i++) process." + stream + ".write(chunk);"
         "process." + stream + ".write('END');" + ending;
}

struct Ending {
  const char* name;
  const char* code;
  int status;
};

const Ending kEndings[] = {
    {"normal exit", "", 0},
    {"process.exit", "process.exit(3);", 3},
    {"uncaught exception", "throw 1;", 1},
};

class Completeness : public ::testing::TestWithParam<Sink> {};

TEST_P(Completeness, EveryByteWrittenBeforeTheEndArrives) {
  const size_t kExpected = 128 * 65536 + 3;
  for (const char* stream : {"stdout", "stderr"}) {
    for (const Ending& ending : kEndings) {
      SCOPED_TRACE(std::string(SinkName(GetParam())) + ", " + stream + ", " + ending.name);
      Outcome run = RunTo(GetParam(), {"-e", WriterScript(stream, ending.code)});
      EXPECT_EQ(run.status, ending.status);
      size_t start = run.out.find('x');
      ASSERT_NE(start, std::string::npos);
      size_t end = run.out.find("END", start);
      ASSERT_NE(end, std::string::npos) << "output cut after " << run.out.size() << " bytes";
      EXPECT_EQ(end + 3 - start, kExpected);
      EXPECT_EQ(run.out.find_first_not_of('x', start), end);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stdio, Completeness,
                         ::testing::Values(Sink::kPipe, Sink::kFile, Sink::kTerminal,
                                           Sink::kSocket),
                         [](const ::testing::TestParamInfo<Sink>& info) {
                           return std::string(SinkName(info.param));
                         });

// Reads from the terminal until `text` appeared or the wait timed out.
bool AwaitOutput(int master, const std::string& text, std::string* seen) {
  while (seen->find(text) == std::string::npos) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    seen->append(buf, n);
  }
  return true;
}

TEST(Terminal, RawModeDeliversKeysWithoutEnterAndIsUndoneAtExit) {
  const char* script =
      "var tty = require('tty');"
      "if (!process.stdin.isTTY || !tty.isatty(0)) throw new Error('not a terminal');"
      "process.stdin.setRawMode(true);"
      "console.log('raw=' + process.stdin.isRaw + ' cols=' + (process.stdout.columns > 0));"
      "process.stdin.once('data', function(d) {"
      "  console.log('key=' + d[0]);"
      "  process.stdin.pause();"
      "});";
  struct winsize size = {};
  size.ws_col = 100;
  size.ws_row = 30;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) ExecKesh({"-e", script});
  std::string seen;
  ASSERT_TRUE(AwaitOutput(master, "raw=true cols=true", &seen)) << seen;
  // In line mode this key would wait for a newline.
  ASSERT_EQ(write(master, "a", 1), 1);
  ASSERT_TRUE(AwaitOutput(master, "key=97", &seen)) << seen;
  seen += Drain(master);
  EXPECT_EQ(Wait(pid), 0) << seen;
  // The script left raw mode on: the runtime restored line mode as it ended.
  struct termios mode = {};
  ASSERT_EQ(tcgetattr(master, &mode), 0);
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  close(master);
}

TEST(Terminal, WindowChangeResizesStdout) {
  const char* script =
      "process.stdout.on('resize', function() {"
      "  console.log('size=' + process.stdout.columns + 'x' + process.stdout.rows);"
      "  process.exit(0);"
      "});"
      "console.log('ready ' + process.stdout.getWindowSize().join('x'));"
      "setTimeout(function() {}, 20000);";
  struct winsize size = {};
  size.ws_col = 100;
  size.ws_row = 30;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) ExecKesh({"-e", script});
  std::string seen;
  ASSERT_TRUE(AwaitOutput(master, "ready 100x30", &seen)) << seen;
  size.ws_col = 120;
  size.ws_row = 40;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  ASSERT_TRUE(AwaitOutput(master, "size=120x40", &seen)) << seen;
  seen += Drain(master);
  EXPECT_EQ(Wait(pid), 0) << seen;
  close(master);
}

}  // namespace
