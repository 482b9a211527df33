// The fs binding: one function per libuv file-system call, synchronous when the caller passes
// no request object, asynchronous through an FSReqWrap when it does.
#include "fs/fs.h"

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/experimental/TypedData.h>
#include <mozilla/FloatingPoint.h>
#include <uv.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/args.h"
#include "core/binding.h"
#include "buffer/buffer.h"
#include "core/errors.h"
#include "fs/fs_cached_read.h"
#include "fs/fs_lanes.h"
#include "fs/fs_req_wrap.h"
#include "fs/stat_watcher.h"
#include "buffer/string_bytes.h"
#include "core/util.h"

namespace kesh {

namespace {

// ---- argument checks ----

const Arg kPathArg = {ArgType::kString, "path must be a string", "path required"};
const Arg kFdArg = {ArgType::kInt32, "Bad argument"};

// An offset or length into a buffer: its integer value (NaN and undefined are 0); a value
// below 0 or past 2^53 is larger than any buffer. Nothing is cut to 32 bits, so 2^32 + 1 is
// not taken for 1.
bool ByteIndex(JSContext* cx, JS::HandleValue v, uint64_t* out) {
  double d;
  if (!JS::ToNumber(cx, v, &d)) return false;
  if (std::isnan(d)) d = 0;
  *out = d < 0 || d > 9007199254740992.0 ? UINT64_MAX : static_cast<uint64_t>(d);
  return true;
}

// A read or write position: the integer value of a number, -1 (the current position) otherwise.
int64_t Position(JS::HandleValue v) {
  if (!v.isNumber()) return -1;
  double d = v.toNumber();
  if (!std::isfinite(d)) return -1;
  if (d >= 9223372036854775807.0 || d < -9223372036854775807.0) return -1;
  return static_cast<int64_t>(d);
}

// ---- results ----

bool IsDestinationError(int err) { return err == UV_EEXIST || err == UV_ENOTEMPTY || err == UV_EPERM; }

// Reads the names of a finished scandir into `names`; returns 0 or the error of the entry
// that could not be read (the names before it stay).
int ReadDirEntries(JSContext* cx, uv_fs_t* req, JS::MutableHandleObject names, bool* ok) {
  *ok = false;
  names.set(JS::NewArrayObject(cx, 0));
  if (!names) return 0;
  uint32_t count = 0;
  uv_dirent_t ent;
  int err;
  while ((err = uv_fs_scandir_next(req, &ent)) == 0) {
    JSString* name = NewStringFromUtf8(cx, ent.name, strlen(ent.name));
    if (!name) return 0;
    JS::RootedValue v(cx, JS::StringValue(name));
    if (!JS_SetElement(cx, names, count++, v)) return 0;
  }
  *ok = true;
  return err == UV_EOF ? 0 : err;
}

bool ReadLinkValue(JSContext* cx, uv_fs_t* req, JS::MutableHandleValue out) {
  const char* link = static_cast<const char*>(req->ptr);
  JSString* s = NewStringFromUtf8(cx, link, strlen(link));
  if (!s) return false;
  out.setString(s);
  return true;
}

// What a successful request delivers after its null error: the result value, or undefined
// for requests that deliver only the error slot. `entry_error` receives a scandir entry failure.
bool SuccessValue(Environment* env, uv_fs_t* req, JS::MutableHandleValue out, int* entry_error) {
  JSContext* cx = env->cx();
  *entry_error = 0;
  out.setUndefined();
  switch (req->fs_type) {
    case UV_FS_OPEN:
    case UV_FS_READ:
    case UV_FS_WRITE:
    case UV_FS_ACCESS:
      out.setNumber(static_cast<double>(req->result));
      return true;
    case UV_FS_STAT:
    case UV_FS_LSTAT:
    case UV_FS_FSTAT: {
      JSObject* stats = BuildStatsObject(env, &req->statbuf);
      if (!stats) return false;
      out.setObject(*stats);
      return true;
    }
    case UV_FS_READLINK:
      return ReadLinkValue(cx, req, out);
    case UV_FS_SCANDIR: {
      JS::RootedObject names(cx);
      bool ok;
      *entry_error = ReadDirEntries(cx, req, &names, &ok);
      if (!ok) return false;
      out.setObject(*names);
      return true;
    }
    default:
      return true;
  }
}

const char* ErrorPath(int err, const char* path, const char* dest) {
  return dest && IsDestinationError(err) ? dest : path;
}

// A read into owned data: the bytes go to the buffer the request object holds, as far as it
// still reaches.
void CopyBack(Environment* env, FSReqWrap* wrap, size_t count) {
  JSContext* cx = env->cx();
  JS::RootedObject req_object(cx, wrap->object());
  JS::RootedValue buffer(cx);
  if (!JS_GetPropertyById(cx, req_object, env->buffer_string(), &buffer)) {
    JS_ClearPendingException(cx);
    return;
  }
  if (!Buffer::HasInstance(buffer)) return;
  size_t length = Buffer::Length(buffer);
  size_t offset = wrap->copy_back_offset();
  if (offset >= length) return;
  memcpy(Buffer::Data(buffer) + offset, wrap->owned_data(), std::min(count, length - offset));
}

// Completion of every asynchronous request, on the loop thread.
void After(uv_fs_t* req) {
  FSReqWrap* wrap = FSReqWrap::From(req);
  Environment* env = wrap->env();
  JSContext* cx = env->cx();
  JSAutoRealm realm(cx, env->global());
  if (wrap->copy_back() && req->result > 0) CopyBack(env, wrap, static_cast<size_t>(req->result));
  wrap->ReleaseOwnedData();

  JS::RootedValueArray<2> argv(cx);
  unsigned argc = 1;
  bool ok = true;
  if (req->result < 0) {
    int err = static_cast<int>(req->result);
    JSObject* e = UVException(cx, err, nullptr, wrap->syscall(), ErrorPath(err, req->path, wrap->dest()));
    ok = e != nullptr;
    if (ok) argv[0].setObject(*e);
  } else if (req->fs_type == UV_FS_UTIME || req->fs_type == UV_FS_FUTIME) {
    argc = 0;
  } else {
    int entry_error = 0;
    ok = SuccessValue(env, req, argv[1], &entry_error);
    if (ok && !argv[1].isUndefined()) argc = 2;
    if (ok && entry_error) {
      JSObject* e = UVException(cx, entry_error, nullptr, "scandir", req->path);
      ok = e != nullptr;
      if (ok) argv[0].setObject(*e);
    } else {
      argv[0].setNull();
    }
  }

  if (ok) {
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->oncomplete_string(), JS::HandleValueArray::subarray(argv, 0, argc),
                       &rval);
  } else {
    TriggerUncaughtException(cx);
  }
  uv_fs_req_cleanup(req);
  delete wrap;
}

// ---- dispatch ----

// One call of an operation: synchronous on a request of its own, or handed to the thread
// pool through the FSReqWrap of the request object the caller passed.
class FSCall {
 public:
  FSCall(JSContext* cx, const JS::CallArgs& args, unsigned req_index, const char* syscall,
         const char* path = nullptr)
      : cx_(cx), args_(args), syscall_(syscall), path_(path), req_object_(cx) {
    if (args.get(req_index).isObject()) req_object_ = &args[req_index].toObject();
  }
  ~FSCall() {
    if (ran_sync_) uv_fs_req_cleanup(&sync_req_);
  }
  FSCall(const FSCall&) = delete;
  FSCall& operator=(const FSCall&) = delete;

