/*
 * Runs a child process synchronously: the options are parsed into libuv structures, the child is
 * spawned on a private loop, and the calling thread blocks in that loop until the child and its
 * pipes are done. Callbacks on the loop collect output in chunks and record the exit, the first
 * process error and the first pipe error in the runner. A timeout or too much output records its
 * error and then kills the child. Handles must be closed and the loop drained before the runner is
 * destroyed; the result object is built from the recorded state after that. Script exceptions
 * travel as a false return, while system errors and broken option rules end up in the result's
 * `error`.
 */
#include "os/spawn_sync.h"

#include <js/Array.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/binding.h"
#include "buffer/buffer.h"
#include "core/env.h"
#include "core/errors.h"
#include "os/signal_names.h"
#include "core/util.h"

namespace kesh {

SyncProcessStdioPipe::SyncProcessStdioPipe(SyncProcessRunner* runner, bool readable,
                                           bool writable, std::vector<char> input)
    : runner_(runner), readable_(readable), writable_(writable), input_(std::move(input)) {
  // A pipe with no direction is a caller's mistake; ParseStdioOption refuses such an option before
  // it gets here.
  CHECK(readable || writable);
}

SyncProcessStdioPipe::~SyncProcessStdioPipe() {
  // libuv keeps pointers into this object until the close callback has run, so it may be destroyed
  // only before initialisation or after that callback.
  CHECK(lifecycle_ == kUninitialized || lifecycle_ == kClosed);
}

int SyncProcessStdioPipe::Initialize(uv_loop_t* loop) {
  CHECK(lifecycle_ == kUninitialized);
  int r = uv_pipe_init(loop, &uv_pipe_, 0);
  // The state stays kUninitialized on failure, so the pipe can be destroyed without a close.
  if (r < 0) return r;
  uv_pipe_.data = this;
  lifecycle_ = kInitialized;
  return 0;
}

int SyncProcessStdioPipe::Start() {
  CHECK(lifecycle_ == kInitialized);
  lifecycle_ = kStarted;
  if (readable_) {
    if (!input_.empty()) {
      // uv_write copies the descriptor `buf` but not the bytes, so `input_` must stay unchanged
      // until the write completes.
      uv_buf_t buf = uv_buf_init(input_.data(), static_cast<unsigned int>(input_.size()));
      int r = uv_write(&write_req_, uv_stream(), &buf, 1, WriteCallback);
      if (r < 0) return r;
    }
    // The child sees the end of its input once the input is written.
    int r = uv_shutdown(&shutdown_req_, uv_stream(), ShutdownCallback);
    if (r < 0) return r;
  }
  if (writable_) {
    int r = uv_read_start(uv_stream(), AllocCallback, ReadCallback);
    if (r < 0) return r;
  }
  return 0;
}

void SyncProcessStdioPipe::Close() {
  CHECK(IsOpen());
  uv_close(reinterpret_cast<uv_handle_t*>(&uv_pipe_), CloseCallback);
  lifecycle_ = kClosing;
}

uv_stdio_flags SyncProcessStdioPipe::uv_flags() const {
  unsigned flags = UV_CREATE_PIPE;
  // libuv takes these flags from the child's side: a readable pipe is one the parent writes to.
  if (readable_) flags |= UV_READABLE_PIPE;
  if (writable_) flags |= UV_WRITABLE_PIPE;
  return static_cast<uv_stdio_flags>(flags);
}

// Adds up the chunk sizes first, so that one allocation holds everything, and then copies the
// chunks in order. With 70000 bytes collected, a full chunk of 65536 is followed by one of 4464.
// No output gives an empty Buffer.
JSObject* SyncProcessStdioPipe::GetOutputAsBuffer(Environment* env) const {
  size_t length = 0;
  for (const auto& chunk : output_) length += chunk->used();
  JSObject* buffer = Buffer::New(env, length);
  if (!buffer) return nullptr;
  // `out` is a raw pointer into an unrooted object, so nothing that can trigger garbage collection
  // may be added between here and the return.
  char* out = Buffer::Data(buffer);
  for (const auto& chunk : output_) {
    memcpy(out, chunk->data(), chunk->used());
    out += chunk->used();
  }
  return buffer;
}

void SyncProcessStdioPipe::OnAlloc(uv_buf_t* buf) {
  // A chunk is reused until it is full: after a read of 1000 bytes the next read is offered the
  // remaining 64536. A full chunk must be replaced, since libuv treats an empty buffer as a failed
  // allocation.
  if (output_.empty() || output_.back()->available() == 0)
    output_.push_back(std::make_unique<SyncProcessOutputBuffer>());
  output_.back()->OnAlloc(buf);
}

void SyncProcessStdioPipe::OnRead(ssize_t nread) {
  // End of output is the normal finish; the pipe itself stays open until CloseStdioPipes.
  if (nread == UV_EOF) return;
  if (nread < 0) {
    // A failed read is recorded but does not end the child; the run goes on without this pipe's
    // further output.
    runner_->SetPipeError(static_cast<int>(nread));
    uv_read_stop(uv_stream());
    return;
  }
  // nread 0 (try again) adds nothing; a chunk was allocated all the same.
  output_.back()->OnRead(static_cast<size_t>(nread));
  runner_->IncrementBufferSizeAndCheckOverflow(static_cast<size_t>(nread));
}

void SyncProcessStdioPipe::AllocCallback(uv_handle_t* handle, size_t, uv_buf_t* buf) {
  static_cast<SyncProcessStdioPipe*>(handle->data)->OnAlloc(buf);
}

void SyncProcessStdioPipe::ReadCallback(uv_stream_t* stream, ssize_t nread, const uv_buf_t*) {
  static_cast<SyncProcessStdioPipe*>(stream->data)->OnRead(nread);
}

void SyncProcessStdioPipe::WriteCallback(uv_write_t* req, int status) {
  auto* self = static_cast<SyncProcessStdioPipe*>(req->handle->data);
  // Closing a pipe with a write still pending also lands here, with UV_ECANCELED. After a timeout
  // or an overflow that does not hide the cause, because GetError prefers `error_` to the pipe
  // error.
  if (status < 0) self->runner_->SetPipeError(status);
}

void SyncProcessStdioPipe::ShutdownCallback(uv_shutdown_t* req, int status) {
  auto* self = static_cast<SyncProcessStdioPipe*>(req->handle->data);
  if (status < 0) self->runner_->SetPipeError(status);
}

void SyncProcessStdioPipe::CloseCallback(uv_handle_t* handle) {
  auto* self = static_cast<SyncProcessStdioPipe*>(handle->data);
  CHECK(self->lifecycle_ == kClosing);
  self->lifecycle_ = kClosed;
}

SyncProcessRunner::~SyncProcessRunner() {
  // The libuv handles are members of this object, so the loop must have let go of them first.
  CHECK(lifecycle_ == kHandlesClosed || lifecycle_ == kUninitialized);
}

// spawn(options) -> {status, signal, output, pid, error}: runs a child to its end on a loop
// of its own
bool SyncProcessRunner::Spawn(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The runner lives on the stack for this one call; Run closes its handles before returning.
  SyncProcessRunner runner(Environment::GetCurrent(cx));
  return runner.Run(args.get(0), args.rval());
}

// Cleanup comes before the test of `ok`, so handles opened by a half-finished parse are closed
// too. The result can be built after the loop is gone because the output chunks belong to the
// pipes, not to the loop.
bool SyncProcessRunner::Run(JS::HandleValue options, JS::MutableHandleValue result) {
  CHECK(lifecycle_ == kUninitialized);
  bool ok = TryInitializeAndRunLoop(options);
  CloseHandlesAndDeleteLoop();
  if (!ok) return false;
  JSObject* object = BuildResultObject();
  if (!object) return false;
  result.setObject(*object);
  return true;
}

// Returns false only with a script exception pending. Other failures are stored with SetError and
// return true, so that the caller still gets a result object.
bool SyncProcessRunner::TryInitializeAndRunLoop(JS::HandleValue options) {
  lifecycle_ = kInitialized;
  uv_loop_.reset(new (std::nothrow) uv_loop_t);
  if (!uv_loop_) {
    SetError(UV_ENOMEM);
    return true;
  }
  CHECK(uv_loop_init(uv_loop_.get()) == 0);

  int error = 0;
  // Parsing needs the loop to exist already, because ParseStdioOption initialises pipes on it.
  if (!ParseOptions(options, &error)) return false;
  if (error != 0) {
    SetError(error);
    return true;
  }

  // A timeout of 0 means no time limit. The timer is started before the spawn, but its callback
  // can run only inside uv_run, when there is a child to kill.
  if (timeout_ > 0) {
    int r = uv_timer_init(uv_loop_.get(), &uv_timer_);
    if (r < 0) {
      SetError(r);
      return true;
    }
    uv_timer_.data = this;
    kill_timer_initialized_ = true;
    // The timer must not keep the loop alive once the child and its pipes are done.
    uv_unref(reinterpret_cast<uv_handle_t*>(&uv_timer_));
    r = uv_timer_start(&uv_timer_, KillTimerCallback, timeout_, 0);
    if (r < 0) {
      SetError(r);
      return true;
    }
  }

  uv_process_options_.exit_cb = ExitCallback;
  uv_process_.data = this;
  // Set before the call, so that the handle is closed even when the spawn fails.
  process_initialized_ = true;
  int r = uv_spawn(uv_loop_.get(), &uv_process_, &uv_process_options_);
  if (r < 0) {
    SetError(r);
    return true;
  }

  // The pipes have no connected descriptor until uv_spawn has made one, so reading and writing
  // start only now.
  for (const auto& pipe : stdio_pipes_) {
    if (!pipe) continue;
    r = pipe->Start();
    if (r < 0) {
      SetPipeError(r);
      // The child runs already: end it, so that the loop below reaps it.
      Kill();
      break;
    }
  }

  CHECK(uv_run(uv_loop_.get(), UV_RUN_DEFAULT) == 0);
  // OnExit stores either a status or an error, so one of the two must be present once the loop has
  // ended.
  CHECK(exit_status_ >= 0 || error_ < 0);
  return true;
}

void SyncProcessRunner::CloseHandlesAndDeleteLoop() {
  CHECK(lifecycle_ < kHandlesClosed);
  if (uv_loop_) {
    CloseStdioPipes();
    CloseKillTimer();
    auto* process = reinterpret_cast<uv_handle_t*>(&uv_process_);
    // OnExit has normally closed the process handle already, and closing a handle twice is an
    // error in libuv.
    if (process_initialized_ && !uv_is_closing(process)) uv_close(process, nullptr);
    // Finishes every close.
    CHECK(uv_run(uv_loop_.get(), UV_RUN_DEFAULT) == 0);
    // This succeeds only when no handle is left open, so a new handle type needs its own close
    // above.
    CHECK(uv_loop_close(uv_loop_.get()) == 0);
    uv_loop_.reset();
  }
  lifecycle_ = kHandlesClosed;
}

void SyncProcessRunner::CloseStdioPipes() {
  if (!stdio_pipes_initialized_) return;
  for (const auto& pipe : stdio_pipes_) {
    // Entries are null for ignored or inherited descriptors and for those parsing did not reach.
    // Kill may have closed the others before.
    if (pipe && pipe->IsOpen()) pipe->Close();
  }
}

void SyncProcessRunner::CloseKillTimer() {
  if (!kill_timer_initialized_) return;
  auto* timer = reinterpret_cast<uv_handle_t*>(&uv_timer_);
  if (uv_is_closing(timer)) return;
  uv_ref(timer);
  uv_close(timer, nullptr);
}

// Ends the run early, at most once. It does not wait: the loop keeps running until the exit
// callback arrives. Callers record their error first, because SetError keeps only the first one.
void SyncProcessRunner::Kill() {
  if (killed_) return;
  killed_ = true;
  // After the exit is recorded the process id may belong to another process, so no signal is sent
  // and only the pipes and the timer are closed.
  if (exit_status_ < 0) {
    int r = uv_process_kill(&uv_process_, kill_signal_);
    // UV_ESRCH means the child is already gone. Another failure, such as a signal number the
    // system does not accept, falls back to SIGKILL.
    if (r < 0 && r != UV_ESRCH) {
      SetError(r);
      r = uv_process_kill(&uv_process_, SIGKILL);
      CHECK(r >= 0 || r == UV_ESRCH);
    }
  }
  // A grandchild holding a pipe must not keep the run waiting.
  CloseStdioPipes();
  CloseKillTimer();
}

void SyncProcessRunner::IncrementBufferSizeAndCheckOverflow(size_t length) {
  // The count is shared by all pipes of the run. With a limit of 100, 60 bytes from one pipe and
  // 50 from another make 110 and stop the child; exactly 100 passes. The bytes that cross the
  // limit are already in their chunk and stay in the output.
  buffered_output_size_ += length;
  // Whatever the limit, the output must fit into buffers.
  size_t limit = Buffer::kMaxLength;
  if (max_buffer_ > 0) limit = std::min(limit, static_cast<size_t>(max_buffer_));
  if (buffered_output_size_ > limit) {
    SetError(UV_ENOBUFS);
    Kill();
  }
}

void SyncProcessRunner::OnExit(int64_t exit_status, int term_signal) {
  uv_close(reinterpret_cast<uv_handle_t*>(&uv_process_), nullptr);
  // `exit_status_` stays -1 here, so the result has an error but neither status nor output.
  if (exit_status < 0) return SetError(static_cast<int>(exit_status));
  exit_status_ = exit_status;
  term_signal_ = term_signal;
}

void SyncProcessRunner::OnKillTimerTimeout() {
  SetError(UV_ETIMEDOUT);
  Kill();
}

void SyncProcessRunner::ExitCallback(uv_process_t* process, int64_t exit_status,
                                     int term_signal) {
  static_cast<SyncProcessRunner*>(process->data)->OnExit(exit_status, term_signal);
}

void SyncProcessRunner::KillTimerCallback(uv_timer_t* timer) {
  static_cast<SyncProcessRunner*>(timer->data)->OnKillTimerTimeout();
}

JSObject* SyncProcessRunner::BuildResultObject() {
  JSContext* cx = env_->cx();
  JS::RootedObject result(cx, JS_NewPlainObject(cx));
  if (!result) return nullptr;
  JS::RootedValue v(cx);
  // The `error` property is left out when nothing failed, and holds a negative libuv code
  // otherwise.
  if (GetError() != 0) {
    v.setInt32(GetError());
    if (!JS_SetPropertyById(cx, result, env_->error_string(), v)) return nullptr;
  }
  // A child ended by a signal has no exit status.
  bool exited = exit_status_ >= 0;
  // An exit with code 3 gives status 3 and a null signal; a child ended by SIGKILL gives a null
  // status and "SIGKILL", and its output is still returned.
  if (exited && term_signal_ <= 0)
    v.setNumber(static_cast<double>(exit_status_));
  else
    v.setNull();
  if (!JS_SetPropertyById(cx, result, env_->status_string(), v)) return nullptr;
  const char* signal = term_signal_ > 0 ? SignalName(term_signal_) : nullptr;
  if (signal) {
    JSString* name = JS_NewStringCopyZ(cx, signal);
    if (!name) return nullptr;
    v.setString(name);
  } else {
    v.setNull();
  }
  if (!JS_SetPropertyById(cx, result, env_->signal_string(), v)) return nullptr;
  if (exited) {
    JSObject* output = BuildOutputArray();
    if (!output) return nullptr;
    v.setObject(*output);
  } else {
    v.setNull();
  }
  if (!JS_SetPropertyById(cx, result, env_->output_string(), v)) return nullptr;
  // The handle starts zeroed, so a run that stopped before the spawn reports pid 0.
  v.setInt32(uv_process_.pid);
  if (!JS_SetPropertyById(cx, result, env_->pid_string(), v)) return nullptr;
  return result;
}

// Array indexes are the child's descriptor numbers; a descriptor whose output is not collected
// holds null.
JSObject* SyncProcessRunner::BuildOutputArray() {
  JSContext* cx = env_->cx();
  JS::RootedObject array(cx, JS::NewArrayObject(cx, stdio_count_));
  if (!array) return nullptr;
  JS::RootedValue v(cx);
  for (uint32_t i = 0; i < stdio_count_; i++) {
    const auto& pipe = stdio_pipes_[i];
    if (pipe && pipe->writable()) {
      JSObject* buffer = pipe->GetOutputAsBuffer(env_);
      if (!buffer) return nullptr;
      v.setObject(*buffer);
    } else {
      v.setNull();
    }
    if (!JS_SetElement(cx, array, i, v)) return nullptr;
  }
  return array;
}

namespace {

// Only null and undefined count as absent; 0, false and an empty string are values and go through
// the option's own check.
bool IsSet(JS::HandleValue v) { return !v.isNullOrUndefined(); }

// A broken option rule: the run ends with EINVAL (parsing itself succeeded).
bool Invalid(int* error) {
  *error = UV_EINVAL;
  return true;
}

}  // namespace

// Fills `uv_process_options_` with pointers into members such as `file_` and `args_`, which must
// not change again before uv_spawn. Reading a property can run a getter, so each read can throw.
// False means an exception; a broken rule returns true with `*error` set.
bool SyncProcessRunner::ParseOptions(JS::HandleValue value, int* error) {
  JSContext* cx = env_->cx();
  if (!value.isObject()) return Invalid(error);
  JS::RootedObject options(cx, &value.toObject());
  JS::RootedValue v(cx);
  JS::RootedObject array(cx);
  bool is_array = false;

  if (!JS_GetPropertyById(cx, options, env_->file_string(), &v)) return false;
  {
    Utf8Value file(cx, v);
    if (!file.ok()) return false;
    file_.assign(file.get(), file.length());
  }
  uv_process_options_.file = file_.c_str();

  if (!JS_GetPropertyById(cx, options, env_->args_string(), &v) ||
      !GetArray(cx, v, &array, &is_array))
    return false;
  if (!is_array) return Invalid(error);
  if (!args_.AppendAll(cx, array)) return false;
  uv_process_options_.args = args_.Pointers();

  if (!JS_GetPropertyById(cx, options, env_->cwd_string(), &v)) return false;
  if (IsSet(v)) {
    Utf8Value cwd(cx, v);
    if (!cwd.ok()) return false;
    cwd_.assign(cwd.get(), cwd.length());
    uv_process_options_.cwd = cwd_.c_str();
  }

  if (!JS_GetPropertyById(cx, options, env_->env_pairs_string(), &v)) return false;
  // Without this option `env` stays null and the child inherits the parent's environment; an empty
  // array gives it an empty one.
  if (IsSet(v)) {
    if (!GetArray(cx, v, &array, &is_array)) return false;
    if (!is_array) return Invalid(error);
    if (!env_pairs_.AppendAll(cx, array)) return false;
    uv_process_options_.env = env_pairs_.Pointers();
  }

  if (!JS_GetPropertyById(cx, options, env_->uid_string(), &v)) return false;
  if (IsSet(v)) {
    if (!IsUint32Number(v)) return Invalid(error);
    uv_process_options_.flags |= UV_PROCESS_SETUID;
    uv_process_options_.uid = static_cast<uv_uid_t>(v.toNumber());
  }
  if (!JS_GetPropertyById(cx, options, env_->gid_string(), &v)) return false;
  if (IsSet(v)) {
    if (!IsUint32Number(v)) return Invalid(error);
    uv_process_options_.flags |= UV_PROCESS_SETGID;
    uv_process_options_.gid = static_cast<uv_gid_t>(v.toNumber());
  }

  if (!JS_GetPropertyById(cx, options, env_->detached_string(), &v)) return false;
  if (JS::ToBoolean(v)) uv_process_options_.flags |= UV_PROCESS_DETACHED;
  if (!JS_GetPropertyById(cx, options, env_->windows_verbatim_arguments_string(), &v))
    return false;
  if (JS::ToBoolean(v)) uv_process_options_.flags |= UV_PROCESS_WINDOWS_VERBATIM_ARGUMENTS;

  if (!JS_GetPropertyById(cx, options, env_->timeout_string(), &v)) return false;
  if (IsSet(v)) {
    double ms = v.isNumber() ? std::trunc(v.toNumber()) : -1;
    // Written as a negation so that NaN is refused as well. A value of 1500.9 becomes 1500.
    if (!(ms >= 0)) return Invalid(error);
    // Converting a double of 2^64 (about 1.845e19) or more to uint64_t is undefined, so large
    // values and infinity become the maximum.
    timeout_ = ms < 1.8e19 ? static_cast<uint64_t>(ms) : UINT64_MAX;
  }

  if (!JS_GetPropertyById(cx, options, env_->max_buffer_string(), &v)) return false;
  if (IsSet(v)) {
    if (!IsUint32Number(v)) return Invalid(error);
    max_buffer_ = static_cast<uint32_t>(v.toNumber());
  }

  if (!JS_GetPropertyById(cx, options, env_->kill_signal_string(), &v)) return false;
  if (IsSet(v)) {
    // Signal 0 only tests whether a process exists, so Kill would end nothing with it.
    if (!IsInt32Number(v) || v.toNumber() == 0) return Invalid(error);
    kill_signal_ = static_cast<int>(v.toNumber());
  }

  if (!JS_GetPropertyById(cx, options, env_->stdio_string(), &v)) return false;
  return ParseStdioOptions(v, error);
}

bool SyncProcessRunner::ParseStdioOptions(JS::HandleValue value, int* error) {
  JSContext* cx = env_->cx();
  JS::RootedObject array(cx);
  bool is_array = false;
  if (!GetArray(cx, value, &array, &is_array)) return false;
  if (!is_array) return Invalid(error);
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) return false;
  stdio_count_ = length;
  uv_stdio_containers_.assign(length, uv_stdio_container_t{});
  stdio_pipes_.clear();
  stdio_pipes_.resize(length);
  // Set before the elements are read, so that pipes made before a failing element are still
  // closed.
  stdio_pipes_initialized_ = true;

