/*
 * Ties each request wrapper to its environment: constructing one puts any active domain on the
 * request object and appends the wrapper to the environment's queue, and GetActiveRequests later
 * walks that queue to build an array for script.
 */
#include "core/req_wrap.h"

#include <js/Array.h>

namespace kesh {

void AttachActiveDomain(Environment* env, JS::HandleObject object) {
  if (!env->using_domains() || *env->domain_flag() == 0) return;
  JSContext* cx = env->cx();
  JS::RootedObject domains(cx, env->domain_array());
  JS::RootedValue domain(cx);
  // A failure leaves the request without a domain; the operation itself goes on.
  if (!JS_GetElement(cx, domains, 0, &domain) ||
      !JS_DefinePropertyById(cx, object, env->domain_string(), domain, JSPROP_ENUMERATE))
    JS_ClearPendingException(cx);
}

ReqWrapBase::ReqWrapBase(Environment* env, JS::HandleObject object, ProviderType provider)
    : AsyncWrap(env, object, provider), list_entry_(this) {
  AttachActiveDomain(env, object);
  env->req_wrap_queue()->PushBack(&list_entry_);
}

// _getActiveRequests() -> the objects of the requests under way
bool GetActiveRequests(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedValueVector items(cx);
  bool ok = true;
  // The walk is not stopped early, so once an append fails, ok stays false and the remaining
  // wrappers are passed over. Weak wrappers are left out of the array.
  env->req_wrap_queue()->ForEach([&](ReqWrapBase* wrap) {
    if (ok && !wrap->IsWeak()) ok = items.append(JS::ObjectValue(*wrap->object()));
  });
  if (!ok) return false;
  JSObject* array = JS::NewArrayObject(cx, items);
  if (!array) return false;
  args.rval().setObject(*array);
  return true;
}

}  // namespace kesh
