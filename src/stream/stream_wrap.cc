// The stream machinery of TCP, pipe and terminal handles, and the stream_wrap binding with the
// request constructors `WriteWrap` and `ShutdownWrap`.
#include "stream/stream_wrap.h"

#include <js/Array.h>
#include <js/CallAndConstruct.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/args.h"
#include "core/binding.h"
#include "buffer/buffer.h"
#include "core/errors.h"
#include "buffer/string_bytes.h"
#include "core/util.h"
#include "stream/stream_poll.h"

namespace kesh {

namespace {

// Moves bytes between script and a libuv stream through a replaceable layer of callbacks. Reads
// pass from OnAlloc and OnRead to the layer, whose default makes a Buffer and hands it to script
// through EmitRead. Buffer writes, and string writes without a handle, are tried at once and only
// the rest is queued; writev always queues. A queued write lives in a WriteWrap, whose block can
// also hold the bytes, until AfterWrite reports it to script and disposes of it. Stream and layer
// point at each other, so whichever goes first must clear the other's pointer.
constexpr size_t kAlignment = 16;
// Strings whose storage fits here (with alignment room) are encoded on the stack for an
// immediate write.
constexpr size_t kStackStorage = 16384;
// Buffers up to this size are copied into the request when queued: typed arrays this small
// may keep their bytes inside their object, where collection can move them.
constexpr size_t kCopyLimit = 256;
// Larger writes are refused with UV_ENOBUFS before anything is allocated; the limit also keeps
// lengths within the unsigned int that uv_buf_init takes.
constexpr size_t kMaxStorage = INT32_MAX;
// A writev of up to this many chunks needs no heap allocation for its buffer list.
constexpr size_t kStackBuffers = 16;
// Reads this large come from a peer sending in bulk, whose next piece is soon there; small
// ones (requests, messages) are answered and then wait.
constexpr ssize_t kBulkRead = 16384;

// Rounds up to a multiple of kAlignment, which must be a power of two for the mask to work: 1 and
// 16 give 16, 17 gives 32, and 0 stays 0.
size_t AlignUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

// The read block of a read whose bytes were copied out, kept for this thread's next read.
class SpareBlock {
 public:
  ~SpareBlock() { free(data_); }
  // The block when it holds at least `size` bytes, else null.
  char* Take(size_t size) {
    // A block that is too small stays where it is, and the caller allocates its own.
    if (!data_ || size_ < size) return nullptr;
    char* data = data_;
    // Ownership passes to the caller. size_ keeps its old value, which does no harm because both
    // methods test data_ first.
    data_ = nullptr;
    return data;
  }
  // Takes ownership of `data` and holds on to the larger of the two blocks: with 65536 bytes kept,
  // an offered block of 4096 is freed at once, while in the opposite case the kept one is freed
  // and replaced.
  void Keep(char* data, size_t size) {
    if (data_ && size_ >= size) {
      free(data);
      return;
    }
    free(data_);
    data_ = data;
    size_ = size;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

thread_local SpareBlock spare_read_block;

const JSClass kWriteWrapClass = MakeRequestClass("WriteWrap");
const JSClass kShutdownWrapClass = MakeRequestClass("ShutdownWrap");

// Room for `string` in `enc`: exact for long UTF-8 strings, where the upper bound would
// reserve three times too much, else the cheap upper bound.
size_t StorageFor(JSContext* cx, JS::HandleValue string, encoding enc) {
  if (enc == UTF8 && JS_GetStringLength(string.toString()) > 65535)
    return StringBytes::Size(cx, string, enc);
  return StringBytes::StorageSize(cx, string, enc);
}

// Failures of the stream itself reach script as negative libuv numbers, so the native call still
// returns true; false is left for a pending exception.
bool SetStatus(const JS::CallArgs& args, int status) {
  args.rval().setInt32(status);
  return true;
}

// The constructor of a handle class that can arrive over an IPC pipe, loading its binding
// when no script has done so yet.
JSObject* ReceivedHandleConstructor(Environment* env, uv_handle_type type) {
  // A pointer to the getter, not its result, because the constructor has to be read again after
  // the binding is loaded.
  JSObject* (Environment::*constructor)() const;
  const char* binding;
  switch (type) {
    case UV_TCP:
      constructor = &Environment::tcp_constructor_function;
      binding = "tcp_wrap";
      break;
    case UV_NAMED_PIPE:
      constructor = &Environment::pipe_constructor_function;
      binding = "pipe_wrap";
      break;
    case UV_UDP:
      constructor = &Environment::udp_constructor_function;
      binding = "udp_wrap";
      break;
    default:
      CHECK(!"unexpected type of received handle");
  }
  // Loading goes through process.binding, whose initializer stores the constructor as a side
  // effect; PipeWrap::Initialize does so for pipes. A null return from here on means that an
  // exception is pending.
  if (!(env->*constructor)()) {
    JSContext* cx = env->cx();
    JS::RootedObject process(cx, env->process_object());
    JS::RootedValueArray<1> args(cx);
    JSString* name = JS_NewStringCopyZ(cx, binding);
    if (!name) return nullptr;
    args[0].setString(name);
    JS::RootedValue rval(cx);
    if (!JS_CallFunctionName(cx, process, "binding", args, &rval)) return nullptr;
  }
  CHECK((env->*constructor)() != nullptr);
  return (env->*constructor)();
}

// The handle object for a descriptor received with the bytes just read, or undefined.
bool AcceptReceivedHandle(Environment* env, uv_stream_t* server, uv_handle_type type,
                          JS::MutableHandleValue out) {
  out.setUndefined();
  // The usual case: no descriptor came with these bytes, so script sees undefined and no object is
  // built.
  if (type == UV_UNKNOWN_HANDLE) return true;
  JSContext* cx = env->cx();
  JS::RootedValue constructor(cx, JS::ObjectOrNullValue(ReceivedHandleConstructor(env, type)));
  if (constructor.isNull()) return false;
  JS::RootedValueArray<1> args(cx);  // a received pipe is never an IPC pipe itself
  args[0].setBoolean(false);
  JS::RootedObject object(cx);
  if (!JS::Construct(cx, constructor, args, &object)) return false;
  HandleWrap* wrap = BaseObject::Unwrap<HandleWrap>(object);
  CHECK(wrap != nullptr && wrap->IsAlive());
  // uv_accept moves the pending descriptor into the new handle, which therefore has to be
  // constructed and alive beforehand.
  if (uv_accept(server, reinterpret_cast<uv_stream_t*>(wrap->GetHandle())) != 0) {
    // The descriptor is gone; the bytes still go to script, without a handle.
    JS::RootedValue rval(cx);
    return JS_CallFunctionName(cx, object, "close", JS::HandleValueArray::empty(), &rval);
  }
  out.setObject(*object);
  return true;
}

bool GetFD(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  StreamWrap* wrap = BaseObject::Unwrap<StreamWrap>(args.thisv());
  // A `this` that does not unwrap to a stream gives -1, the same answer as for a closed handle,
  // instead of an exception.
  args.rval().setInt32(wrap ? wrap->GetFD() : -1);
  return true;
}

}  // namespace

// --- requests --------------------------------------------------------------------------

WriteWrap* WriteWrap::New(Environment* env, JS::HandleObject object, StreamWrap* stream,
                          size_t payload) {
  // One allocation holds the request and its payload. The extra 15 bytes cover the worst shift
  // needed to bring the payload to a 16-byte boundary. Because the object is built by placement
  // new in malloc's memory, it is released through Dispose and not with delete.
  void* block = malloc(sizeof(WriteWrap) + kAlignment - 1 + payload);
  if (!block) FatalError("kesh::WriteWrap::New", "Out Of Memory");
  return new (block) WriteWrap(env, object, stream);
}

// The payload starts at the first 16-byte boundary after the object: if the object ends 8 bytes
// past one, 8 bytes are skipped. `offset` counts from there, so an offset that is a multiple of 16
// is aligned too.
char* WriteWrap::Payload(size_t offset) {
  uintptr_t end = reinterpret_cast<uintptr_t>(this) + sizeof(WriteWrap);
  return reinterpret_cast<char*>(AlignUp(end)) + offset;
}

// --- the default layer -----------------------------------------------------------------

StreamWrapCallbacks::~StreamWrapCallbacks() {
  // A layer destroyed before its stream puts the default layer back, so the stream is not left
  // with a dangling pointer. wrap_ is null when the stream went first or the layer was replaced.
  if (wrap_) wrap_->DetachCallbacks(this);
}

// Null means there is no error text to report; FinishWriteRequest and AfterWrite then leave out
// the message.
const char* StreamWrapCallbacks::Error() { return nullptr; }

// Writes what the stream accepts without waiting and moves *bufs and *count on to what is left. A
// return of 0 is therefore not enough to know that all is written: *count must be 0 as well.
int StreamWrapCallbacks::TryWrite(uv_buf_t** bufs, size_t* count) {
  int err = uv_try_write(wrap_->stream(), *bufs, static_cast<unsigned>(*count));
  // No room now, or no support for immediate writes: nothing was consumed, so the untouched list
  // tells the caller to queue everything.
  if (err == UV_EAGAIN || err == UV_ENOSYS) return 0;
  if (err < 0) return err;

  size_t written = static_cast<size_t>(err);
  uv_buf_t* vbufs = *bufs;
  size_t vcount = *count;
  // Steps over the buffers that went out whole and trims the first partial one. With buffers of 10
  // and 20 bytes and 15 written, the first is skipped, 5 remain, and the second is left with 15
  // bytes starting at its sixth. The caller's own uv_buf_t is changed in place, which WriteBuffer
  // and WriteString rely on.
  for (; vcount > 0; vbufs++, vcount--) {
    if (vbufs[0].len > written) {
      vbufs[0].base += written;
      vbufs[0].len -= written;
      break;
    }
    written -= vbufs[0].len;
  }
  *bufs = vbufs;
  *count = vcount;
  return 0;
}

int StreamWrapCallbacks::DoWrite(WriteWrap* w, uv_buf_t* bufs, size_t count,
                                 uv_stream_t* send_handle, uv_write_cb cb) {
  auto n = static_cast<unsigned>(count);
  int err = send_handle ? uv_write2(w->req(), wrap_->stream(), bufs, n, send_handle, cb)
                        : uv_write(w->req(), wrap_->stream(), bufs, n, cb);
  // Refreshed even after an error, so script sees the queue as libuv now has it.
  wrap_->UpdateWriteQueueSize();
  return err;
}

void StreamWrapCallbacks::AfterWrite(WriteWrap*) { wrap_->UpdateWriteQueueSize(); }

void StreamWrapCallbacks::DoAlloc(uv_handle_t*, size_t suggested_size, uv_buf_t* buf) {
  // The block is owned by the read from here on; DoRead must keep it, free it or turn it into a
  // Buffer.
  char* data = spare_read_block.Take(suggested_size);
  if (!data) data = static_cast<char*>(malloc(suggested_size));
  if (!data && suggested_size > 0)
    FatalError("kesh::StreamWrapCallbacks::DoAlloc(uv_handle_t*, size_t, uv_buf_t*)",
               "Out Of Memory");
  *buf = uv_buf_init(data, static_cast<unsigned>(suggested_size));
}

void StreamWrapCallbacks::DoRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf,
                                 uv_handle_type pending) {
  // Zero means that libuv had nothing to read this time and is not passed on; negative values are
  // errors or end of file and go to script without a buffer. The block carries no data in either
  // case, so it is kept for the next read.
  if (nread <= 0) {
    spare_read_block.Keep(buf->base, buf->len);
    if (nread < 0) wrap_->EmitRead(nread);
    return;
  }
  CHECK(static_cast<size_t>(nread) <= buf->len);
  Environment* env = wrap_->env();
  JSContext* cx = env->cx();
  auto length = static_cast<size_t>(nread);
  JS::RootedValue buffer(cx);
  if (length <= Buffer::kMaxPooledCopy) {
    // Copied out: the block serves the next read.
    buffer.setObjectOrNull(Buffer::CopyPooled(env, buf->base, length));
    spare_read_block.Keep(buf->base, buf->len);
  } else {
    // Shrinks the block to what was read, so that a Buffer of 20000 bytes does not hold on to a
    // block of 65536. When realloc fails the old block is still valid and is used at its full
    // size.
    char* data = static_cast<char*>(realloc(buf->base, length));
    if (!data) data = buf->base;
    buffer.setObjectOrNull(Buffer::Use(env, data, static_cast<uint32_t>(length)));
  }
  JS::RootedValue received(cx);
  if (buffer.isNull() || !AcceptReceivedHandle(env, handle, pending, &received)) {
    // libuv called this code, so there is no script caller to throw to. The exception is reported
    // as uncaught and this read is not emitted.
    TriggerUncaughtException(cx);
    return;
  }
  wrap_->EmitRead(nread, buffer, received);
}

int StreamWrapCallbacks::DoShutdown(ShutdownWrap* req_wrap, uv_shutdown_cb cb) {
  return uv_shutdown(req_wrap->req(), wrap_->stream(), cb);
}

// --- the stream ------------------------------------------------------------------------

StreamWrap::StreamWrap(Environment* env, JS::HandleObject object, uv_stream_t* stream,
                       ProviderType provider, AsyncWrap* parent)
    : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(stream), provider, parent),
      stream_(stream),
      default_callbacks_(this),
      callbacks_(&default_callbacks_) {}

// Both wrap_ pointers are cleared before the destructors of the layers run, since those would
// otherwise call DetachCallbacks on a stream that is being torn down. default_callbacks_ is a
// member, so its destructor runs after this body and needs the same care. A layer owned elsewhere
// is unhooked but not deleted.
StreamWrap::~StreamWrap() {
  StreamWrapCallbacks* layer = callbacks_;
  callbacks_ = &default_callbacks_;
  if (layer != &default_callbacks_) {
    layer->wrap_ = nullptr;
    if (!callbacks_owned_elsewhere_) delete layer;
  }
  default_callbacks_.wrap_ = nullptr;
}

bool StreamWrap::IsIPCPipe() const {
  // The type is tested first because only a uv_pipe_t has the ipc field; on another kind of stream
  // the cast would read unrelated memory.
  return stream_->type == UV_NAMED_PIPE && reinterpret_cast<uv_pipe_t*>(stream_)->ipc;
}

int StreamWrap::GetFD() const {
  uv_os_fd_t fd = -1;
  if (!IsAlive() || uv_fileno(GetHandle(), &fd) != 0) return -1;
  return fd;
}

// Makes `layer` the one that serves this stream and gives up the one before it. Unless
// owned_elsewhere is set, the stream owns the layer and deletes it when it is replaced or when the
// stream is destroyed.
void StreamWrap::InstallCallbacks(StreamWrapCallbacks* layer, bool owned_elsewhere) {
  StreamWrapCallbacks* old = callbacks_;
  bool old_owned_elsewhere = callbacks_owned_elsewhere_;
  layer->wrap_ = this;
  callbacks_ = layer;
  callbacks_owned_elsewhere_ = owned_elsewhere;
  // The default layer is a member and must never be deleted, and installing the same layer twice
  // must not delete the one now in use.
  if (old == &default_callbacks_ || old == layer) return;
  // A replaced layer no longer serves this stream.
  old->wrap_ = nullptr;
  if (!old_owned_elsewhere) delete old;
}

void StreamWrap::DetachCallbacks(StreamWrapCallbacks* layer) {
  // A layer that was already replaced must not unseat its successor.
  if (callbacks_ != layer) return;
  callbacks_ = &default_callbacks_;
  callbacks_owned_elsewhere_ = false;
}

// Mirrors libuv's count of queued bytes in a property of the handle object. The property is a
// copy, so it is only as fresh as the last call, and code that changes the queue has to call this
// again.
void StreamWrap::UpdateWriteQueueSize() {
  JSContext* cx = this->cx();
  JS::RootedObject self(cx, object());
  JS::RootedValue size(cx, JS::NumberValue(static_cast<double>(stream_->write_queue_size)));
  // Only running out of memory fails here; the count is advisory.
  if (!JS_SetPropertyById(cx, self, env()->write_queue_size_string(), size))
    JS_ClearPendingException(cx);
}

// Calls the handle's onread with the byte count or the negative error code, the buffer and any
// received handle.
void StreamWrap::EmitRead(ssize_t nread, JS::HandleValue buffer, JS::HandleValue handle) {
  JSContext* cx = this->cx();
  JS::RootedValueArray<3> argv(cx);
  argv[0].setNumber(static_cast<double>(nread));
  argv[1].set(buffer);
  argv[2].set(handle);
  JS::RootedValue rval(cx);
  MakeCallback(env()->onread_string(), argv, &rval);
}

void StreamWrap::OnAlloc(uv_handle_t* handle, size_t suggested_size, uv_buf_t* buf) {
  auto* wrap = FromHandle<StreamWrap>(handle);
  // The handle has to be the stream itself, because the layer will cast and use it as such.
  CHECK(reinterpret_cast<uv_handle_t*>(wrap->stream_) == handle);
  wrap->callbacks_->DoAlloc(handle, suggested_size, buf);
}

void StreamWrap::OnRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf) {
  auto* wrap = FromHandle<StreamWrap>(handle);
  uv_handle_type pending = UV_UNKNOWN_HANDLE;
  // A descriptor can arrive only on an IPC pipe. Its type is taken before the layer runs, so that
  // DoRead knows which class to construct.
  if (wrap->IsIPCPipe()) {
    auto* pipe = reinterpret_cast<uv_pipe_t*>(handle);
    if (uv_pipe_pending_count(pipe) > 0) pending = uv_pipe_pending_type(pipe);
  }
  CHECK(!wrap->IsWeak());
  Environment* env = wrap->env();
  if (nread >= kBulkRead) env->part<StreamPoll>()->Touch();
  // libuv calls in from outside any script, so the realm has to be entered before the layer
  // creates objects.
  JSAutoRealm ar(env->cx(), env->global());
  wrap->callbacks_->DoRead(handle, nread, buf, pending);
}

