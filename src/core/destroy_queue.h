// The ids of async resources that ended, handed to script's destroy hooks in one call per loop
// iteration, so that an ending resource costs one append while destroy hooks listen.
#ifndef KESH_DESTROY_QUEUE_H_
#define KESH_DESTROY_QUEUE_H_

#include <jsapi.h>
#include <uv.h>

#include <vector>

#include "core/env.h"

namespace kesh {

class DestroyQueue : public EnvironmentPart {
 public:
  explicit DestroyQueue(Environment* env);

  // Script's receiver of the ids: callback(ids).
  void set_callback(JSObject* callback) { callback_ = callback; }
  // Emits `id` once the running callback and its ticks are over.
  void Push(double id);

 private:
  static void OnIdle(uv_idle_t* idle);

  Environment* env_;
  uv_idle_t idle_;  // active while ids wait: it also keeps the loop from blocking on them
  std::vector<double> ids_;
  JS::PersistentRooted<JSObject*> callback_;
};

}  // namespace kesh

#endif  // KESH_DESTROY_QUEUE_H_