  JS::RootedValue v(cx);
  JS::RootedObject option(cx);
  for (uint32_t i = 0; i < length; i++) {
    if (!JS_GetElement(cx, array, i, &v)) return false;
    if (!v.isObject()) return Invalid(error);
    option = &v.toObject();
    if (!ParseStdioOption(i, option, error)) return false;
    if (*error != 0) return true;
  }
  // libuv gets the vector's own storage, so the containers must not be resized after this.
  uv_process_options_.stdio = uv_stdio_containers_.data();
  uv_process_options_.stdio_count = static_cast<int>(length);
  return true;
}

namespace {

bool StringEquals(JSContext* cx, JS::HandleValue v, const char* text, bool* equal) {
  *equal = false;
  if (!v.isString()) return true;
  return JS_StringEqualsAscii(cx, v.toString(), text, equal);
}

}  // namespace

bool SyncProcessRunner::ParseStdioOption(uint32_t child_fd, JS::HandleObject option,
                                         int* error) {
  JSContext* cx = env_->cx();
  JS::RootedValue type(cx);
  JS::RootedValue v(cx);
  if (!JS_GetPropertyById(cx, option, env_->type_string(), &type)) return false;
  uv_stdio_container_t& container = uv_stdio_containers_[child_fd];

  bool is_ignore = false, is_pipe = false, is_inherit = false, is_fd = false;
  if (!StringEquals(cx, type, "ignore", &is_ignore) || !StringEquals(cx, type, "pipe", &is_pipe) ||
      !StringEquals(cx, type, "inherit", &is_inherit) || !StringEquals(cx, type, "fd", &is_fd))
    return false;

  if (is_ignore) {
    container.flags = UV_IGNORE;
    return true;
  }

  // Both types take the parent's descriptor from `fd`: fd 2 in slot 1 sends the child's standard
  // output to the parent's standard error.
  if (is_inherit || is_fd) {
    if (!JS_GetPropertyById(cx, option, env_->fd_string(), &v)) return false;
    if (!IsInt32Number(v)) return Invalid(error);
    container.flags = UV_INHERIT_FD;
    container.data.fd = static_cast<int>(v.toNumber());
    return true;
  }

  // "wrap" and anything else: a handle of the caller's loop cannot serve the private one.
  if (!is_pipe) return Invalid(error);

  if (!JS_GetPropertyById(cx, option, env_->readable_string(), &v)) return false;
  bool readable = JS::ToBoolean(v);
  if (!JS_GetPropertyById(cx, option, env_->writable_string(), &v)) return false;
  bool writable = JS::ToBoolean(v);
  if (!readable && !writable) return Invalid(error);

  // Stays empty when no input is given; Start then only shuts down its side, and the child reads
  // end of file at once.
  std::vector<char> input;
  if (readable) {
    if (!JS_GetPropertyById(cx, option, env_->input_string(), &v)) return false;
    if (Buffer::HasInstance(v)) {
      // Copied: the run must not depend on where collection keeps small arrays' bytes.
      const char* data = Buffer::Data(v);
      input.assign(data, data + Buffer::Length(v));
    } else if (IsSet(v)) {
      return Invalid(error);
    }
  }

  auto pipe = std::make_unique<SyncProcessStdioPipe>(this, readable, writable, std::move(input));
  int r = pipe->Initialize(uv_loop_.get());
  if (r < 0) {
    *error = r;
    return true;
  }
  container.flags = pipe->uv_flags();
  // libuv keeps this address. Moving the unique_ptr into the vector leaves the pipe object where
  // it is, so the address remains valid.
  container.data.stream = pipe->uv_stream();
  stdio_pipes_[child_fd] = std::move(pipe);
  return true;
}

namespace {

// Only the function is exposed, since a runner does not outlive its call.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "spawn", SyncProcessRunner::Spawn, 1);
}

BuiltinBinding binding("spawn_sync", Initialize);

}  // namespace

}  // namespace kesh