// readStart() -> status; onread(nread, buffer, pendingHandle) for each read
bool StreamWrap::ReadStart(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  // The layer is looked up at each read and not bound here, so one installed while reading is
  // under way takes over from the next callback.
  return SetStatus(args, wrap ? uv_read_start(wrap->stream_, OnAlloc, OnRead) : UV_EBADF);
}

// readStop() -> status
bool StreamWrap::ReadStop(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  return SetStatus(args, wrap ? uv_read_stop(wrap->stream_) : UV_EBADF);
}

// setBlocking(blocking) -> status
bool StreamWrap::SetBlocking(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kAny, nullptr, "blocking required"}})) return false;
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  return SetStatus(args, wrap ? uv_stream_set_blocking(wrap->stream_, JS::ToBoolean(args[0]))
                              : UV_EBADF);
}

// shutdown(req) -> status; then req.oncomplete(status, handle, req)
// --- shutdown --------------------------------------------------------------------------
bool StreamWrap::Shutdown(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be an object"}})) return false;
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  if (!wrap) return SetStatus(args, UV_EBADF);
  JS::RootedObject req(cx, &args[0].toObject());
  auto* req_wrap = new ShutdownWrap(wrap->env(), req);
  // The request goes through the layer, which may have bytes of its own to send before the stream
  // ends.
  int err = wrap->callbacks_->DoShutdown(req_wrap, AfterShutdown);
  req_wrap->Dispatched();
  // After an error AfterShutdown will not run, so the request is deleted here; otherwise that
  // callback deletes it.
  if (err) delete req_wrap;
  return SetStatus(args, err);
}

