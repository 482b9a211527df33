// The engine's promise jobs, held by the runtime and run only where it drains them.
#ifndef KESH_MICROTASK_QUEUE_H_
#define KESH_MICROTASK_QUEUE_H_

#include <jsapi.h>
#include <js/GCVector.h>
#include <js/Promise.h>

namespace kesh {

class MicrotaskQueue : public JS::JobQueue {
 public:
  explicit MicrotaskQueue(JSContext* cx) : queue_(cx) {}

  JSObject* getIncumbentGlobal(JSContext* cx) override;
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                         JS::HandleObject allocation_site, JS::HandleObject incumbent) override;
  bool empty() const override { return queue_.empty(); }
  void runJobs(JSContext* cx) override { Drain(cx); }

  // Runs every queued job, including jobs queued by jobs. An error thrown by a job goes to
  // the uncaught-exception path.
  void Drain(JSContext* cx);

 private:
  using ObjectVector = JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>;
  class Saved;
  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;

  JS::PersistentRooted<ObjectVector> queue_;
  bool draining_ = false;
};

}  // namespace kesh

#endif  // KESH_MICROTASK_QUEUE_H_
