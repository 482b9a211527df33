// The fs binding.
#include <uv.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "binding.h"
#include "errors.h"
#include "util.h"

namespace kesh {

namespace {

// writeString(fd, string, position, encoding): synchronous write of the UTF-8 text; returns
// the number of bytes written.
bool WriteString(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = 0;
  if (!JS::ToInt32(cx, args.get(0), &fd)) return false;
  Utf8Value text(cx, args.get(1));
  if (!text.ok()) return false;
  int64_t position = -1;
  if (args.get(2).isNumber()) position = static_cast<int64_t>(args[2].toNumber());
  size_t done = 0;
  while (done < text.length()) {
    uv_buf_t buf = uv_buf_init(const_cast<char*>(text.get()) + done,
                               static_cast<unsigned>(text.length() - done));
    uv_fs_t req;
    int n = uv_fs_write(nullptr, &req, fd, &buf, 1, position < 0 ? -1 : position + done, nullptr);
    uv_fs_req_cleanup(&req);
    if (n == UV_EAGAIN) continue;
    if (n < 0) return ThrowUVException(cx, n, "write");
    done += n;
  }
  args.rval().setNumber(static_cast<double>(done));
  return true;
}

// internalModuleReadFile(path): the file's text (UTF-8, a leading byte order mark kept), or
// undefined when it cannot be read. The module loader's fast path: no buffers, no stat.
bool InternalModuleReadFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value path(cx, args.get(0));
  if (!path.ok()) return false;
  args.rval().setUndefined();
  uv_fs_t req;
  int fd = uv_fs_open(nullptr, &req, *path, O_RDONLY, 0, nullptr);
  uv_fs_req_cleanup(&req);
  if (fd < 0) return true;
  std::string text;
  char chunk[65536];
  for (;;) {
    uv_buf_t buf = uv_buf_init(chunk, sizeof chunk);
    int n = uv_fs_read(nullptr, &req, fd, &buf, 1, -1, nullptr);
    uv_fs_req_cleanup(&req);
    if (n <= 0) {
      if (n < 0) text.clear();
      break;
    }
    text.append(chunk, n);
  }
  uv_fs_close(nullptr, &req, fd, nullptr);
  uv_fs_req_cleanup(&req);
  JSString* s = NewStringFromUtf8(cx, text);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// internalModuleStat(path): 0 for a file, 1 for a directory, a negative error otherwise.
bool InternalModuleStat(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value path(cx, args.get(0));
  if (!path.ok()) return false;
  uv_fs_t req;
  int rc = uv_fs_stat(nullptr, &req, *path, nullptr);
  if (rc == 0) rc = S_ISDIR(req.statbuf.st_mode) ? 1 : 0;
  uv_fs_req_cleanup(&req);
  args.rval().setInt32(rc);
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "writeString", WriteString, 4) &&
         SetMethod(cx, target, "internalModuleReadFile", InternalModuleReadFile, 1) &&
         SetMethod(cx, target, "internalModuleStat", InternalModuleStat, 1);
}

BuiltinBinding binding("fs", Initialize);

}  // namespace

}  // namespace kesh