  bool async() const { return req_object_ != nullptr; }
  // rename, link and symlink: the path their EEXIST, ENOTEMPTY and EPERM errors name.
  void set_dest(const char* dest) { dest_ = dest; }
  // Bytes that must live until the operation ends.
  void set_owned_data(std::unique_ptr<char[]> data) { owned_ = std::move(data); }
  char* owned_data() const { return owned_.get(); }
  // The read goes into owned data and is copied to the retained buffer at `offset`.
  void set_copy_back(size_t offset) {
    copy_back_ = true;
    copy_back_offset_ = offset;
  }
  // An object the operation uses (a buffer), kept alive by the request object.
  bool Retain(JS::HandleObject obj) {
    if (!async()) return true;
    JS::RootedValue v(cx_, JS::ObjectValue(*obj));
    return JS_SetPropertyById(cx_, req_object_, Environment::GetCurrent(cx_)->buffer_string(), v);
  }

  // Calls fn(loop, req, a..., callback) and sets the return value.
  template <typename Fn, typename... A>
  bool Run(Fn fn, A... a) {
    Environment* env = Environment::GetCurrent(cx_);
    if (!async()) {
      // The call returns the result cut to an int: a count of 2 GiB or more reads as an error.
      fn(env->event_loop(), &sync_req_, a..., nullptr);
      ran_sync_ = true;
      if (sync_req_.result < 0) {
        int err = static_cast<int>(sync_req_.result);
        return ThrowUVException(cx_, err, syscall_, "", ErrorPath(err, path_, dest_));
      }
      return SyncResult(env);
    }
    FSReqWrap* wrap = NewWrap(env);
    int err = fn(env->event_loop(), wrap->req(), a..., After);
    wrap->Dispatched();
    args_.rval().setObject(*req_object_);
    if (err < 0) {
      // Refused before it started: complete at once, without a path.
      wrap->req()->result = err;
      wrap->req()->path = nullptr;
      After(wrap->req());
    }
    return true;
  }

