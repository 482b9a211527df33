/*
 * Records the rejection events that the engine reports and hands them to the caller in one batch.
 * Track appends to two parallel lists and raises pending_; Take turns them into an array. The
 * engine holds this object's address from constructor to destructor, so the context must outlive
 * it.
 */
#include "core/promise_rejections.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/Wrapper.h>

namespace kesh {

PromiseRejections::PromiseRejections(JSContext* cx) : cx_(cx), promises_(cx) {
  JS::SetPromiseRejectionTrackerCallback(cx, Track, this);
}

PromiseRejections::~PromiseRejections() { JS::SetPromiseRejectionTrackerCallback(cx_, nullptr, nullptr); }

void PromiseRejections::Track(JSContext*, bool, JS::HandleObject promise,
                              JS::PromiseRejectionHandlingState state, void* data) {
  auto* self = static_cast<PromiseRejections*>(data);
  // Out of memory here loses the event: the engine gives the tracker no way to fail.
  if (!self->promises_.append(promise)) return;
  // Only after the promise was stored, so that both lists keep matching indexes.
  self->handled_.push_back(state == JS::PromiseRejectionHandlingState::Handled);
  self->pending_ = 1;
}

JSObject* PromiseRejections::Take(JSContext* cx) {
  JS::RootedObject list(cx, JS::NewArrayObject(cx, 0));
  if (!list) return nullptr;
  JS::RootedObject promise(cx);
  JS::RootedValue v(cx);
  uint32_t n = 0;
  for (size_t i = 0; i < promises_.length(); i++) {
    promise = promises_[i];
    v.setObject(*promise);
    if (!JS_WrapValue(cx, &v) || !JS_SetElement(cx, list, n++, v)) return nullptr;
    if (!JS_SetElement(cx, list, n++, handled_[i] ? JS::TrueHandleValue : JS::FalseHandleValue))
      return nullptr;
    v.setUndefined();
    // The reason is read in the promise's own realm, then wrapped for the caller's.
    if (!handled_[i]) {
      JSAutoRealm ar(cx, promise);
      v.set(JS::GetPromiseResult(promise));
    }
    if (!JS_WrapValue(cx, &v) || !JS_SetElement(cx, list, n++, v)) return nullptr;
  }
  // Reached only on success: a failed Take keeps its events for the next call.
  promises_.clear();
  handled_.clear();
  pending_ = 0;
  return list;
}

}  // namespace kesh
