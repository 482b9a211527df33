/* The C side of the network benchmarks: plain blocking sockets on 127.0.0.1.
 *
 *   tcp_peer sink [fresh]          listen on a free port, print it, take one connection,
 *                                  read to the end; print "MB/s" from accept to end.
 *                                  With "fresh", every read goes into a new 64 KiB block,
 *                                  freed in groups of 1024, as a garbage-collected
 *                                  runtime's read buffers are
 *   tcp_peer send PORT TOTAL CHUNK connect, write TOTAL bytes in CHUNK-byte writes, close
 *   tcp_peer accept COUNT          listen on a free port, print it; COUNT times: accept,
 *                                  write one byte, close; print connections per second
 *   tcp_peer connect PORT COUNT    COUNT times: connect, read to the end, close
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now_s(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void die(const char* what) {
  perror(what);
  exit(1);
}

static struct sockaddr_in loopback(int port) {
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((unsigned short)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

/* Listens on a free loopback port and prints it. */
static int listen_any(void) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) die("socket");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in a = loopback(0);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) < 0) die("bind");
  if (listen(fd, 511) < 0) die("listen");
  socklen_t len = sizeof a;
  getsockname(fd, (struct sockaddr*)&a, &len);
  printf("%d\n", ntohs(a.sin_port));
  fflush(stdout);
  return fd;
}

static int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) die("socket");
  struct sockaddr_in a = loopback(port);
  if (connect(fd, (struct sockaddr*)&a, sizeof a) < 0) die("connect");
  return fd;
}

static long long read_to_end(int fd) {
  static char buf[1 << 16];
  long long total = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) die("read");
    if (n == 0) return total;
    total += n;
  }
}

enum { kBlock = 1 << 16, kGroup = 1024 };

static long long read_to_end_fresh(int fd) {
  static char* blocks[kGroup];
  int held = 0;
  long long total = 0;
  for (;;) {
    char* b = malloc(kBlock);
    if (!b) die("malloc");
    ssize_t n = read(fd, b, kBlock);
    blocks[held++] = b;
    if (held == kGroup || n <= 0) {
      while (held > 0) free(blocks[--held]);
    }
    if (n < 0) die("read");
    if (n == 0) return total;
    total += n;
  }
}

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "sink") == 0) {
    int fresh = argc == 3 && strcmp(argv[2], "fresh") == 0;
    int server = listen_any();
    int fd = accept(server, NULL, NULL);
    if (fd < 0) die("accept");
    double start = now_s();
    long long total = fresh ? read_to_end_fresh(fd) : read_to_end(fd);
    double secs = now_s() - start;
    printf("%.0f MB/s (%lld bytes)\n", total / secs / 1e6, total);
    return 0;
  }
  if (argc == 5 && strcmp(argv[1], "send") == 0) {
    int fd = connect_to(atoi(argv[2]));
    long long total = atoll(argv[3]);
    size_t chunk = (size_t)atol(argv[4]);
    char* buf = malloc(chunk);
    memset(buf, 'x', chunk);
    for (long long sent = 0; sent < total;) {
      size_t want = total - sent < (long long)chunk ? (size_t)(total - sent) : chunk;
      ssize_t n = write(fd, buf, want);
      if (n < 0) die("write");
      sent += n;
    }
    close(fd);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "accept") == 0) {
    int server = listen_any();
    long count = atol(argv[2]);
    double start = 0;
    for (long i = 0; i < count; i++) {
      int fd = accept(server, NULL, NULL);
      if (fd < 0) die("accept");
      if (i == 0) start = now_s();
      if (write(fd, "x", 1) != 1) die("write");
      close(fd);
    }
    printf("%.0f connections/s\n", (count - 1) / (now_s() - start));
    return 0;
  }
  if (argc == 4 && strcmp(argv[1], "connect") == 0) {
    int port = atoi(argv[2]);
    long count = atol(argv[3]);
    for (long i = 0; i < count; i++) {
      int fd = connect_to(port);
      read_to_end(fd);
      close(fd);
    }
    return 0;
  }
  fprintf(stderr, "usage: see the comment at the top of tcp_peer.c\n");
  return 2;
}
