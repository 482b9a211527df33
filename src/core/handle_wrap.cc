/*
 * Keeps a wrapper alive for as long as libuv may touch its handle. Construction links it into the
 * environment's list; Close or CloseAll then starts the closing and clears handle_, which from
 * then on marks it as closing. The loop later runs OnClose, which may call script and then deletes
 * the wrapper, and that unlinks it.
 */
#include "core/handle_wrap.h"

#include <js/Array.h>

#include "core/util.h"

namespace kesh {

HandleWrap::HandleWrap(Environment* env, JS::HandleObject object, uv_handle_t* handle,
                       ProviderType provider, AsyncWrap* parent)
    : AsyncWrap(env, object, provider, parent), list_entry_(this), handle_(handle) {
  // Must hold a HandleWrap pointer, because FromHandle casts back to that type before going to the
  // derived class.
  handle_->data = this;
  env->handle_wrap_queue()->PushBack(&list_entry_);
}

// Deletion is valid only after MakeWeak, as OnClose does it.
HandleWrap::~HandleWrap() { CHECK(IsWeak()); }

// close([callback]): closes the handle; callback() once it is closed
bool HandleWrap::Close(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  // Null once closing has begun, so a second close does nothing and its callback is ignored.
  HandleWrap* wrap = UnwrapAlive<HandleWrap>(args);
  if (!wrap) return true;
  CHECK(!wrap->IsWeak());
  // libuv runs OnClose from a later loop turn, so the steps below still come before it.
  uv_close(wrap->handle_, OnClose);
  wrap->handle_ = nullptr;
  if (IsFunction(args.get(0))) {
    JS::RootedObject object(cx, wrap->object());
    // Storing the callback on the object keeps it reachable until OnClose calls it by the same
    // key.
    if (!JS_DefinePropertyById(cx, object, wrap->env()->close_string(), args[0], JSPROP_ENUMERATE))
      return false;
    wrap->flags_ |= kCloseCallback;
  }
  return true;
}

// ref(): the handle keeps the loop alive again
bool HandleWrap::Ref(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (HandleWrap* wrap = UnwrapAlive<HandleWrap>(args)) {
    uv_ref(wrap->handle_);
    wrap->flags_ &= ~kUnref;
  }
  return true;
}

// unref(): the handle no longer keeps the loop alive
bool HandleWrap::Unref(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (HandleWrap* wrap = UnwrapAlive<HandleWrap>(args)) {
    uv_unref(wrap->handle_);
    // IsUnreferenced reads this bit, not libuv, so both must change together.
    wrap->flags_ |= kUnref;
  }
  return true;
}

void HandleWrap::OnClose(uv_handle_t* handle) {
  auto* wrap = FromHandle<HandleWrap>(handle);
  CHECK(!wrap->IsWeak());
  CHECK(wrap->handle_ == nullptr);
  if ((wrap->flags_ & kCloseCallback) && !wrap->IsClosingAtExit()) {
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->close_string(), JS::HandleValueArray::empty(), &rval);
  }
  wrap->MakeWeak();
  delete wrap;
}

void HandleWrap::CloseAll(Environment* env) {
  env->handle_wrap_queue()->ForEach([](HandleWrap* wrap) {
    // Set before the handle test so that closes already under way skip their callback too.
    wrap->flags_ |= kClosingAtExit;
    if (!wrap->handle_) return;  // its close is already under way
    uv_close(wrap->handle_, OnClose);
    wrap->handle_ = nullptr;
  });
}

// _getActiveHandles() -> the owners of the handles that keep the loop alive
bool GetActiveHandles(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedValueVector items(cx);
  bool ok = true;
  env->handle_wrap_queue()->ForEach([&](HandleWrap* wrap) {
    // ForEach cannot stop early, so after a failure the remaining items are skipped here.
    if (!ok || wrap->IsWeak() || wrap->IsUnreferenced()) return;
    JS::RootedObject object(cx, wrap->object());
    JS::RootedValue owner(cx);
    ok = JS_GetPropertyById(cx, object, env->owner_string(), &owner);
    if (!ok) return;
    // Without an owner, the wrapper object stands for itself.
    if (owner.isUndefined()) owner.setObject(*object);
    ok = items.append(owner);
  });
  if (!ok) return false;
  JSObject* array = JS::NewArrayObject(cx, items);
  if (!array) return false;
  args.rval().setObject(*array);
  return true;
}

}  // namespace kesh
