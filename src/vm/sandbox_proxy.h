// The object a script run against a sandbox sees as its global scope: names resolve on the
// sandbox first and then on the context's own global; assignments, declarations and deletions
// go to the sandbox. Placed on the script's scope chain, it is also the script's `this`.
#ifndef KESH_SANDBOX_PROXY_H_
#define KESH_SANDBOX_PROXY_H_

#include <jsapi.h>

namespace kesh {

// Made in the realm of `global`, which must be in the sandbox's compartment.
JSObject* NewSandboxProxy(JSContext* cx, JS::HandleObject sandbox, JS::HandleObject global);

JSObject* SandboxOf(JSObject* proxy);
JSObject* GlobalOf(JSObject* proxy);

}  // namespace kesh

#endif  // KESH_SANDBOX_PROXY_H_
