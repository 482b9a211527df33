// A binding for the runtime's own tests of stream handles: `TestStream`, a stream over one end
// of a socket pair, and a replacement read/write layer that can be installed on it.
#include <js/Array.h>
#include <sys/socket.h>
#include <uv.h>

#include <cctype>
#include <cerrno>

#include "core/binding.h"
#include "core/errors.h"
#include "stream/stream_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

// The libuv pipe handle is a member, and the base class works on it through the uv_stream_t
// pointer it gets in the constructor. That pointer is passed before uv_pipe_init has run, so the
// handle is not usable until the constructor's body has done so.
class TestStream : public StreamWrap {
 public:
  static const JSClass kClass;

  TestStream(Environment* env, JS::HandleObject object, bool ipc)
      : StreamWrap(env, object, reinterpret_cast<uv_stream_t*>(&handle_), PROVIDER_PIPEWRAP) {
    // `ipc` tells libuv whether handles can be sent over the pipe along with the data.
    CHECK(uv_pipe_init(env->event_loop(), &handle_, ipc) == 0);
    UpdateWriteQueueSize();
  }

  // new TestStream(ipc)
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
    if (!object) return false;
    // The pointer is not kept here: the base constructor ties the instance to `object`, and later
    // calls find it again by unwrapping their receiver.
    new TestStream(Environment::GetCurrent(cx), object, JS::ToBoolean(args.get(0)));
    args.rval().setObject(*object);
    return true;
  }

  // open(fd) -> status
  static bool Open(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t fd = -1;
    if (!JS::ToInt32(cx, args.get(0), &fd)) return false;
    TestStream* wrap = UnwrapAlive<TestStream>(args);
    // Failures of the open come back as a libuv status for script to check, not as an exception; a
    // receiver without a live stream gives UV_EBADF.
    args.rval().setInt32(wrap ? uv_pipe_open(&wrap->handle_, fd) : UV_EBADF);
    return true;
  }

 private:
  uv_pipe_t handle_;
};

const JSClass TestStream::kClass = MakeWrapperClass("TestStream");

// Upper-cases what it reads, makes every write go through DoWrite, counts the bytes written
// and can give a write an error text.
class TestLayer : public StreamWrapCallbacks {
 public:
  explicit TestLayer(StreamWrapCallbacks* old) : StreamWrapCallbacks(old) {}

  // The text belongs to the last write, so both its request and its completion see it.
  const char* Error() override { return error_; }
  // Takes nothing and leaves the buffer list and count as they were, so the whole write is still
  // there for DoWrite.
  int TryWrite(uv_buf_t**, size_t*) override { return 0; }
  int DoWrite(WriteWrap* w, uv_buf_t* bufs, size_t count, uv_stream_t* send_handle,
              uv_write_cb cb) override {
    // Counts what was asked for, before the write is passed on and whatever its outcome: buffers
    // of 3 and 5 bytes add 8.
    for (size_t i = 0; i < count; i++) written_ += bufs[i].len;
    // Set anew for every write, so a text lasts until the next one starts. The write is still
    // passed on with its data; only the text says that it was refused.
    error_ = fail_next_ ? "test layer refused the write" : nullptr;
    fail_next_ = false;
    return StreamWrapCallbacks::DoWrite(w, bufs, count, send_handle, cb);
  }
  void DoRead(uv_stream_t* handle, ssize_t nread, const uv_buf_t* buf,
              uv_handle_type pending) override {
    // Changes the buffer in place before passing it on, so "ab1" arrives as "AB1". On an error or
    // end of stream nread is negative and the loop does not run.
    for (ssize_t i = 0; i < nread; i++) buf->base[i] = static_cast<char>(toupper(buf->base[i]));
    StreamWrapCallbacks::DoRead(handle, nread, buf, pending);
  }

  double written() const { return static_cast<double>(written_); }
  // Arms a single write, since DoWrite clears the flag; calling this twice before a write has the
  // effect of one call.
  void FailNextWrite() { fail_next_ = true; }

 private:
  size_t written_ = 0;
  bool fail_next_ = false;
  const char* error_ = nullptr;
};

// The script object of a layer installed as owned elsewhere: collecting it deletes the
// layer while its stream may still be open.
class LayerObject : public BaseObject {
 public:
  static const JSClass kClass;
  LayerObject(Environment* env, JS::HandleObject object, TestLayer* layer)
      : BaseObject(env, object), layer_(layer) {
    // Weak from the start, so the layer goes as soon as script has dropped the object and a
    // collection has run.
    MakeWeak();
  }
  // This object is the layer's only owner; the stream just points to it.
  ~LayerObject() override { delete layer_; }

  static bool Written(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    LayerObject* self = UnwrapThis<LayerObject>(cx, args);
    if (!self) return false;
    args.rval().setNumber(self->layer_->written());
    return true;
  }

  static bool FailNextWrite(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    LayerObject* self = UnwrapThis<LayerObject>(cx, args);
    if (!self) return false;
    self->layer_->FailNextWrite();
    args.rval().setUndefined();
    return true;
  }

