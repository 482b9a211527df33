// Stream handles (TCP, pipes, terminals): reading with `onread`, writing buffers, strings and
// vectors with an immediate write first, shutdown, and handle passing over IPC pipes. The
// read/write layer (StreamWrapCallbacks) can be replaced, e.g. by a TLS layer that turns the
// socket bytes into cleartext.
#ifndef KESH_STREAM_WRAP_H_
#define KESH_STREAM_WRAP_H_

#include <uv.h>

#include <cstddef>

#include "core/handle_wrap.h"
#include "core/req_wrap.h"

namespace kesh {

class StreamWrap;

// A write request, built in one block together with the bytes it carries: the payload starts
// at the first 16-byte-aligned address after the wrapper.
class WriteWrap : public ReqWrap<uv_write_t> {
 public:
  // A write on `stream` for the request object `object`, with `payload` bytes of room.
  static WriteWrap* New(Environment* env, JS::HandleObject object, StreamWrap* stream,
                        size_t payload);
  // Destroys the wrapper and releases its block.
  void Dispose() { delete this; }

  // The payload, `offset` bytes in.
  char* Payload(size_t offset = 0);
  StreamWrap* stream() const { return stream_; }

  // The block is one malloc: the wrapper and its payload go together.
  static void operator delete(void* block) { free(block); }

 private:
  WriteWrap(Environment* env, JS::HandleObject object, StreamWrap* stream)
      : ReqWrap(env, object, PROVIDER_WRITEWRAP), stream_(stream) {}
  ~WriteWrap() override = default;

  StreamWrap* const stream_;
};

class ShutdownWrap : public ReqWrap<uv_shutdown_t> {
 public:
  ShutdownWrap(Environment* env, JS::HandleObject object)
      : ReqWrap(env, object, PROVIDER_SHUTDOWNWRAP) {}
};

// The read/write layer of one stream. The default one talks to libuv directly; a
// replacement is constructed from the layer it replaces and serves the same stream.
class StreamWrapCallbacks {
 public:
  explicit StreamWrapCallbacks(StreamWrap* wrap) : wrap_(wrap) {}
  explicit StreamWrapCallbacks(StreamWrapCallbacks* old) : wrap_(old->wrap_) {}
  // A layer that is still installed somewhere detaches itself, so that its stream falls
  // back to the default layer instead of calling a freed one.
  virtual ~StreamWrapCallbacks();
  StreamWrapCallbacks(const StreamWrapCallbacks&) = delete;
  StreamWrapCallbacks& operator=(const StreamWrapCallbacks&) = delete;

  // Error text for the write just issued or completed, or null.
  virtual const char* Error();
  // Writes what the stream takes at once; *bufs and *count are advanced past what was
  // written (count 0: everything). Nothing written is still success.
  virtual int TryWrite(uv_buf_t** bufs, size_t* count);
  virtual int DoWrite(WriteWrap* w, uv_buf_t* bufs, size_t count, uv_stream_t* send_handle,
                      uv_write_cb cb);
  virtual void AfterWrite(WriteWrap* w);
  virtual void DoAlloc(uv_handle_t* handle, size_t suggested_size, uv_buf_t* buf);
  // Called with the realm entered.
  virtual void DoRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf,
                      uv_handle_type pending);
  virtual int DoShutdown(ShutdownWrap* req_wrap, uv_shutdown_cb cb);

  // The stream this layer serves; null once the stream is gone.
  StreamWrap* wrap() const { return wrap_; }

 private:
  friend class StreamWrap;
  StreamWrap* wrap_;
};

class StreamWrap : public HandleWrap {
 public:
  // Prototype methods of the stream classes; each returns 0 or a negative libuv error.
  static bool ReadStart(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool ReadStop(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Shutdown(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool WriteBuffer(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool WriteAsciiString(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool WriteUtf8String(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool WriteUcs2String(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool WriteBinaryString(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Writev(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetBlocking(JSContext* cx, unsigned argc, JS::Value* vp);

  uv_stream_t* stream() const { return stream_; }
  bool IsIPCPipe() const;
  // The descriptor, or -1 once closing.
  int GetFD() const;

  StreamWrapCallbacks* callbacks() const { return callbacks_; }
  // Makes `layer` current. The previous layer is deleted unless it is the default one or
  // owned elsewhere; a layer owned elsewhere is never deleted here.
  void InstallCallbacks(StreamWrapCallbacks* layer, bool owned_elsewhere);

  // Sets the object's `writeQueueSize` to the bytes libuv holds for writing.
  void UpdateWriteQueueSize();

  // Calls the object's `onread` (nread, buffer, received handle).
  void EmitRead(ssize_t nread, JS::HandleValue buffer = JS::UndefinedHandleValue,
                JS::HandleValue handle = JS::UndefinedHandleValue);

  static void AfterWrite(uv_write_t* req, int status);
  static void AfterShutdown(uv_shutdown_t* req, int status);

 protected:
  // `stream` is a member of the derived class, initialised by its constructor body.
  StreamWrap(Environment* env, JS::HandleObject object, uv_stream_t* stream,
             ProviderType provider, AsyncWrap* parent = nullptr);
  ~StreamWrap() override;

 private:
  friend class StreamWrapCallbacks;
  static void OnAlloc(uv_handle_t* handle, size_t suggested_size, uv_buf_t* buf);
  static void OnRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf);
  template <int kEncoding>
  static bool WriteString(JSContext* cx, unsigned argc, JS::Value* vp);
  // Hands a write to the layer; one that fails to queue is destroyed at once, one that is
  // queued marks its request `async`.
  int DispatchWrite(WriteWrap* w, JS::HandleObject req, uv_buf_t* bufs, size_t count,
                    uv_stream_t* send_handle);
  // Sets `error` on the request when the layer has error text, and `bytes`.
  bool FinishWriteRequest(JS::HandleObject req, size_t bytes);
  void DetachCallbacks(StreamWrapCallbacks* layer);

  uv_stream_t* const stream_;
  StreamWrapCallbacks default_callbacks_;
  StreamWrapCallbacks* callbacks_;
  bool callbacks_owned_elsewhere_ = false;
};

// The `fd` accessor of the stream classes, on their prototype.
bool DefineStreamProperties(JSContext* cx, JS::HandleObject prototype);

}  // namespace kesh

#endif  // KESH_STREAM_WRAP_H_
