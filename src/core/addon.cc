// Entry points that only addons use (see kesh_module.h); the runtime itself reaches the same
// things through the Environment.
#include "kesh_module.h"

#include "core/async_wrap.h"
#include "core/env.h"
#include "core/util.h"

namespace kesh {

namespace {

// Runs `call` in the realm of the environment that `receiver` belongs to, whichever realm the
// addon was in. The realm has to be entered first because InvokeCallback checks that the current
// environment is the one it is given. `ar` restores the old realm once `call` has returned.
template <typename Call>
bool InReceiverEnvironment(JSContext* cx, JS::HandleObject receiver, Call call) {
  Environment* env = Environment::ForObject(receiver);
  CHECK(env != nullptr);
  JSAutoRealm ar(cx, env->global());
  return call(env);
}

}  // namespace

uv_loop_t* EventLoop(JSContext* cx) { return IsolateData::Get(cx)->event_loop(); }

bool MakeCallback(JSContext* cx, JS::HandleObject receiver, JS::HandleValue fn,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  return InReceiverEnvironment(cx, receiver, [&](Environment* env) {
    // The overload for a function value takes its receiver as a value, so the object is wrapped
    // and rooted for the call.
    JS::RootedValue recv(cx, JS::ObjectValue(*receiver));
    return MakeCallback(env, recv, fn, args, rval);
  });
}

bool MakeCallback(JSContext* cx, JS::HandleObject receiver, const char* name,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  return InReceiverEnvironment(cx, receiver, [&](Environment* env) {
    return MakeCallback(env, receiver, name, args, rval);
  });
}

}  // namespace kesh
