// Gives memory back once the loop has gone quiet. Under load the nursery fills every few
// milliseconds; a period without a minor collection counts as quiet, and the first one after
// activity runs a collection that shrinks the heap and hands free malloc memory back.
#ifndef KESH_IDLE_COLLECTOR_H_
#define KESH_IDLE_COLLECTOR_H_

#include <uv.h>

#include <cstdint>

#include "core/env.h"

namespace kesh {

class IdleCollector : public EnvironmentPart {
 public:
  // Starts the check; its timer never keeps the loop alive and closes with the environment's
  // handles.
  explicit IdleCollector(Environment* env);

 private:
  static void OnTimer(uv_timer_t* timer);

  uv_timer_t timer_;
  uint32_t minor_collections_ = 0;  // as of the last check
  bool collected_ = false;          // nothing allocated since the last shrinking collection
};

}  // namespace kesh

#endif  // KESH_IDLE_COLLECTOR_H_
