// The timer_wrap binding: `Timer`, one libuv timer whose expiry calls the object's element 0.
#include <uv.h>

#include <cmath>

#include "core/binding.h"
#include "core/handle_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

// The index under which a timer object keeps its expiry function.
constexpr uint32_t kOnTimeout = 0;

// A millisecond count from script; negative and NaN values mean "now".
bool ToMilliseconds(JSContext* cx, JS::HandleValue v, uint64_t* out) {
  double d = 0;
  // Conversion can run script, such as a valueOf method, and can throw. On false the exception is
  // pending and *out is left as it was.
  if (!JS::ToNumber(cx, v, &d)) return false;
  // Fractions drop toward zero, so 1.9 becomes 1 and 0.9 becomes 0. The bound below keeps the cast
  // defined: from 1.8e19 up, infinity included, the result is UINT64_MAX.
  d = std::trunc(d);
  *out = d > 0 ? (d < 1.8e19 ? static_cast<uint64_t>(d) : UINT64_MAX) : 0;
  return true;
}

class TimerWrap : public HandleWrap {
 public:
  static const JSClass kClass;

  TimerWrap(Environment* env, JS::HandleObject object)
      : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(&handle_), PROVIDER_TIMERWRAP) {
    // The base class got only the address of handle_; the handle becomes a usable libuv timer
    // here.
    CHECK(uv_timer_init(env->event_loop(), &handle_) == 0);
  }

  // Timer.now() -> the loop's clock in milliseconds
  static bool Now(JSContext* cx, unsigned argc, JS::Value* vp) {
    uv_loop_t* loop = Environment::GetCurrent(cx)->event_loop();
    // libuv caches the loop's time, so without this refresh a long-running callback would keep
    // reading the same old value.
    uv_update_time(loop);
    JS::CallArgsFromVp(argc, vp).rval().setNumber(static_cast<double>(uv_now(loop)));
    return true;
  }

  // start(timeout, repeat) -> status
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint64_t timeout = 0, repeat = 0;
    // Both arguments are converted before the wrap is looked up, because script run by a
    // conversion could close this timer. A missing argument is undefined, thus NaN, thus 0.
    if (!ToMilliseconds(cx, args.get(0), &timeout) || !ToMilliseconds(cx, args.get(1), &repeat))
      return false;
    TimerWrap* wrap = UnwrapAlive<TimerWrap>(args);
    // A repeat of 0 makes the timer fire once. Without a live wrap, script gets UV_EBADF as the
    // status, not an exception.
    args.rval().setInt32(wrap ? uv_timer_start(&wrap->handle_, OnTimeout, timeout, repeat) : UV_EBADF);
    return true;
  }

  // setRepeat(ms)
  static bool SetRepeat(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint64_t repeat = 0;
    if (!ToMilliseconds(cx, args.get(0), &repeat)) return false;
    // An expiry already scheduled keeps its time; the new interval counts from the one after it.
    if (TimerWrap* wrap = UnwrapAlive<TimerWrap>(args)) uv_timer_set_repeat(&wrap->handle_, repeat);
    args.rval().setUndefined();
    return true;
  }

  // getRepeat() -> ms
  static bool GetRepeat(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TimerWrap* wrap = UnwrapAlive<TimerWrap>(args);
    // 0 means either a timer that does not repeat or one with no live wrap.
    args.rval().setNumber(wrap ? static_cast<double>(uv_timer_get_repeat(&wrap->handle_)) : 0.0);
    return true;
  }

 private:
  static void OnTimeout(uv_timer_t* handle) {
    auto* wrap = FromHandle<TimerWrap>(handle);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    // The loop calls this from outside script, so the realm must be entered before the callback
    // runs.
    JSAutoRealm ar(cx, env->global());
    JS::RootedValue rval(cx);
    wrap->MakeCallback(kOnTimeout, JS::HandleValueArray::empty(), &rval);
  }

  // libuv links this memory into its loop, so it must stay in place until the handle's close
  // callback has run.
  uv_timer_t handle_;
};

const JSClass TimerWrap::kClass = MakeWrapperClass("Timer");

// again restarts a timer with its repeat value as the timeout, and gives UV_EINVAL if it was never
// started.
const JSFunctionSpec kMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("start", TimerWrap::Start, 2, JSPROP_ENUMERATE),
    JS_FN("stop", (HandleWrap::StatusMethod<TimerWrap, uv_timer_t, uv_timer_stop>), 0,
          JSPROP_ENUMERATE),
    JS_FN("again", (HandleWrap::StatusMethod<TimerWrap, uv_timer_t, uv_timer_again>), 0,
          JSPROP_ENUMERATE),
    JS_FN("setRepeat", TimerWrap::SetRepeat, 1, JSPROP_ENUMERATE),
    JS_FN("getRepeat", TimerWrap::GetRepeat, 0, JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx, DefineWrapperClass(cx, target, &TimerWrap::kClass,
                                               NewHandleObject<TimerWrap>, 0, kMethods, &proto));
  // now goes on the constructor, as it needs no timer.
  return ctor && SetMethod(cx, ctor, "now", TimerWrap::Now) &&
         DefineConstant(cx, ctor, "kOnTimeout", kOnTimeout);
}

BuiltinBinding binding("timer_wrap", Initialize);

}  // namespace

}  // namespace kesh
