// The tty_wrap binding: `TTY`, a stream over a libuv terminal handle, and what kind of handle
// a descriptor is.
#include <uv.h>

#include <js/Array.h>

#include "core/args.h"
#include "core/binding.h"
#include "core/errors.h"
#include "stream/stream_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

bool DescriptorArgument(JSContext* cx, const JS::CallArgs& args, int32_t* fd) {
  if (!JS::ToInt32(cx, args.get(0), fd)) return false;
  if (*fd < 0) return ThrowTypeError(cx, "fd must be a non-negative integer");
  return true;
}

class TTYWrap : public StreamWrap {
 public:
  static const JSClass kClass;

  // `*err` is libuv's status of making the handle; on failure the handle was never made.
  TTYWrap(Environment* env, JS::HandleObject object, int fd, bool readable, int* err)
      : StreamWrap(env, object, reinterpret_cast<uv_stream_t*>(&handle_), PROVIDER_TTYWRAP) {
    *err = uv_tty_init(env->event_loop(), &handle_, fd, readable);
    if (*err) return;
    // Output to a terminal is written at once: whatever was written before the process
    // ends reaches the screen, in order with other writers of the same terminal.
    if (!readable) uv_stream_set_blocking(reinterpret_cast<uv_stream_t*>(&handle_), 1);
    UpdateWriteQueueSize();
  }

  // new TTY(fd, readable); a descriptor that cannot be a stream throws.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t fd = 0;
    if (!DescriptorArgument(cx, args, &fd)) return false;
    JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
    if (!object) return false;
    int err = 0;
    auto* wrap = new TTYWrap(Environment::GetCurrent(cx), object, fd, args.get(1).isTrue(), &err);
    if (err) {
      // Nothing to close: the wrapper goes at once.
      wrap->MakeWeak();
      delete wrap;
      return ThrowUVException(cx, err, "uv_tty_init");
    }
    args.rval().setObject(*object);
    return true;
  }

  // getWindowSize(array) -> status; fills [columns, rows]
  static bool GetWindowSize(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool is_array = false;
    if (!CheckArgs(cx, args, {{ArgType::kObject, "size must be an array"}})) return false;
    JS::RootedObject out(cx, &args[0].toObject());
    if (!JS::IsArrayObject(cx, out, &is_array)) return false;
    if (!is_array) return ThrowTypeError(cx, "size must be an array");
    TTYWrap* wrap = UnwrapAlive<TTYWrap>(args);
    int width = 0, height = 0;
    int err = wrap ? uv_tty_get_winsize(&wrap->handle_, &width, &height) : UV_EBADF;
    if (err == 0 && !(JS_SetElement(cx, out, 0, width) && JS_SetElement(cx, out, 1, height)))
      return false;
    args.rval().setInt32(err);
    return true;
  }

  // setRawMode(flag) -> status
  static bool SetRawMode(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TTYWrap* wrap = UnwrapAlive<TTYWrap>(args);
    uv_tty_mode_t mode = args.get(0).isTrue() ? UV_TTY_MODE_RAW : UV_TTY_MODE_NORMAL;
    args.rval().setInt32(wrap ? uv_tty_set_mode(&wrap->handle_, mode) : UV_EBADF);
    return true;
  }

  static const JSFunctionSpec kMethods[];

 private:

  uv_tty_t handle_;
};

const JSClass TTYWrap::kClass = MakeWrapperClass("TTY");

const JSFunctionSpec TTYWrap::kMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("readStart", StreamWrap::ReadStart, 0, JSPROP_ENUMERATE),
    JS_FN("readStop", StreamWrap::ReadStop, 0, JSPROP_ENUMERATE),
    JS_FN("writeBuffer", StreamWrap::WriteBuffer, 2, JSPROP_ENUMERATE),
    JS_FN("writeAsciiString", StreamWrap::WriteAsciiString, 2, JSPROP_ENUMERATE),
    JS_FN("writeUtf8String", StreamWrap::WriteUtf8String, 2, JSPROP_ENUMERATE),
    JS_FN("writeUcs2String", StreamWrap::WriteUcs2String, 2, JSPROP_ENUMERATE),
    JS_FN("writeBinaryString", StreamWrap::WriteBinaryString, 2, JSPROP_ENUMERATE),
    JS_FN("getWindowSize", TTYWrap::GetWindowSize, 1, JSPROP_ENUMERATE),
    JS_FN("setRawMode", TTYWrap::SetRawMode, 1, JSPROP_ENUMERATE),
    JS_FS_END};

// guessHandleType(fd) -> 'TCP', 'TTY', 'UDP', 'FILE', 'PIPE' or 'UNKNOWN'
bool GuessHandleType(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = 0;
  if (!DescriptorArgument(cx, args, &fd)) return false;
  const char* type;
  switch (uv_guess_handle(fd)) {
    case UV_TCP: type = "TCP"; break;
    case UV_TTY: type = "TTY"; break;
    case UV_UDP: type = "UDP"; break;
    case UV_FILE: type = "FILE"; break;
    case UV_NAMED_PIPE: type = "PIPE"; break;
    default: type = "UNKNOWN"; break;
  }
  JSString* s = JS_NewStringCopyZ(cx, type);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// isTTY(fd) -> whether fd is a terminal
bool IsTTY(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = 0;
  if (!DescriptorArgument(cx, args, &fd)) return false;
  args.rval().setBoolean(uv_guess_handle(fd) == UV_TTY);
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx, DefineWrapperClass(cx, target, &TTYWrap::kClass, TTYWrap::New, 2,
                                               TTYWrap::kMethods, &proto));
  if (!ctor || !DefineStreamProperties(cx, proto)) return false;
  Environment::GetCurrent(cx)->set_tty_constructor_function(ctor);
  return SetMethod(cx, target, "guessHandleType", GuessHandleType, 1) &&
         SetMethod(cx, target, "isTTY", IsTTY, 1);
}

BuiltinBinding binding("tty_wrap", Initialize);

}  // namespace

}  // namespace kesh
