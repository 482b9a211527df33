// The tty_wrap binding: what kind of handle a descriptor is, and whether it is a terminal.
#include <uv.h>

#include "binding.h"
#include "errors.h"
#include "util.h"

namespace kesh {

namespace {

bool DescriptorArgument(JSContext* cx, const JS::CallArgs& args, int32_t* fd) {
  if (!JS::ToInt32(cx, args.get(0), fd)) return false;
  if (*fd < 0) return ThrowTypeError(cx, "fd must be a non-negative integer");
  return true;
}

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

bool IsTTY(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = 0;
  if (!DescriptorArgument(cx, args, &fd)) return false;
  args.rval().setBoolean(uv_guess_handle(fd) == UV_TTY);
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "guessHandleType", GuessHandleType, 1) &&
         SetMethod(cx, target, "isTTY", IsTTY, 1);
}

BuiltinBinding binding("tty_wrap", Initialize);

}  // namespace

}  // namespace kesh