  // An operation on descriptor fd other than a read or write: asynchronously it queues behind
  // the requests under way in the descriptor's lane, so that it cannot overtake them.
  template <typename Fn, typename... A>
  bool RunOnFd(Fn fn, uv_file fd, A... a) {
    if (!async() || !Environment::GetCurrent(cx_)->part<FSLanes>()->Busy(fd)) return Run(fn, fd, a...);
    return RunInLane(fd, [=](uv_loop_t* loop, uv_fs_t* req) { fn(loop, req, fd, a..., nullptr); });
  }

  // A read or write of one buffer: asynchronously through the descriptor's lane, tried
  // first with `attempt` if one is given (a negative number is no descriptor: the plain call
  // reports it).
  template <typename Fn>
  bool RunIO(Fn fn, uv_file fd, uv_buf_t buf, int64_t position,
             FSLanes::Attempt attempt = nullptr) {
    if (!async() || fd < 0) return Run(fn, fd, &buf, 1u, position);
    return RunInLane(fd, [=](uv_loop_t* loop, uv_fs_t* req) {
      fn(loop, req, fd, &buf, 1u, position, nullptr);
    }, std::move(attempt));
  }

 private:
  FSReqWrap* NewWrap(Environment* env) {
    FSReqWrap* wrap = FSReqWrap::New(env, req_object_, syscall_, dest_, std::move(owned_));
    if (copy_back_) wrap->set_copy_back(copy_back_offset_);
    return wrap;
  }

  // `work` (loop, req) runs the libuv call synchronously on the lane's thread.
  bool RunInLane(uv_file fd, FSLanes::Work work, FSLanes::Attempt attempt = nullptr) {
    Environment* env = Environment::GetCurrent(cx_);
    FSReqWrap* wrap = NewWrap(env);
    wrap->Dispatched();
    env->part<FSLanes>()->Submit(fd, wrap->req(), std::move(work), After, std::move(attempt));
    args_.rval().setObject(*req_object_);
    return true;
  }

  bool SyncResult(Environment* env) {
    JS::MutableHandleValue rval = args_.rval();
    int entry_error = 0;
    if (!SuccessValue(env, &sync_req_, rval, &entry_error)) return false;
    if (entry_error) return ThrowUVException(cx_, entry_error, "readdir", "", path_);
    if (sync_req_.fs_type == UV_FS_ACCESS) rval.setUndefined();
    return true;
  }

  JSContext* cx_;
  const JS::CallArgs& args_;
  const char* syscall_;
  const char* path_;
  const char* dest_ = nullptr;
  std::unique_ptr<char[]> owned_;
  bool copy_back_ = false;
  size_t copy_back_offset_ = 0;
  JS::RootedObject req_object_;
  uv_fs_t sync_req_;
  bool ran_sync_ = false;
};

// ---- operations ----

// Each call runs synchronously and returns its result, or, with a request object as its last
// argument, runs on the thread pool and calls req.oncomplete(err, result).

// The operations on one path: rmdir(path[, req]), stat(path[, req]) -> Stats, lstat,
// readlink(path[, req]) -> the link's target, unlink(path[, req]).
template <int (*Fn)(uv_loop_t*, uv_fs_t*, const char*, uv_fs_cb), const char* Name>
bool PathOperation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kPathArg})) return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 1, Name, *path).Run(Fn, *path);
}

