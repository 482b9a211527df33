// Promises rejected with no handler, as the engine reports them. Nothing may run script while
// the engine reports, so the events are kept and handed to script after the promise jobs ran.
#ifndef KESH_PROMISE_REJECTIONS_H_
#define KESH_PROMISE_REJECTIONS_H_

#include <jsapi.h>
#include <js/GCVector.h>
#include <js/Promise.h>

#include <vector>

namespace kesh {

class PromiseRejections {
 public:
  explicit PromiseRejections(JSContext* cx);
  ~PromiseRejections();
  PromiseRejections(const PromiseRejections&) = delete;
  PromiseRejections& operator=(const PromiseRejections&) = delete;

  // The events since the last call as a flat array of [promise, handled, reason] (the reason
  // only for a rejection without a handler), and an empty record; null when it threw.
  JSObject* Take(JSContext* cx);

  // One field shared with script: non-zero while events wait.
  uint32_t* pending_field() { return &pending_; }
  bool pending() const { return pending_ != 0; }

 private:
  using ObjectVector = JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>;
  static void Track(JSContext* cx, bool muted, JS::HandleObject promise,
                    JS::PromiseRejectionHandlingState state, void* data);

  JSContext* cx_;
  JS::PersistentRooted<ObjectVector> promises_;
  std::vector<bool> handled_;
  uint32_t pending_ = 0;
};

}  // namespace kesh

#endif  // KESH_PROMISE_REJECTIONS_H_