void StreamWrap::AfterShutdown(uv_shutdown_t* req, int status) {
  auto* req_wrap = ReqWrap<uv_shutdown_t>::From<ShutdownWrap>(req);
  auto* wrap = FromHandle<StreamWrap>(req->handle);
  CHECK(!req_wrap->IsWeak());
  CHECK(!wrap->IsWeak());
  // While the environment is exiting no script is called, but the request below is still freed.
  if (!wrap->IsClosingAtExit()) {
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    JS::RootedValueArray<3> argv(cx);
    argv[0].setInt32(status);
    argv[1].setObject(*wrap->object());
    argv[2].setObject(*req_wrap->object());
    JS::RootedValue rval(cx);
    req_wrap->MakeCallback(env->oncomplete_string(), argv, &rval);
  }
  delete req_wrap;
}

// --- writes ----------------------------------------------------------------------------

bool StreamWrap::FinishWriteRequest(JS::HandleObject req, size_t bytes) {
  JSContext* cx = this->cx();
  // Runs after every write that got as far as the layer, finished, queued or failed, so that
  // script finds the layer's error text and the byte count on the request. The count covers the
  // whole write, not just the queued part.
  if (const char* text = callbacks_->Error()) {
    JSString* message = JS_NewStringCopyZ(cx, text);
    if (!message) return false;
    JS::RootedValue error(cx, JS::StringValue(message));
    if (!JS_SetPropertyById(cx, req, env()->error_string(), error)) return false;
  }
  JS::RootedValue value(cx, JS::NumberValue(static_cast<double>(bytes)));
  return JS_SetPropertyById(cx, req, env()->bytes_string(), value);
}