// The operations on one descriptor: close(fd[, req]), fsync, fdatasync, fstat(fd[, req]) -> Stats.
template <int (*Fn)(uv_loop_t*, uv_fs_t*, uv_file, uv_fs_cb), const char* Name>
bool FdOperation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kFdArg})) return false;
  return FSCall(cx, args, 1, Name).RunOnFd(Fn, Int32(args[0]));
}

constexpr char kClose[] = "close";
constexpr char kFsync[] = "fsync";
constexpr char kFdatasync[] = "fdatasync";
constexpr char kFstat[] = "fstat";
constexpr char kRmdir[] = "rmdir";
constexpr char kStat[] = "stat";
constexpr char kLstat[] = "lstat";
constexpr char kReadlink[] = "readlink";
constexpr char kUnlink[] = "unlink";

// access(path, mode[, req])
bool Access(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kString, "path must be a string", "Bad argument"},
                            {ArgType::kInt32, "mode must be an integer", "Bad argument"}}))
    return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 2, "access", *path).Run(uv_fs_access, *path, Int32(args[1]));
}

// open(path, flags, mode[, req]) -> descriptor
bool Open(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kPathArg,
                            {ArgType::kInt32, "flags must be an int", "flags required"},
                            {ArgType::kInt32, "mode must be an int", "mode required"}}))
    return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 3, "open", *path)
      .Run(uv_fs_open, *path, Int32(args[1]), Int32(args[2]));
}

// read(fd, buffer, offset, length, position[, req]) -> bytes read; position -1 or null reads
// at the current position
bool Read(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kFdArg, {ArgType::kAny, nullptr, "Bad argument"}})) return false;
  int32_t fd = Int32(args[0]);
  if (!Buffer::HasInstance(args[1])) return ThrowError(cx, "Second argument needs to be a buffer");
  JS::RootedObject buffer(cx, &args[1].toObject());
  uint64_t buffer_length = Buffer::Length(buffer);
  uint64_t offset = 0, length = 0;
  if (!ByteIndex(cx, args.get(2), &offset)) return false;
  if (offset >= buffer_length) return ThrowError(cx, "Offset is out of bounds");
  if (!ByteIndex(cx, args.get(3), &length)) return false;
  if (length > buffer_length - offset) return ThrowRangeError(cx, "Length extends beyond buffer");
  int64_t position = Position(args.get(4));

  FSCall call(cx, args, 5, "read");
  if (!call.Retain(buffer)) return false;
  char* data = Buffer::Data(buffer) + offset;
  if (call.async() && Buffer::HasMovableBytes(buffer)) {
    size_t bytes = length ? static_cast<size_t>(length) : 1;
    call.set_owned_data(std::unique_ptr<char[]>(new char[bytes]));
    call.set_copy_back(offset);
    data = call.owned_data();
  }
  uv_buf_t buf = uv_buf_init(data, static_cast<unsigned>(length));
  return call.RunIO(uv_fs_read, fd, buf, position, CachedRead(fd, buf, position));
}