 private:
  TestLayer* layer_;
};

const JSClass LayerObject::kClass = MakeWrapperClass("TestLayer");

const JSFunctionSpec kLayerMethods[] = {
    JS_FN("written", LayerObject::Written, 0, JSPROP_ENUMERATE),
    JS_FN("failNextWrite", LayerObject::FailNextWrite, 0, JSPROP_ENUMERATE), JS_FS_END};

// installLayer(stream) -> layer object; the layer lives as long as that object.
bool InstallLayer(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Takes any StreamWrap, not just a TestStream; other values end in the TypeError.
  auto* stream = BaseObject::Unwrap<StreamWrap>(args.get(0));
  if (!stream) return ThrowTypeError(cx, "not a stream handle");
  // Each call builds a fresh prototype, as the layer class has no constructor that script could
  // reach.
  JS::RootedObject proto(cx, JS_NewPlainObject(cx));
  if (!proto || !JS_DefineFunctions(cx, proto, kLayerMethods)) return false;
  JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, &LayerObject::kClass, proto));
  if (!object) return false;
  // Everything that can fail and return is done by now, so a failed call leaves the stream as it
  // was. The layer is built over the callbacks in use at this moment, to which it forwards, and so
  // must be made before InstallCallbacks replaces them.
  auto* layer = new TestLayer(stream->callbacks());
  new LayerObject(Environment::GetCurrent(cx), object, layer);
  // `true` marks the layer as owned elsewhere, here by the LayerObject, whose destructor deletes
  // it.
  stream->InstallCallbacks(layer, true);
  args.rval().setObject(*object);
  return true;
}

// socketpair() -> [fd, fd], a connected pair of local stream sockets.
bool SocketPair(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int fds[2];
  // SOCK_CLOEXEC keeps both ends out of programs the tests start; a copy held there would delay
  // the end of the stream.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return ThrowErrnoException(cx, errno, "socketpair");
  JS::RootedValueArray<2> items(cx);
  // The descriptors go out as plain numbers, and script hands them to open() or to
  // setSendBufferSize().
  items[0].setInt32(fds[0]);
  items[1].setInt32(fds[1]);
  JSObject* array = JS::NewArrayObject(cx, items);
  if (!array) return false;
  args.rval().setObject(*array);
  return true;
}

// setSendBufferSize(fd, bytes): a small send buffer makes writes partial.
bool SetSendBufferSize(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = -1, size = 0;
  // Both arguments are converted before the socket is touched; a conversion that throws leaves its
  // exception pending for the caller.
  if (!JS::ToInt32(cx, args.get(0), &fd) || !JS::ToInt32(cx, args.get(1), &size)) return false;
  // Linux doubles the size given and enforces a minimum, so the real buffer is larger than a very
  // small request.
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0)
    return ThrowErrnoException(cx, errno, "setsockopt");
  args.rval().setUndefined();
  return true;
}

// Apart from open, these are the shared HandleWrap and StreamWrap functions, so the tests run the
// same code as other streams. The number in each entry is the function's `length` in script, not a
// check on its arguments.
const JSFunctionSpec kStreamMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("readStart", StreamWrap::ReadStart, 0, JSPROP_ENUMERATE),
    JS_FN("readStop", StreamWrap::ReadStop, 0, JSPROP_ENUMERATE),
    JS_FN("shutdown", StreamWrap::Shutdown, 1, JSPROP_ENUMERATE),
    JS_FN("writeBuffer", StreamWrap::WriteBuffer, 2, JSPROP_ENUMERATE),
    JS_FN("writeAsciiString", StreamWrap::WriteAsciiString, 2, JSPROP_ENUMERATE),
    JS_FN("writeUtf8String", StreamWrap::WriteUtf8String, 2, JSPROP_ENUMERATE),
    JS_FN("writeUcs2String", StreamWrap::WriteUcs2String, 2, JSPROP_ENUMERATE),
    JS_FN("writeBinaryString", StreamWrap::WriteBinaryString, 2, JSPROP_ENUMERATE),
    JS_FN("writev", StreamWrap::Writev, 2, JSPROP_ENUMERATE),
    JS_FN("setBlocking", StreamWrap::SetBlocking, 1, JSPROP_ENUMERATE),
    JS_FN("open", TestStream::Open, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  // The order matters: DefineWrapperClass fills in `proto`, to which DefineStreamProperties then
  // adds. The chain stops at the first step that fails, and its false becomes the result.
  return DefineWrapperClass(cx, target, &TestStream::kClass, TestStream::New, 1, kStreamMethods,
                            &proto) &&
         DefineStreamProperties(cx, proto) && SetMethod(cx, target, "socketpair", SocketPair) &&
         SetMethod(cx, target, "setSendBufferSize", SetSendBufferSize, 2) &&
         SetMethod(cx, target, "installLayer", InstallLayer, 1);
}

BuiltinBinding binding("test_stream_wrap", Initialize);

}  // namespace

}  // namespace kesh