// Queues the write and takes over `w`: after success AfterWrite disposes of it, after an error it
// is disposed of here. Callers must not touch `w` once this returns.
int StreamWrap::DispatchWrite(WriteWrap* w, JS::HandleObject req, uv_buf_t* bufs, size_t count,
                              uv_stream_t* send_handle) {
  int err = callbacks_->DoWrite(w, bufs, count, send_handle, AfterWrite);
  w->Dispatched();
  if (err) {
    w->Dispose();
    return err;
  }
  JSContext* cx = this->cx();
  // Tells script that oncomplete will follow. A write that finished at once never gets here, so
  // its request lacks the mark and no callback comes.
  if (!JS_SetPropertyById(cx, req, env()->async_string(), JS::TrueHandleValue))
    JS_ClearPendingException(cx);  // only out of memory; the write itself is under way
  return 0;
}

// writeBuffer(req, buffer) -> status; req.oncomplete(status, handle, req) once written
bool StreamWrap::WriteBuffer(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be an object"}, {ArgType::kBytes, "data must be a buffer"}})) return false;
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  if (!wrap) return SetStatus(args, UV_EBADF);
  JS::RootedObject req(cx, &args[0].toObject());
  JS::RootedObject buffer(cx, &args[1].toObject());
  size_t length = Buffer::Length(buffer);

  uv_buf_t buf = uv_buf_init(Buffer::Data(buffer), static_cast<unsigned>(length));
  uv_buf_t* bufs = &buf;
  size_t count = 1;
  int err = wrap->callbacks_->TryWrite(&bufs, &count);
  // With no error and nothing left, the write is complete and no request block is allocated. An
  // error also skips the queue and is returned as the status.
  if (err == 0 && count > 0) {
    CHECK(count == 1);
    // TryWrite has trimmed buf, so the difference is what already went out. Of 1000 bytes with 800
    // written, 200 remain at offset 800; being within kCopyLimit, they are copied into the
    // payload. With 40000 left the payload is empty and the bytes are sent from the buffer's own
    // memory.
    size_t offset = length - buf.len;
    bool copy = buf.len <= kCopyLimit;
    WriteWrap* w = WriteWrap::New(wrap->env(), req, wrap, copy ? buf.len : 0);
    // Making the request may have collected garbage: take the bytes' address again.
    char* data = Buffer::Data(buffer) + offset;
    if (copy) data = static_cast<char*>(memcpy(w->Payload(), data, buf.len));
    buf.base = data;
    err = wrap->DispatchWrite(w, req, &buf, 1, nullptr);
  }
  if (!wrap->FinishWriteRequest(req, length)) return false;
  return SetStatus(args, err);
}