// writeBuffer(fd, buffer, offset, length, position[, req]) -> bytes written
bool WriteBuffer(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!IsInt32(args.get(0)) || !Buffer::HasInstance(args.get(1)))
    return ThrowTypeError(cx, "Bad argument");
  int32_t fd = Int32(args[0]);
  JS::RootedObject buffer(cx, &args[1].toObject());
  uint64_t offset = 0, length = 0;
  if (!ByteIndex(cx, args.get(2), &offset) || !ByteIndex(cx, args.get(3), &length)) return false;
  uint64_t buffer_length = Buffer::Length(buffer);
  if (offset > buffer_length) return ThrowRangeError(cx, "offset out of bounds");
  if (length > buffer_length) return ThrowRangeError(cx, "length out of bounds");
  // Both are within the buffer, so their sum cannot wrap.
  if (offset + length > buffer_length) return ThrowRangeError(cx, "off + len > buffer.length");
  int64_t position = Position(args.get(4));

  FSCall call(cx, args, 5, "write");
  if (!call.Retain(buffer)) return false;
  char* data = Buffer::Data(buffer) + offset;
  if (call.async() && Buffer::HasMovableBytes(buffer)) {
    size_t bytes = length ? static_cast<size_t>(length) : 1;
    call.set_owned_data(std::unique_ptr<char[]>(new char[bytes]));
    memcpy(call.owned_data(), data, length);
    data = call.owned_data();
  }
  uv_buf_t buf = uv_buf_init(data, static_cast<unsigned>(length));
  return call.RunIO(uv_fs_write, fd, buf, position);
}

// writeString(fd, string, position, encoding, req): the string encoded into a copy owned by
// the call, or, written at once, straight from a string whose characters are its bytes.
bool WriteString(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!IsInt32(args.get(0))) return ThrowTypeError(cx, "First argument must be file descriptor");
  int32_t fd = Int32(args[0]);
  JS::RootedValue text(cx, args.get(1));
  if (!text.isString()) {
    JSString* s = JS::ToString(cx, text);
    if (!s) return false;
    text.setString(s);
  }
  int64_t position = Position(args.get(2));
  encoding enc = ParseEncoding(cx, args.get(3), UTF8);
  FSCall call(cx, args, 4, "write");
  const char* chars;
  size_t count;
  if (!call.async() && StringBytes::GetOneByteParts(cx, text, enc, &chars, &count)) {
    // Nothing allocates before the write returns, so the characters stay where they are.
    uv_buf_t buf = uv_buf_init(const_cast<char*>(chars), static_cast<unsigned>(count));
    return call.RunIO(uv_fs_write, fd, buf, position);
  }
  size_t capacity = StringBytes::StorageSize(cx, text, enc);
  std::unique_ptr<char[]> data(new (std::nothrow) char[capacity ? capacity : 1]);
  if (!data) return ThrowRangeError(cx, "Not enough memory to encode the string");
  uv_buf_t buf;
  buf.base = data.get();
  // The count written must fit the library's signed result.
  buf.len = std::min(StringBytes::Write(cx, data.get(), capacity, text, enc),
                     static_cast<size_t>(SSIZE_MAX));
  call.set_owned_data(std::move(data));
  return call.RunIO(uv_fs_write, fd, buf, position);
}

// rename(oldPath, newPath[, req])
bool Rename(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kString, "old path must be a string", "old path required"},
                            {ArgType::kString, "new path must be a string", "new path required"}}))
    return false;
  Utf8Value from(cx, args[0]), to(cx, args[1]);
  if (!from.ok() || !to.ok()) return false;
  FSCall call(cx, args, 2, "rename", *from);
  call.set_dest(*to);
  return call.Run(uv_fs_rename, *from, *to);
}

// ftruncate(fd, length[, req])
bool FTruncate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kFdArg, {ArgType::kAny, nullptr, "Bad argument"}})) return false;
  int64_t length = 0;
  if (!args[1].isNullOrUndefined()) {
    double d;
    if (!JS::ToNumber(cx, args[1], &d)) return false;
    if (!(d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      return ThrowTypeError(cx, "Not an integer");
    length = static_cast<int64_t>(d);
  }
  return FSCall(cx, args, 2, "ftruncate").RunOnFd(uv_fs_ftruncate, Int32(args[0]), length);
}

// mkdir(path, mode[, req]) and chmod(path, mode[, req]).
template <int (*Fn)(uv_loop_t*, uv_fs_t*, const char*, int, uv_fs_cb), const char* Name>
bool PathModeOperation(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kString, "Bad argument"},
                            {ArgType::kInt32, "Bad argument"}}))
    return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 2, Name, *path).Run(Fn, *path, Int32(args[1]));
}

constexpr char kMkdir[] = "mkdir";
constexpr char kChmod[] = "chmod";

