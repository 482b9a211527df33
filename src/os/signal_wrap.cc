// The signal_wrap binding: `Signal`, a libuv signal watcher that calls `onsignal` (signum).
#include <uv.h>

#include "core/binding.h"
#include "core/handle_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

class SignalWrap : public HandleWrap {
 public:
  static const JSClass kClass;

  // The base receives only the address of `handle_`; the handle itself is not initialised until
  // uv_signal_init in the body.
  SignalWrap(Environment* env, JS::HandleObject object)
      : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(&handle_), PROVIDER_SIGNALWRAP) {
    CHECK(uv_signal_init(env->event_loop(), &handle_) == 0);
  }

  // start(signum) -> status
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t signum = 0;
    // The conversion can run script, which might close this handle, so the wrap is looked up only
    // afterwards.
    if (!JS::ToInt32(cx, args.get(0), &signum)) return false;
    SignalWrap* wrap = UnwrapAlive<SignalWrap>(args);
    // A failure comes back as a libuv status, not as an exception; without a live wrap the status
    // is UV_EBADF.
    args.rval().setInt32(wrap ? uv_signal_start(&wrap->handle_, OnSignal, signum) : UV_EBADF);
    return true;
  }

 private:
  static void OnSignal(uv_signal_t* handle, int signum) {
    auto* wrap = FromHandle<SignalWrap>(handle);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    // The event loop calls this outside any script call, so the global's realm is entered before
    // `onsignal` is invoked. The callback's result in `rval` is dropped.
    JSAutoRealm ar(cx, env->global());
    JS::RootedValueArray<1> args(cx);
    args[0].setInt32(signum);
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->onsignal_string(), args, &rval);
  }

  uv_signal_t handle_;
};

const JSClass SignalWrap::kClass = MakeWrapperClass("Signal");

const JSFunctionSpec kMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("start", SignalWrap::Start, 1, JSPROP_ENUMERATE),
    JS_FN("stop", (HandleWrap::StatusMethod<SignalWrap, uv_signal_t, uv_signal_stop>), 0,
          JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &SignalWrap::kClass, NewHandleObject<SignalWrap>, 0,
                            kMethods, &proto);
}

BuiltinBinding binding("signal_wrap", Initialize);

}  // namespace

}  // namespace kesh
