/* The C side of the datagram benchmarks: plain blocking UDP sockets on 127.0.0.1. Data
 * datagrams start with 'D', the end marker is the single byte 'E'.
 *
 *   udp_peer sink                 bind a free port, print it; receive until an end marker;
 *                                 print datagrams per second from the first to the last
 *                                 data datagram, and how many arrived
 *   udp_peer send PORT COUNT SIZE send COUNT datagrams of SIZE bytes as fast as possible and
 *                                 print datagrams per second; then send end markers until
 *                                 the sink has gone (at most for five seconds)
 *   udp_peer echo                 bind a free port, print it; send every data datagram back
 *                                 until an end marker
 *   udp_peer ping PORT COUNT      COUNT round trips of a 32-byte datagram, one at a time (sent
 *                                 again when no answer came in a second); print round trips
 *                                 per second, then send an end marker
 */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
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

/* A socket bound to a free loopback port, which is printed. */
static int bind_any(void) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) die("socket");
  struct sockaddr_in a = loopback(0);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) < 0) die("bind");
  socklen_t len = sizeof a;
  getsockname(fd, (struct sockaddr*)&a, &len);
  printf("%d\n", ntohs(a.sin_port));
  fflush(stdout);
  return fd;
}

/* A socket whose sends go to PORT; sends fail once nobody listens there any more. */
static int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) die("socket");
  struct sockaddr_in a = loopback(port);
  if (connect(fd, (struct sockaddr*)&a, sizeof a) < 0) die("connect");
  return fd;
}

static int sink(void) {
  int fd = bind_any();
  static char buf[1 << 16];
  long count = 0;
  double first = 0, last = 0;
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) die("recv");
    if (n == 1 && buf[0] == 'E') break;
    last = now_s();
    if (count++ == 0) first = last;
  }
  printf("%.0f datagrams/s (received %ld)\n", count > 1 ? (count - 1) / (last - first) : 0.0,
         count);
  return 0;
}

static int send_count(int port, long count, size_t size) {
  int fd = connect_to(port);
  char* buf = calloc(1, size);
  if (!buf) die("calloc");
  buf[0] = 'D';
  double start = now_s();
  for (long i = 0; i < count; i++) {
    if (send(fd, buf, size, 0) < 0 && errno != ECONNREFUSED) die("send");
  }
  double secs = now_s() - start;
  printf("%.0f datagrams/s sent\n", count / secs);
  fflush(stdout);
  /* The end marker may be dropped while the sink catches up. */
  for (int i = 0; i < 500; i++) {
    if (send(fd, "E", 1, 0) < 0) break;
    usleep(10000);
  }
  return 0;
}

static int echo(void) {
  int fd = bind_any();
  static char buf[1 << 16];
  for (;;) {
    struct sockaddr_in from;
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, (struct sockaddr*)&from, &len);
    if (n < 0) die("recvfrom");
    if (n == 1 && buf[0] == 'E') return 0;
    if (sendto(fd, buf, (size_t)n, 0, (struct sockaddr*)&from, len) < 0) die("sendto");
  }
}

static int ping(int port, long count) {
  int fd = connect_to(port);
  struct timeval second = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
  char buf[32] = {'D'};
  char reply[64];
  double start = now_s();
  for (long i = 0; i < count;) {
    if (send(fd, buf, sizeof buf, 0) < 0) die("send");
    ssize_t n = recv(fd, reply, sizeof reply, 0);
    if (n < 0 && errno != EAGAIN) die("recv");
    if (n == sizeof buf) i++;
  }
  printf("%.0f round trips/s\n", count / (now_s() - start));
  send(fd, "E", 1, 0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "sink") == 0) return sink();
  if (argc == 5 && strcmp(argv[1], "send") == 0)
    return send_count(atoi(argv[2]), atol(argv[3]), (size_t)atol(argv[4]));
  if (argc == 2 && strcmp(argv[1], "echo") == 0) return echo();
  if (argc == 4 && strcmp(argv[1], "ping") == 0) return ping(atoi(argv[2]), atol(argv[3]));
  fprintf(stderr, "usage: udp_peer sink | send PORT COUNT SIZE | echo | ping PORT COUNT\n");
  return 2;
}
