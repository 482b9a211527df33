// A file copy on libuv's thread pool in the read stream's 64 KB pieces: one write at a time,
// the next read under way while it runs. What the runtime's stream copy would reach if its
// script cost nothing.
#include <fcntl.h>
#include <uv.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kChunk = 65536;

uv_loop_t* loop;
uv_file src, dst;
char buffers[2][kChunk];
int next_buffer;
uv_fs_t read_req, write_req;
bool writing, at_end;
char* ready = nullptr;  // a filled buffer waiting for the write in progress
unsigned ready_length;

void StartWrite();

void Check(ssize_t result, const char* what) {
  if (result >= 0) return;
  fprintf(stderr, "%s: %s\n", what, uv_strerror(static_cast<int>(result)));
  exit(1);
}

void OnRead(uv_fs_t* req) {
  ssize_t n = req->result;
  uv_fs_req_cleanup(req);
  Check(n, "read");
  if (n == 0) {
    at_end = true;
    return;
  }
  ready = buffers[next_buffer];
  ready_length = static_cast<unsigned>(n);
  next_buffer ^= 1;
  if (!writing) StartWrite();
}

void StartRead() {
  uv_buf_t buf = uv_buf_init(buffers[next_buffer], kChunk);
  uv_fs_read(loop, &read_req, src, &buf, 1, -1, OnRead);
}

void OnWrite(uv_fs_t* req) {
  Check(req->result, "write");
  uv_fs_req_cleanup(req);
  writing = false;
  if (ready) StartWrite();
}

void StartWrite() {
  uv_buf_t buf = uv_buf_init(ready, ready_length);
  ready = nullptr;
  writing = true;
  if (!at_end) StartRead();
  uv_fs_write(loop, &write_req, dst, &buf, 1, -1, OnWrite);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: uv_copy FROM TO\n");
    return 2;
  }
  loop = uv_default_loop();
  src = open(argv[1], O_RDONLY);
  dst = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (src < 0 || dst < 0) {
    perror("open");
    return 1;
  }
  StartRead();
  return uv_run(loop, UV_RUN_DEFAULT);
}
