// Runs a program on a fresh pseudo-terminal for the interactive tests:
//
//   pty_run [--size COLSxROWS] [--resize COLSxROWS] program [args...]
//
// Bytes read from standard input are typed on the terminal; everything the program writes to
// the terminal comes out on standard output. SIGUSR1 resizes the terminal to the --resize
// size, which sends the program SIGWINCH. When the program has ended, one line on standard
// error tells the terminal's final mode ("mode cooked" or "mode raw"), and the exit status is
// the program's (128 + the signal number when a signal ended it).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t resize_requested = 0;

void OnResizeRequest(int) { resize_requested = 1; }

bool ParseSize(const char* text, winsize* size) {
  unsigned cols = 0, rows = 0;
  if (sscanf(text, "%ux%u", &cols, &rows) != 2 || cols == 0 || rows == 0) return false;
  memset(size, 0, sizeof *size);
  size->ws_col = static_cast<unsigned short>(cols);
  size->ws_row = static_cast<unsigned short>(rows);
  return true;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(const char* slave_name, const winsize& size, char** argv) {
  setsid();
  int slave = open(slave_name, O_RDWR);
  if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) {
    perror("pty_run: slave");
    _exit(127);
  }
  ioctl(slave, TIOCSWINSZ, &size);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  execvp(argv[0], argv);
  perror("pty_run: exec");
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  winsize size, resize;
  ParseSize("80x24", &size);
  ParseSize("40x24", &resize);
  int arg = 1;
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    winsize* target = strcmp(argv[arg], "--size") == 0     ? &size
                      : strcmp(argv[arg], "--resize") == 0 ? &resize
                                                           : nullptr;
    if (!target || !ParseSize(argv[arg + 1], target)) {
      fprintf(stderr, "pty_run: bad option %s\n", argv[arg]);
      return 2;
    }
  }
  if (arg >= argc) {
    fprintf(stderr, "usage: pty_run [--size CxR] [--resize CxR] program [args...]\n");
    return 2;
  }

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) {
    perror("pty_run: posix_openpt");
    return 2;
  }
  const char* slave_name = ptsname(master);

  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnResizeRequest;
  sigaction(SIGUSR1, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  pid_t child = fork();
  if (child < 0) {
    perror("pty_run: fork");
    return 2;
  }
  if (child == 0) RunChild(slave_name, size, argv + arg);

  bool input_open = true;
  char buffer[4096];
  for (;;) {
    if (resize_requested) {
      resize_requested = 0;
      ioctl(master, TIOCSWINSZ, &resize);
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, input_open ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      perror("pty_run: poll");
      break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // EIO: every descriptor of the terminal's other side is closed.
      if (n <= 0) break;
      WriteAll(1, buffer, static_cast<size_t>(n));
    }
    if (input_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(0, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        input_open = false;
      } else if (!WriteAll(master, buffer, static_cast<size_t>(n))) {
        input_open = false;
      }
    }
  }

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  termios mode;
  if (tcgetattr(master, &mode) == 0)
    fprintf(stderr, "mode %s\n", (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) ? "cooked" : "raw");
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
