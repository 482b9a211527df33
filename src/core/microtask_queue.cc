#include "core/microtask_queue.h"

#include <js/CallAndConstruct.h>

#include "core/errors.h"

namespace kesh {

class MicrotaskQueue::Saved : public JS::JobQueue::SavedJobQueue {
 public:
  Saved(JSContext* cx, MicrotaskQueue* q) : queue_(q), saved_(cx), saved_contexts_(cx) {
    std::swap(saved_.get(), q->queue_.get());
    std::swap(saved_contexts_.get(), q->contexts_.get());
    q->pending_ = 0;
  }
  ~Saved() override {
    std::swap(saved_.get(), queue_->queue_.get());
    std::swap(saved_contexts_.get(), queue_->contexts_.get());
    queue_->pending_ = !queue_->queue_.empty();
  }

 private:
  MicrotaskQueue* queue_;
  JS::PersistentRooted<ObjectVector> saved_;
  JS::PersistentRooted<ObjectVector> saved_contexts_;
};

JSObject* MicrotaskQueue::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool MicrotaskQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job,
                                       JS::HandleObject, JS::HandleObject) {
  if (!queue_.append(job)) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  if (holder_) {
    JS::RootedValue context(cx);
    if (!JS_GetElement(cx, holder_, 0, &context)) return false;
    if (!contexts_.append(context.isObject() ? &context.toObject() : nullptr)) {
      queue_.popBack();
      JS_ReportOutOfMemory(cx);
      return false;
    }
  }
  pending_ = 1;
  return true;
}

bool MicrotaskQueue::TrackContext(JSContext* cx, JS::HandleObject holder) {
  if (holder_) return true;
  // Jobs queued before now run in the context of their time, unknown: the current one.
  JS::RootedValue context(cx);
  if (!JS_GetElement(cx, holder, 0, &context)) return false;
  while (contexts_.length() < queue_.length()) {
    if (!contexts_.append(context.isObject() ? &context.toObject() : nullptr)) {
      JS_ReportOutOfMemory(cx);
      return false;
    }
  }
  holder_ = holder;
  return true;
}

void MicrotaskQueue::Drain(JSContext* cx) {
  if (draining_) return;
  draining_ = true;
  JS::RootedObject job(cx);
  JS::RootedValue rval(cx), outer(cx), context(cx);
  if (holder_ && !JS_GetElement(cx, holder_, 0, &outer)) TriggerUncaughtException(cx);
  for (size_t i = 0; i < queue_.length(); i++) {  // jobs may queue more jobs
    job = queue_[i];
    JSAutoRealm ar(cx, job);
    if (holder_ && contexts_[i]) {
      context.setObject(*contexts_[i]);
      if (!JS_SetElement(cx, holder_, 0, context)) TriggerUncaughtException(cx);
    }
    if (!JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &rval))
      TriggerUncaughtException(cx);
  }
  if (holder_ && !JS_SetElement(cx, holder_, 0, outer)) TriggerUncaughtException(cx);
  queue_.clear();
  contexts_.clear();
  pending_ = 0;
  draining_ = false;
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> MicrotaskQueue::saveJobQueue(JSContext* cx) {
  return js::UniquePtr<SavedJobQueue>(js_new<Saved>(cx, this));
}

}  // namespace kesh
