/*
 * Builds a proxy whose target is the sandbox and whose reserved slot holds the global, so one
 * stateless handler serves all of them. Lookups test the sandbox for presence and fall back to the
 * global, while writes are forwarded to the sandbox alone. NewSandboxProxy fills the slot right
 * after creation, because has and get read it through GlobalOf as an object.
 */
#include "vm/sandbox_proxy.h"

#include <js/Proxy.h>
#include <js/Wrapper.h>

namespace kesh {

namespace {

enum { kGlobalSlot, kSlotCount };

const JSClass kSandboxProxyClass = PROXY_CLASS_DEF("Object", JSCLASS_HAS_RESERVED_SLOTS(kSlotCount));

// Everything not overridden here (own properties, keys, prototype) is the sandbox's.
class SandboxHandler : public js::ForwardingProxyHandler {
 public:
  static const char kFamily;
  constexpr SandboxHandler() : js::ForwardingProxyHandler(&kFamily) {}

  bool has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    JS::RootedObject sandbox(cx, SandboxOf(proxy));
    if (!JS_HasPropertyById(cx, sandbox, id, bp)) return false;
    if (*bp) return true;
    JS::RootedObject global(cx, GlobalOf(proxy));
    return JS_HasPropertyById(cx, global, id, bp);
  }

  // The sandbox or the global as a value reads as the proxy, so that the script sees one
  // global object.
  bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue, JS::HandleId id,
           JS::MutableHandleValue vp) const override {
    JS::RootedObject sandbox(cx, SandboxOf(proxy)), global(cx, GlobalOf(proxy));
    bool on_sandbox = false;
    // Presence decides, not the value: a sandbox property holding undefined still hides the
    // global's property of that name.
    if (!JS_HasPropertyById(cx, sandbox, id, &on_sandbox)) return false;
    if (!JS_GetPropertyById(cx, on_sandbox ? sandbox : global, id, vp)) return false;
    if (vp.isObject() && (&vp.toObject() == sandbox || &vp.toObject() == global))
      vp.setObject(*proxy);
    return true;
  }

  bool set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v,
           JS::HandleValue, JS::ObjectOpResult& result) const override {
    JS::RootedObject sandbox(cx, SandboxOf(proxy));
    // With the sandbox as receiver, not the proxy, a plain assignment defines the property
    // straight on the sandbox and a setter there gets it as `this`.
    JS::RootedValue receiver(cx, JS::ObjectValue(*sandbox));
    return JS_ForwardSetPropertyTo(cx, sandbox, id, v, receiver, result);
  }
};

const char SandboxHandler::kFamily = 0;
const SandboxHandler kSandboxHandler;

}  // namespace

JSObject* NewSandboxProxy(JSContext* cx, JS::HandleObject sandbox, JS::HandleObject global) {
  JS::RootedValue target(cx, JS::ObjectValue(*sandbox));
  js::ProxyOptions options;
  // A lazy prototype is asked of the handler at each use, which forwards to the sandbox, so the
  // null prototype passed below is not what script sees.
  options.setClass(&kSandboxProxyClass).setLazyProto(true);
  JSObject* proxy = js::NewProxyObject(cx, &kSandboxHandler, target, nullptr, options);
  if (proxy) js::SetProxyReservedSlot(proxy, kGlobalSlot, JS::ObjectValue(*global));
  return proxy;
}

JSObject* SandboxOf(JSObject* proxy) { return js::GetProxyTargetObject(proxy); }

JSObject* GlobalOf(JSObject* proxy) {
  return &js::GetProxyReservedSlot(proxy, kGlobalSlot).toObject();
}

}  // namespace kesh