// Shared body of the four string writes. It encodes on the stack and tries an immediate write when
// the string is small and no handle goes along; otherwise it encodes into the request's block and
// queues.
template <int kEncoding>
bool StreamWrap::WriteString(JSContext* cx, unsigned argc, JS::Value* vp) {
  constexpr encoding enc = static_cast<encoding>(kEncoding);
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be an object"}, {ArgType::kString, "data must be a string"}})) return false;
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  if (!wrap) return SetStatus(args, UV_EBADF);
  JS::RootedObject req(cx, &args[0].toObject());
  JS::RootedValue string(cx, args[1]);

  size_t storage = StorageFor(cx, string, enc);
  if (storage > kMaxStorage) return SetStatus(args, UV_ENOBUFS);

  // On an IPC pipe a handle object as third argument goes along with the bytes.
  uv_stream_t* send_handle = nullptr;
  JS::RootedValue handle_object(cx, args.get(2));
  if (wrap->IsIPCPipe() && handle_object.isObject()) {
    HandleWrap* sent = BaseObject::Unwrap<HandleWrap>(handle_object);
    // A closed or foreign handle is refused before any bytes go out, so the text never arrives
    // without the handle it was meant to carry.
    if (!sent || !sent->IsAlive()) return SetStatus(args, UV_EBADF);
    send_handle = reinterpret_cast<uv_stream_t*>(sent->GetHandle());
  }

  int err = 0;
  size_t data_size = 0;
  char stack_storage[kStackStorage];
  uv_buf_t buf = uv_buf_init(nullptr, 0);
  // An immediate write cannot carry a handle, so those go straight to the queue. With 15 bytes of
  // alignment room, the largest storage that qualifies is 16369.
  bool try_write = !send_handle && storage + kAlignment - 1 <= kStackStorage;
  if (try_write) {
    data_size = StringBytes::Write(cx, stack_storage, storage, string, enc);
    buf = uv_buf_init(stack_storage, static_cast<unsigned>(data_size));
    uv_buf_t* bufs = &buf;
    size_t count = 1;
    err = wrap->callbacks_->TryWrite(&bufs, &count);
    // Either all was written or the stream failed; in both cases nothing is left to queue.
    if (err != 0 || count == 0) {
      if (!wrap->FinishWriteRequest(req, data_size)) return false;
      return SetStatus(args, err);
    }
  }

  // What is left of a partial immediate write is copied; otherwise the string is encoded
  // straight into the request's block.
  WriteWrap* w = WriteWrap::New(wrap->env(), req, wrap, try_write ? buf.len : storage);
  char* payload = w->Payload();
  if (try_write) {
    // The stack storage is gone once this function returns, while libuv needs the bytes until the
    // write completes.
    memcpy(payload, buf.base, buf.len);
  } else {
    data_size = StringBytes::Write(cx, payload, storage, string, enc);
    CHECK(data_size <= storage);
    // `storage` may be an upper bound, so the length sent is the number of bytes really encoded.
    buf.len = static_cast<unsigned>(data_size);
  }
  buf.base = payload;
  if (send_handle) {
    // Keeps the sent handle reachable from the request while the write is pending; AfterWrite
    // deletes the property again.
    JS::RootedObject sent(cx, &handle_object.toObject());
    JS::RootedValue sent_value(cx, JS::ObjectValue(*sent));
    if (!JS_SetPropertyById(cx, req, wrap->env()->handle_string(), sent_value)) {
      // The same order as after a failed write in DispatchWrite: the request is marked as
      // dispatched before it is disposed of.
      w->Dispatched();
      w->Dispose();
      return false;
    }
  }
  err = wrap->DispatchWrite(w, req, &buf, 1, send_handle);
  if (!wrap->FinishWriteRequest(req, data_size)) return false;
  return SetStatus(args, err);
}

