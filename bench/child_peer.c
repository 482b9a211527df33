/* The C side of the child-process benchmarks.
 *
 *   child_peer spawn COUNT       COUNT times, one after the other: start /bin/true through
 *                                libuv and wait for its exit; print spawns per second
 *   child_peer echo              as a child: write back every byte read on descriptor 3
 *   child_peer ipc MODE COUNT    start "child_peer echo" on one end of a socket pair and
 *                                send COUNT newline-terminated JSON messages through it:
 *                                MODE "pingpong" waits for each reply before the next
 *                                message, "burst" sends them all, as many per write as fit
 *                                in 64 KiB, while reading the replies; print round trips
 *                                per second
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <uv.h>

static double now_s(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void die(const char* what) {
  perror(what);
  exit(1);
}

static long spawns_left;
static uv_process_options_t true_options;

static void spawn_true(uv_loop_t* loop);

static void on_true_exit(uv_process_t* process, int64_t status, int signal) {
  if (status != 0 || signal != 0) {
    fprintf(stderr, "/bin/true failed\n");
    exit(1);
  }
  uv_close((uv_handle_t*)process, (uv_close_cb)free);
  if (--spawns_left > 0) spawn_true(process->loop);
}

static void spawn_true(uv_loop_t* loop) {
  uv_process_t* process = malloc(sizeof *process);
  int r = uv_spawn(loop, process, &true_options);
  if (r != 0) {
    fprintf(stderr, "uv_spawn: %s\n", uv_strerror(r));
    exit(1);
  }
}

static int run_spawns(long count) {
  static char* args[] = {"/bin/true", NULL};
  uv_stdio_container_t stdio[3];
  for (int i = 0; i < 3; i++) stdio[i].flags = UV_IGNORE;
  true_options.file = args[0];
  true_options.args = args;
  true_options.exit_cb = on_true_exit;
  true_options.stdio = stdio;
  true_options.stdio_count = 3;
  spawns_left = count;
  double start = now_s();
  spawn_true(uv_default_loop());
  uv_run(uv_default_loop(), UV_RUN_DEFAULT);
  printf("%.0f spawns/s\n", count / (now_s() - start));
  return 0;
}

static int run_echo(void) {
  char buf[65536];
  ssize_t n;
  while ((n = read(3, buf, sizeof buf)) > 0) {
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(3, buf + off, (size_t)(n - off));
      if (w < 0) die("write");
      off += w;
    }
  }
  return n < 0;
}

/* Counts the newlines in what the echo child sent back. */
static long read_replies(int fd) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) die("read");
  long lines = 0;
  for (ssize_t i = 0; i < n; i++) lines += buf[i] == '\n';
  return lines;
}

static int run_ipc(const char* self, const char* mode, long count) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) die("socketpair");
  pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    close(fds[0]);
    if (dup2(fds[1], 3) < 0) die("dup2");
    execl(self, self, "echo", (char*)NULL);
    die("execl");
  }
  close(fds[1]);
  int fd = fds[0];
  int burst = strcmp(mode, "burst") == 0;
  /* Burst: as many messages per write as fit in the buffer; ping-pong: one. */
  char out[65536];
  long sent = 0, received = 0;
  size_t pending = 0, offset = 0;
  double start = now_s();
  while (received < count) {
    if (pending == 0) {
      offset = 0;
      while (sent < count && (burst || sent == received) && pending + 64 <= sizeof out) {
        pending += (size_t)snprintf(out + pending, 64, "{\"n\":%ld}\n", sent);
        sent++;
        if (!burst) break;
      }
    }
    struct pollfd p = {fd, (short)(POLLIN | (pending ? POLLOUT : 0)), 0};
    if (poll(&p, 1, -1) < 0) die("poll");
    if (p.revents & POLLIN) received += read_replies(fd);
    if (pending && (p.revents & POLLOUT)) {
      ssize_t w = write(fd, out + offset, pending);
      if (w < 0) die("write");
      offset += (size_t)w;
      pending -= (size_t)w;
    }
  }
  double elapsed = now_s() - start;
  close(fd);
  waitpid(pid, NULL, 0);
  printf("%.0f round trips/s\n", count / elapsed);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "spawn") == 0) return run_spawns(atol(argv[2]));
  if (argc == 2 && strcmp(argv[1], "echo") == 0) return run_echo();
  if (argc == 4 && strcmp(argv[1], "ipc") == 0) return run_ipc(argv[0], argv[2], atol(argv[3]));
  fprintf(stderr, "usage: child_peer spawn COUNT | echo | ipc pingpong|burst COUNT\n");
  return 2;
}
