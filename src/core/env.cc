/*
 * Sets up and tears down the interned string ids of a context and the state of a global, which is
 * found again through the realm's private pointer. Handles such as the immediate ones live inside
 * the Environment, so CleanupHandles must run the loop until their close callbacks have fired
 * before the destructor frees that memory. Parts are destroyed while the realm still points here.
 */
#include "core/env.h"

#include <js/Realm.h>
#include <js/Symbol.h>

#include <utility>

#include <algorithm>

#include "core/handle_wrap.h"
#include "core/util.h"

namespace kesh {

IsolateData::IsolateData(JSContext* cx, uv_loop_t* loop, MicrotaskQueue* microtasks)
    : loop_(loop), microtasks_(microtasks) {
  static const char* const kTexts[] = {
#define V(name, text) text,
      KESH_INTERNED_STRINGS(V)
#undef V
  };
  // The texts and the StringIndex enum expand from the same list, so position i means the same
  // string in both.
  for (int i = 0; i < kStringCount; i++) {
    JSString* atom = JS_AtomizeAndPinString(cx, kTexts[i]);
    CHECK(atom != nullptr);
    ids_[i] = JS::PropertyKey::fromPinnedString(atom);
  }
}

Environment::Environment(JSContext* cx, JS::HandleObject global)
    : cx_(cx), isolate_data_(IsolateData::Get(cx)), global_(cx, global), processed_symbol_(cx) {
  CHECK(isolate_data_ != nullptr);
  uv_loop_t* loop = isolate_data_->event_loop();
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), this);

  JS::RootedString desc(cx, JS_NewStringCopyZ(cx, "processed"));
  CHECK(desc != nullptr);
  processed_symbol_ = JS::NewSymbol(cx, desc);
  CHECK(processed_symbol_ != nullptr);

  uv_check_init(loop, &immediate_check_handle_);
  uv_unref(reinterpret_cast<uv_handle_t*>(&immediate_check_handle_));
  uv_idle_init(loop, &immediate_idle_handle_);
  immediate_check_handle_.data = this;
  immediate_idle_handle_.data = this;
  RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&immediate_check_handle_));
  RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&immediate_idle_handle_));
}

Environment::~Environment() {
  CHECK(cleanups_waiting_ == 0);
  // Parts may still end requests that call back into this environment's realm.
  std::vector<Made*> made;
  for (Made& m : parts_)
    if (m.part) made.push_back(&m);
  // Slots follow the first use of a type in the whole process, so they cannot give this order:
  // with order 1 in slot 0 and order 0 in slot 1, slot 0 goes first.
  std::sort(made.begin(), made.end(), [](Made* a, Made* b) { return a->order > b->order; });
  for (Made* m : made) m->part.reset();
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global_), nullptr);
}

Environment* Environment::GetCurrent(JSContext* cx) {
  return static_cast<Environment*>(JS::GetRealmPrivate(JS::GetCurrentRealmOrNull(cx)));
}

Environment* Environment::ForObject(JSObject* obj) {
  return static_cast<Environment*>(JS::GetRealmPrivate(JS::GetObjectRealmOrNull(obj)));
}

size_t Environment::NewPartSlot() {
  static size_t next = 0;
  return next++;
}

void Environment::RegisterHandleCleanup(uv_handle_t* handle) {
  // The close callback in CleanupHandles reaches the environment through data to count the handle
  // off.
  CHECK(handle->data == this);
  cleanups_.push_back(handle);
}

void Environment::CleanupHandles() {
  HandleWrap::CloseAll(this);
  for (uv_handle_t* handle : cleanups_) {
    cleanups_waiting_++;
    uv_close(handle, [](uv_handle_t* h) { static_cast<Environment*>(h->data)->cleanups_waiting_--; });
  }
  cleanups_.clear();
  while (cleanups_waiting_ > 0 || !handle_wrap_queue_.IsEmpty()) uv_run(event_loop(), UV_RUN_ONCE);
}

}  // namespace kesh
