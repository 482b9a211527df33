// The call_sites binding: the saved frames of an error or of the current stack, which script
// turns into the call sites that Error.prepareStackTrace is given.
#include <js/Exception.h>
#include <js/SavedFrameAPI.h>
#include <js/Stack.h>

#include "core/binding.h"
#include "core/saved_frames.h"
#include "core/util.h"

namespace kesh {

namespace {

// The engine keeps no more frames than this.
const uint32_t kMaxFrames = 128;

// errorFrames(error) -> the saved frames of where error was made, or null
bool ErrorFrames(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  if (!args.get(0).isObject()) return true;
  JS::RootedObject error(cx, &args[0].toObject());
  JSObject* frames = JS::ExceptionStackOrNull(error);
  if (frames) args.rval().setObject(*frames);
  return JS_WrapValue(cx, args.rval());
}

// captureFrames(fn) -> the saved frames of the caller below the newest frame of fn, or null
bool CaptureFrames(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject frames(cx);
  if (!JS::CaptureCurrentStack(cx, &frames, JS::StackCapture(JS::MaxFrames(kMaxFrames)))) return false;
  if (frames) frames = SkipFramesOf(cx, frames, args.get(0));
  args.rval().setObjectOrNull(frames);
  return !JS_IsExceptionPending(cx);
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "errorFrames", ErrorFrames, 1) &&
         SetMethod(cx, target, "captureFrames", CaptureFrames, 1);
}

BuiltinBinding binding("call_sites", Initialize);

}  // namespace

}  // namespace kesh
