// The value_state binding: what util.inspect shows of values that script cannot look into, the
// state and result of a promise and the target of a proxy.
#include <js/Array.h>
#include <js/Promise.h>
#include <js/Proxy.h>

#include "core/binding.h"
#include "core/util.h"

namespace kesh {

namespace {

// promiseState(value) -> [0 pending | 1 fulfilled | 2 rejected, result], or undefined for
// anything but a promise. Reading it marks nothing as handled.
bool PromiseState(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (!args.get(0).isObject()) return true;
  JS::RootedObject promise(cx, &args[0].toObject());
  if (!JS::IsPromiseObject(promise)) return true;
  JS::RootedValueArray<2> pair(cx);
  switch (JS::GetPromiseState(promise)) {
    case JS::PromiseState::Pending:
      pair[0].setInt32(0);
      break;
    case JS::PromiseState::Fulfilled:
      pair[0].setInt32(1);
      pair[1].set(JS::GetPromiseResult(promise));
      break;
    case JS::PromiseState::Rejected:
      pair[0].setInt32(2);
      pair[1].set(JS::GetPromiseResult(promise));
      break;
  }
  JSObject* result = JS::NewArrayObject(cx, pair);
  if (!result) return false;
  args.rval().setObject(*result);
  return true;
}

// proxyTarget(value) -> the target of a proxy (null once revoked), or undefined for anything
// else
bool ProxyTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (!args.get(0).isObject() || !js::IsScriptedProxy(&args[0].toObject())) return true;
  args.rval().setObjectOrNull(js::GetProxyTargetObject(&args[0].toObject()));
  return JS_WrapValue(cx, args.rval());
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "promiseState", PromiseState, 1) &&
         SetMethod(cx, target, "proxyTarget", ProxyTarget, 1);
}

BuiltinBinding binding("value_state", Initialize);

}  // namespace

}  // namespace kesh