// writeAsciiString(req, string), writeUtf8String, writeUcs2String, writeBinaryString
// -> status
bool StreamWrap::WriteAsciiString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WriteString<ASCII>(cx, argc, vp);
}
bool StreamWrap::WriteUtf8String(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WriteString<UTF8>(cx, argc, vp);
}
bool StreamWrap::WriteUcs2String(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WriteString<UCS2>(cx, argc, vp);
}
bool StreamWrap::WriteBinaryString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WriteString<BINARY>(cx, argc, vp);
}

// writev(req, [chunk, encoding, chunk, encoding, ...]): strings and small buffers are placed
// in one block, each at a 16-byte boundary; larger buffers are written in place.
bool StreamWrap::Writev(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be an object"}, {ArgType::kObject, "chunks must be an array"}})) return false;
  bool is_array = false;
  JS::RootedObject chunks(cx, &args[1].toObject());
  if (!JS::IsArrayObject(cx, chunks, &is_array)) return false;
  if (!is_array) return ThrowTypeError(cx, "chunks must be an array");
  StreamWrap* wrap = UnwrapAlive<StreamWrap>(args);
  if (!wrap) return SetStatus(args, UV_EBADF);
  JS::RootedObject req(cx, &args[0].toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, chunks, &length)) return false;
  size_t count = length / 2;

  // Chunks that are neither buffers nor strings are written as their string conversion.
  // `items` holds (chunk, encoding) for the second pass.
  JS::RootedValueVector items(cx);
  // The first pass adds up the block size, reserving 15 spare bytes for each chunk placed in it.
  // Chunks of 5 and 20 bytes reserve 20 + 35 = 55, of which 36 are used: the first takes 0 to 4,
  // the second 16 to 35.
  size_t storage = 0;
  JS::RootedValue chunk(cx), name(cx);
  for (size_t i = 0; i < count; i++) {
    if (!JS_GetElement(cx, chunks, static_cast<uint32_t>(2 * i), &chunk) ||
        !JS_GetElement(cx, chunks, static_cast<uint32_t>(2 * i + 1), &name))
      return false;
    encoding enc = BUFFER;
    if (Buffer::HasInstance(chunk)) {
      size_t n = Buffer::Length(chunk);
      if (n <= kCopyLimit) storage += n + kAlignment - 1;
    } else {
      JSString* s = chunk.isString() ? chunk.toString() : JS::ToString(cx, chunk);
      if (!s) return false;
      chunk.setString(s);
      enc = ParseEncoding(cx, name, BINARY);
      storage += StorageFor(cx, chunk, enc) + kAlignment - 1;
    }
    // The converted string is stored, not the original value, so the second pass encodes what was
    // measured and does not run a conversion twice.
    if (!items.append(chunk) || !items.append(JS::Int32Value(enc))) return false;
    // Tested after each chunk, so an oversized list stops early and the sum cannot run far past
    // the limit.
    if (storage > kMaxStorage) return SetStatus(args, UV_ENOBUFS);
  }

  uv_buf_t stack_bufs[kStackBuffers];
  std::unique_ptr<uv_buf_t[]> heap_bufs;
  uv_buf_t* bufs = stack_bufs;
  if (count > kStackBuffers) {
    heap_bufs.reset(new uv_buf_t[count]);
    bufs = heap_bufs.get();
  }

  // Allocated once, after both sizes are known: the payload cannot grow, and buffers already point
  // into it during the second pass.
  WriteWrap* w = WriteWrap::New(wrap->env(), req, wrap, storage);
  size_t offset = 0, bytes = 0;
  for (size_t i = 0; i < count; i++) {
    chunk = items[2 * i];
    // Must pick the same chunks as the first pass, or the reserved storage would not match what is
    // written.
    bool in_block = !Buffer::HasInstance(chunk) || Buffer::Length(chunk) <= kCopyLimit;
    size_t n;
    char* data;
    if (!in_block) {
      n = Buffer::Length(chunk);
      data = Buffer::Data(chunk);
    } else {
      // Only chunks in the block move the offset; large buffers take no room there.
      offset = AlignUp(offset);
      CHECK(offset <= storage);
      data = w->Payload(offset);
      if (Buffer::HasInstance(chunk)) {
        n = Buffer::Length(chunk);
        memcpy(data, Buffer::Data(chunk), n);
      } else {
        auto enc = static_cast<encoding>(items[2 * i + 1].toInt32());
        n = StringBytes::Write(cx, data, storage - offset, chunk, enc);
      }
      offset += n;
    }
    bufs[i] = uv_buf_init(data, static_cast<unsigned>(n));
    bytes += n;
  }

  // The list of uv_buf_t may live on this stack, because libuv copies the list when it queues a
  // write. The bytes it points to are not copied and must stay valid until AfterWrite.
  int err = wrap->DispatchWrite(w, req, bufs, count, nullptr);
  if (!wrap->FinishWriteRequest(req, bytes)) return false;
  return SetStatus(args, err);
}

