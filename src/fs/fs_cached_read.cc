#include "fs/fs_cached_read.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace kesh {

namespace {

// The bytes read, or -1 when the read cannot finish without waiting, or fails (the pool's
// read then reports the failure as before).
ssize_t ReadNow(uv_file fd, uv_buf_t buf, int64_t position) {
  struct iovec iov = {buf.base, buf.len};
  ssize_t n;
  do {
    n = preadv2(fd, &iov, 1, static_cast<off_t>(position), RWF_NOWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Whether a read that gave fewer bytes than asked is what a blocking read gives too: at the
// end of a file, or on anything but a file (a pipe or terminal hands over what it has). A file
// whose data was only partly in the cache is not.
bool ShortReadIsWhole(uv_file fd, int64_t position, ssize_t n) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  off_t end = position >= 0 ? static_cast<off_t>(position + n) : lseek(fd, 0, SEEK_CUR);
  return end < 0 || end >= st.st_size;
}

// Leaves `req` as a finished read of `n` bytes for the completion and uv_fs_req_cleanup.
void Finish(uv_loop_t* loop, uv_fs_t* req, ssize_t n) {
  req->type = UV_FS;
  req->fs_type = UV_FS_READ;
  req->loop = loop;
  req->cb = nullptr;
  req->result = n;
  req->ptr = nullptr;
  req->path = nullptr;
  req->new_path = nullptr;
  req->bufs = req->bufsml;
  req->nbufs = 0;
}

}  // namespace

FSLanes::Attempt CachedRead(uv_file fd, uv_buf_t buf, int64_t position) {
  return [=](uv_loop_t* loop, uv_fs_t* req, FSLanes::Work* work) {
    ssize_t n = ReadNow(fd, buf, position);
    if (n < 0) return false;
    if (n > 0 && static_cast<size_t>(n) < buf.len && !ShortReadIsWhole(fd, position, n)) {
      // The pool reads the rest, and the request counts both parts, as one read would.
      *work = [=](uv_loop_t* loop, uv_fs_t* req) {
        uv_buf_t rest = uv_buf_init(buf.base + n, buf.len - static_cast<unsigned>(n));
        uv_fs_read(loop, req, fd, &rest, 1, position < 0 ? -1 : position + n, nullptr);
        req->result = req->result < 0 ? n : req->result + n;
      };
      return false;
    }
    Finish(loop, req, n);
    return true;
  };
}

}  // namespace kesh