// fchmod(fd, mode[, req])
bool FChmod(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kFdArg, {ArgType::kInt32, "Bad argument"}})) return false;
  return FSCall(cx, args, 2, "fchmod").RunOnFd(uv_fs_fchmod, Int32(args[0]), Int32(args[1]));
}

// readdir(path[, req]) -> the names of the entries
bool ReadDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kPathArg})) return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 1, "scandir", *path).Run(uv_fs_scandir, *path, 0);
}

const Arg kLinkArgs[] = {{ArgType::kString, "dest path must be a string", "dest path required"},
                         {ArgType::kString, "src path must be a string", "src path required"}};

// link(srcPath, destPath[, req])
bool Link(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kLinkArgs[0], kLinkArgs[1]})) return false;
  Utf8Value existing(cx, args[0]), created(cx, args[1]);
  if (!existing.ok() || !created.ok()) return false;
  FSCall call(cx, args, 2, "link", *existing);
  call.set_dest(*created);
  return call.Run(uv_fs_link, *existing, *created);
}

// symlink(target, path, flags[, req]); flags name a folder or junction target on systems
// that tell them apart
bool Symlink(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kLinkArgs[0], kLinkArgs[1]})) return false;
  Utf8Value target(cx, args[0]), link(cx, args[1]);
  if (!target.ok() || !link.ok()) return false;
  int flags = 0;
  if (args.get(2).isString()) {
    Utf8Value type(cx, args[2]);
    if (!type.ok()) return false;
    if (strcmp(*type, "dir") == 0)
      flags = UV_FS_SYMLINK_DIR;
    else if (strcmp(*type, "junction") == 0)
      flags = UV_FS_SYMLINK_JUNCTION;
    else if (strcmp(*type, "file") != 0)
      return ThrowError(cx, "Unknown symlink type");
  }
  FSCall call(cx, args, 3, "symlink", *target);
  call.set_dest(*link);
  return call.Run(uv_fs_symlink, *target, *link, flags);
}

const Arg kUidArg = {ArgType::kUint32, "uid must be an unsigned int", "uid required"};
const Arg kGidArg = {ArgType::kUint32, "gid must be an unsigned int", "gid required"};

// chown(path, uid, gid[, req])
bool Chown(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kPathArg, kUidArg, kGidArg})) return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 3, "chown", *path)
      .Run(uv_fs_chown, *path, static_cast<uv_uid_t>(Uint32(args[1])),
           static_cast<uv_gid_t>(Uint32(args[2])));
}

// fchown(fd, uid, gid[, req])
bool FChown(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kInt32, "fd must be an int", "fd required"}, kUidArg, kGidArg}))
    return false;
  return FSCall(cx, args, 3, "fchown")
      .RunOnFd(uv_fs_fchown, Int32(args[0]), static_cast<uv_uid_t>(Uint32(args[1])),
           static_cast<uv_gid_t>(Uint32(args[2])));
}

const Arg kAtimeArg = {ArgType::kNumber, "atime must be a number", "atime required"};
const Arg kMtimeArg = {ArgType::kNumber, "mtime must be a number", "mtime required"};

// utimes(path, atime, mtime[, req]): times in seconds
bool UTimes(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {kPathArg, kAtimeArg, kMtimeArg})) return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  return FSCall(cx, args, 3, "utime", *path)
      .Run(uv_fs_utime, *path, args[1].toNumber(), args[2].toNumber());
}

// futimes(fd, atime, mtime[, req])
bool FUTimes(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kInt32, "fd must be an int", "fd required"}, kAtimeArg, kMtimeArg}))
    return false;
  return FSCall(cx, args, 3, "futime")
      .RunOnFd(uv_fs_futime, Int32(args[0]), args[1].toNumber(), args[2].toNumber());
}

// FSInitialize(Stats): the constructor of the objects stat calls return
bool FSInitialize(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "Stats must be a function"}})) return false;
  Environment::GetCurrent(cx)->set_fs_stats_constructor_function(&args[0].toObject());
  args.rval().setUndefined();
  return true;
}

// ---- internal fast paths of the module loader ----

// internalModuleReadFile(path): the file's text (UTF-8, a leading byte order mark kept), or
// undefined when it cannot be read. No buffers, no stat.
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

