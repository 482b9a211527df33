#include "core/microtask_queue.h"

#include <js/CallAndConstruct.h>

#include "core/errors.h"

namespace kesh {

class MicrotaskQueue::Saved : public JS::JobQueue::SavedJobQueue {
 public:
  Saved(JSContext* cx, MicrotaskQueue* q) : queue_(q), saved_(cx) {
    std::swap(saved_.get(), q->queue_.get());
    q->pending_ = 0;
  }
  ~Saved() override {
    std::swap(saved_.get(), queue_->queue_.get());
    queue_->pending_ = !queue_->queue_.empty();
  }

 private:
  MicrotaskQueue* queue_;
  JS::PersistentRooted<ObjectVector> saved_;
};

JSObject* MicrotaskQueue::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool MicrotaskQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job,
                                       JS::HandleObject, JS::HandleObject) {
  if (!queue_.append(job)) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  pending_ = 1;
  return true;
}

void MicrotaskQueue::Drain(JSContext* cx) {
  if (draining_) return;
  draining_ = true;
  JS::RootedObject job(cx);
  JS::RootedValue rval(cx);
  for (size_t i = 0; i < queue_.length(); i++) {  // jobs may queue more jobs
    job = queue_[i];
    JSAutoRealm ar(cx, job);
    if (!JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &rval))
      TriggerUncaughtException(cx);
  }
  queue_.clear();
  pending_ = 0;
  draining_ = false;
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> MicrotaskQueue::saveJobQueue(JSContext* cx) {
  return js::UniquePtr<SavedJobQueue>(js_new<Saved>(cx, this));
}

}  // namespace kesh