void StreamWrap::AfterWrite(uv_write_t* req, int status) {
  auto* w = ReqWrap<uv_write_t>::From<WriteWrap>(req);
  StreamWrap* wrap = w->stream();
  CHECK(!w->IsWeak());
  CHECK(!wrap->IsWeak());
  Environment* env = w->env();
  if (status == 0) env->part<StreamPoll>()->Touch();
  JSContext* cx = env->cx();
  JSAutoRealm ar(cx, env->global());
  // Rooted separately, since the object is needed for the property change and the callback
  // arguments below.
  JS::RootedObject req_object(cx, w->object());
  JS::ObjectOpResult deleted;
  if (!JS_DeletePropertyById(cx, req_object, env->handle_string(), deleted))
    JS_ClearPendingException(cx);
  // The layer comes before script, so with the default layer the queue size on the handle is
  // already up to date when oncomplete runs.
  wrap->callbacks_->AfterWrite(w);
  if (!wrap->IsClosingAtExit()) {
    JS::RootedValueArray<4> argv(cx);
    argv[0].setInt32(status);
    argv[1].setObject(*wrap->object());
    argv[2].setObject(*req_object);
    // The fourth argument stays undefined unless the layer has error text.
    if (const char* text = wrap->callbacks_->Error()) {
      JSString* s = JS_NewStringCopyZ(cx, text);
      if (s) argv[3].setString(s);
    }
    JS::RootedValue rval(cx);
    w->MakeCallback(env->oncomplete_string(), argv, &rval);
  }
  // Last, because the callback above still uses the request; it also runs when script was skipped
  // at exit.
  w->Dispose();
}

// --- binding ---------------------------------------------------------------------------

bool DefineStreamProperties(JSContext* cx, JS::HandleObject prototype) {
  JS::RootedObject getter(cx, JS_GetFunctionObject(JS_NewFunction(cx, GetFD, 0, 0, "fd")));
  JS::RootedObject no_setter(cx);
  // An accessor without a setter: `fd` is asked from the handle at each access, so it turns to -1
  // once the handle is closed, and script cannot redefine it on the prototype.
  return getter && JS_DefineProperty(cx, prototype, "fd", getter, no_setter,
                                     JSPROP_ENUMERATE | JSPROP_PERMANENT);
}

namespace {

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  // The prototypes are not needed afterwards, so one root serves for both classes; a failure in
  // the first leaves out the second.
  return DefineWrapperClass(cx, target, &kShutdownWrapClass, NewRequestObject<&kShutdownWrapClass>,
                            0, nullptr, &proto) &&
         DefineWrapperClass(cx, target, &kWriteWrapClass, NewRequestObject<&kWriteWrapClass>, 0,
                            nullptr, &proto);
}

BuiltinBinding binding("stream_wrap", Initialize);

}  // namespace

}  // namespace kesh
