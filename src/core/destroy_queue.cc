/*
 * Collects numeric ids and passes them to a script function as one array from a libuv idle
 * callback. Push starts the idle handle with the first waiting id, and OnIdle stops it and empties
 * the list before calling script through MakeCallback. While no callback is set, ids are dropped.
 */
#include "core/destroy_queue.h"

#include <js/Array.h>

#include "core/async_wrap.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {

DestroyQueue::DestroyQueue(Environment* env) : env_(env), callback_(env->cx()) {
  uv_idle_init(env->event_loop(), &idle_);
  idle_.data = env;
  env->RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&idle_));
}

void DestroyQueue::Push(double id) {
  // At teardown the handles are closing and no script runs again.
  if (!callback_ || uv_is_closing(reinterpret_cast<uv_handle_t*>(&idle_))) return;
  if (ids_.empty()) uv_idle_start(&idle_, OnIdle);
  ids_.push_back(id);
}

void DestroyQueue::OnIdle(uv_idle_t* idle) {
  Environment* env = static_cast<Environment*>(idle->data);
  DestroyQueue* self = env->part<DestroyQueue>();
  uv_idle_stop(idle);
  std::vector<double> ids;
  // Emptying the member first lets a Push made during the callback see an empty list and start the
  // handle again for another batch.
  ids.swap(self->ids_);
  JSContext* cx = env->cx();
  JSAutoRealm ar(cx, env->global());
  JS::RootedValueVector items(cx);
  for (double id : ids) {
    if (!items.append(JS::NumberValue(id))) return FatalError("kesh::DestroyQueue", "out of memory");
  }
  JS::RootedObject array(cx, JS::NewArrayObject(cx, items));
  if (!array) return FatalError("kesh::DestroyQueue", "out of memory");
  JS::RootedValue receiver(cx, JS::ObjectValue(*env->process_object()));
  JS::RootedValue fn(cx, JS::ObjectValue(*self->callback_));
  JS::RootedValue arg(cx, JS::ObjectValue(*array)), rval(cx);
  MakeCallback(env, receiver, fn, JS::HandleValueArray(arg), &rval);
}

}  // namespace kesh