// Directory -> its real path. Directories are taken to stay where they are for the life of
// the process, as the loader's caches of requests and file names already take them to.
const std::string* RealDirectory(const std::string& dir) {
  static auto* known = new std::unordered_map<std::string, std::string>();  // lives until exit
  auto it = known->find(dir);
  if (it != known->end()) return &it->second;
  uv_fs_t req;
  int rc = uv_fs_realpath(nullptr, &req, dir.c_str(), nullptr);
  std::string real = rc == 0 ? static_cast<const char*>(req.ptr) : "";
  uv_fs_req_cleanup(&req);
  if (rc != 0) return nullptr;
  return &known->emplace(dir, std::move(real)).first->second;
}

// internalModuleFindFile(path): the real path of an absolute path that names anything but a
// directory; 1 for a directory, a negative error when it cannot be reached, 0 when its real
// path cannot be made. Answers as internalModuleStat then internalModuleRealpath would, with
// one lstat for a file that is no link, in a directory met before.
bool InternalModuleFindFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value path(cx, args.get(0));
  if (!path.ok()) return false;
  std::string file(path.get(), path.length());
  uv_fs_t req;
  int rc = uv_fs_lstat(nullptr, &req, file.c_str(), nullptr);
  bool link = rc == 0 && S_ISLNK(req.statbuf.st_mode);
  bool dir = rc == 0 && S_ISDIR(req.statbuf.st_mode);
  uv_fs_req_cleanup(&req);
  if (link) {
    rc = uv_fs_stat(nullptr, &req, file.c_str(), nullptr);
    dir = rc == 0 && S_ISDIR(req.statbuf.st_mode);
    uv_fs_req_cleanup(&req);
  }
  if (rc != 0 || dir) {
    args.rval().setInt32(rc != 0 ? rc : 1);
    return true;
  }
  std::string real;
  size_t slash = file.rfind('/');
  if (!link && file[0] == '/' && slash != std::string::npos) {
    const std::string* real_dir = RealDirectory(slash == 0 ? "/" : file.substr(0, slash));
    if (real_dir) real = (*real_dir == "/" ? "" : *real_dir) + file.substr(slash);
  } else {
    rc = uv_fs_realpath(nullptr, &req, file.c_str(), nullptr);
    if (rc == 0) real = static_cast<const char*>(req.ptr);
    uv_fs_req_cleanup(&req);
  }
  if (real.empty()) {
    args.rval().setInt32(0);
    return true;
  }
  JSString* s = NewStringFromUtf8(cx, real);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

