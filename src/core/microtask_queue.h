// The engine's promise jobs, held by the runtime and run only where it drains them.
#ifndef KESH_MICROTASK_QUEUE_H_
#define KESH_MICROTASK_QUEUE_H_

#include <jsapi.h>
#include <js/GCVector.h>
#include <js/Promise.h>

#include "core/promise_rejections.h"
#include "core/promise_watch.h"

namespace kesh {

class MicrotaskQueue : public JS::JobQueue {
 public:
  explicit MicrotaskQueue(JSContext* cx);

  JSObject* getIncumbentGlobal(JSContext* cx) override;
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                         JS::HandleObject allocation_site, JS::HandleObject incumbent) override;
  bool empty() const override { return queue_.empty(); }
  void runJobs(JSContext* cx) override { Drain(cx); }

  // Runs every queued job, including jobs queued by jobs. An error thrown by a job goes to
  // the uncaught-exception path.
  void Drain(JSContext* cx);

  // One field shared with script: non-zero while jobs are queued, so that script skips the
  // call into Drain when there is nothing to run.
  uint32_t* pending_field() { return &pending_; }

  // From now on each job runs with holder[0] set to what it was when the job was queued (the
  // async context of script), and put back after.
  bool TrackContext(JSContext* cx, JS::HandleObject holder);

  // From now on the job of a promise found in `contexts` (a WeakMap promise -> context, kept
  // by script) runs in that context: for a `then`, its derived promise; for an `await`, the
  // promise of the async function, which is given the context each of its jobs ends in.
  void TrackPromises(JS::HandleObject contexts) { promise_contexts_ = contexts; }

  // init(promise) and settled(promise) hear the promises `global` makes and settles;
  // run(job, context) -> the context the job left, runs each job that has one. Null: not used.
  bool SetPromiseHooks(JSContext* cx, JS::HandleObject global, JS::HandleObject init,
                       JS::HandleObject settled, JS::HandleObject run);

  // The promises that jobs and script rejected with no handler, waiting for script.
  PromiseRejections* rejections() { return &rejections_; }

 private:
  using ObjectVector = JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>;
  class Saved;
  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;

  bool ContextOf(JSContext* cx, JS::HandleObject promise, JS::MutableHandleValue context);
  void RunJob(JSContext* cx, size_t i);

  JS::PersistentRooted<ObjectVector> queue_;
  JS::PersistentRooted<ObjectVector> contexts_;  // beside queue_ while a holder is set
  JS::PersistentRooted<ObjectVector> awaiting_;  // the async function's promise of an await job
  JS::PersistentRooted<JSObject*> holder_;
  PromiseWatch watch_;
  JS::PersistentRooted<JSObject*> promise_contexts_;
  JS::PersistentRooted<JSObject*> job_runner_;
  size_t running_ = kNotRunning;  // index of the job that runs now
  static constexpr size_t kNotRunning = ~size_t(0);
  bool draining_ = false;
  uint32_t pending_ = 0;
  PromiseRejections rejections_;
};

}  // namespace kesh

#endif  // KESH_MICROTASK_QUEUE_H_