const JSFunctionSpec kFunctions[] = {
    JS_FN("FSInitialize", FSInitialize, 1, JSPROP_ENUMERATE),
    JS_FN("access", Access, 3, JSPROP_ENUMERATE),
    JS_FN("close", (FdOperation<uv_fs_close, kClose>), 2, JSPROP_ENUMERATE),
    JS_FN("open", Open, 4, JSPROP_ENUMERATE),
    JS_FN("read", Read, 6, JSPROP_ENUMERATE),
    JS_FN("writeBuffer", WriteBuffer, 6, JSPROP_ENUMERATE),
    JS_FN("writeString", WriteString, 5, JSPROP_ENUMERATE),
    JS_FN("fdatasync", (FdOperation<uv_fs_fdatasync, kFdatasync>), 2, JSPROP_ENUMERATE),
    JS_FN("fsync", (FdOperation<uv_fs_fsync, kFsync>), 2, JSPROP_ENUMERATE),
    JS_FN("rename", Rename, 3, JSPROP_ENUMERATE),
    JS_FN("ftruncate", FTruncate, 3, JSPROP_ENUMERATE),
    JS_FN("rmdir", (PathOperation<uv_fs_rmdir, kRmdir>), 2, JSPROP_ENUMERATE),
    JS_FN("mkdir", (PathModeOperation<uv_fs_mkdir, kMkdir>), 3, JSPROP_ENUMERATE),
    JS_FN("readdir", ReadDir, 2, JSPROP_ENUMERATE),
    JS_FN("stat", (PathOperation<uv_fs_stat, kStat>), 2, JSPROP_ENUMERATE),
    JS_FN("lstat", (PathOperation<uv_fs_lstat, kLstat>), 2, JSPROP_ENUMERATE),
    JS_FN("fstat", (FdOperation<uv_fs_fstat, kFstat>), 2, JSPROP_ENUMERATE),
    JS_FN("link", Link, 3, JSPROP_ENUMERATE),
    JS_FN("symlink", Symlink, 4, JSPROP_ENUMERATE),
    JS_FN("readlink", (PathOperation<uv_fs_readlink, kReadlink>), 2, JSPROP_ENUMERATE),
    JS_FN("unlink", (PathOperation<uv_fs_unlink, kUnlink>), 2, JSPROP_ENUMERATE),
    JS_FN("chmod", (PathModeOperation<uv_fs_chmod, kChmod>), 3, JSPROP_ENUMERATE),
    JS_FN("fchmod", FChmod, 3, JSPROP_ENUMERATE),
    JS_FN("chown", Chown, 4, JSPROP_ENUMERATE),
    JS_FN("fchown", FChown, 4, JSPROP_ENUMERATE),
    JS_FN("utimes", UTimes, 4, JSPROP_ENUMERATE),
    JS_FN("futimes", FUTimes, 4, JSPROP_ENUMERATE),
    JS_FN("internalModuleReadFile", InternalModuleReadFile, 1, JSPROP_ENUMERATE),
    JS_FN("internalModuleStat", InternalModuleStat, 1, JSPROP_ENUMERATE),
    JS_FN("internalModuleFindFile", InternalModuleFindFile, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return JS_DefineFunctions(cx, target, kFunctions) && FSReqWrap::Initialize(cx, target) &&
         StatWatcher::Initialize(cx, target);
}

BuiltinBinding binding("fs", Initialize);

}  // namespace

// Times in milliseconds; the sub-millisecond part is dropped.
static double Milliseconds(const uv_timespec_t& t) {
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec / 1000000);
}

// The arguments of fs.Stats in lib/fs.js, in its order.
enum StatsArg {
  kStatsDev, kStatsMode, kStatsNlink, kStatsUid, kStatsGid, kStatsRdev, kStatsBlksize,
  kStatsIno, kStatsSize, kStatsBlocks, kStatsAtime, kStatsMtime, kStatsCtime, kStatsBirthtime,
  kStatsArgCount
};

JSObject* BuildStatsObject(Environment* env, const uv_stat_t* s) {
  JSContext* cx = env->cx();
  CHECK(env->fs_stats_constructor_function() != nullptr);
  // Every field as a number: device numbers and ids of user namespaces reach 2^31 and beyond.
  JS::RootedValueArray<kStatsArgCount> argv(cx);
  argv[kStatsDev].setNumber(static_cast<double>(s->st_dev));
  argv[kStatsMode].setNumber(static_cast<double>(s->st_mode));
  argv[kStatsNlink].setNumber(static_cast<double>(s->st_nlink));
  argv[kStatsUid].setNumber(static_cast<double>(s->st_uid));
  argv[kStatsGid].setNumber(static_cast<double>(s->st_gid));
  argv[kStatsRdev].setNumber(static_cast<double>(s->st_rdev));
  argv[kStatsBlksize].setNumber(static_cast<double>(s->st_blksize));
  argv[kStatsIno].setNumber(static_cast<double>(s->st_ino));
  argv[kStatsSize].setNumber(static_cast<double>(s->st_size));
  argv[kStatsBlocks].setNumber(static_cast<double>(s->st_blocks));
  argv[kStatsAtime].setNumber(Milliseconds(s->st_atim));
  argv[kStatsMtime].setNumber(Milliseconds(s->st_mtim));
  argv[kStatsCtime].setNumber(Milliseconds(s->st_ctim));
  argv[kStatsBirthtime].setNumber(Milliseconds(s->st_birthtim));
  JS::RootedValue ctor(cx, JS::ObjectValue(*env->fs_stats_constructor_function()));
  JS::RootedObject stats(cx);
  if (!JS::Construct(cx, ctor, argv, &stats)) return nullptr;
  return stats;
}

}  // namespace kesh
