#include "core/microtask_queue.h"

#include <js/CallAndConstruct.h>
#include <js/WeakMap.h>
#include <jsfriendapi.h>

#include <cstring>

#include "core/errors.h"

namespace kesh {

namespace {

// An await's job has no promise of its own: the promise of the async function that awaits
// stands for it. It is reached through the job's reaction record and the function's generator,
// which only this engine version lays out so; the class names are checked first, so that
// another layout loses the context and never reads out of bounds.
JSObject* AwaitingPromise(JSContext* cx, JSObject* job) {
  if (!js::IsFunctionObject(job) || !js::FunctionHasNativeReserved(job)) return nullptr;
  const JS::Value& record = js::GetFunctionNativeReserved(job, 0);
  if (!record.isObject()) return nullptr;
  const JSClass* record_class = JS::GetClass(&record.toObject());
  const uint32_t kGeneratorSlot = 7, kPromiseSlot = 5;
  if (strcmp(record_class->name, "PromiseReactionRecord") != 0 ||
      JSCLASS_RESERVED_SLOTS(record_class) <= kGeneratorSlot)
    return nullptr;
  JS::Value generator = JS::GetReservedSlot(&record.toObject(), kGeneratorSlot);
  if (!generator.isObject()) return nullptr;
  const JSClass* generator_class = JS::GetClass(&generator.toObject());
  if (strcmp(generator_class->name, "AsyncFunctionGenerator") != 0 ||
      JSCLASS_RESERVED_SLOTS(generator_class) <= kPromiseSlot)
    return nullptr;
  JS::Value promise = JS::GetReservedSlot(&generator.toObject(), kPromiseSlot);
  if (!promise.isObject()) return nullptr;
  JS::RootedObject object(cx, &promise.toObject());
  return JS::IsPromiseObject(object) ? object.get() : nullptr;
}

}  // namespace

class MicrotaskQueue::Saved : public JS::JobQueue::SavedJobQueue {
 public:
  Saved(JSContext* cx, MicrotaskQueue* q)
      : queue_(q), saved_(cx), saved_contexts_(cx), saved_awaiting_(cx), saved_running_(q->running_) {
    std::swap(saved_.get(), q->queue_.get());
    std::swap(saved_contexts_.get(), q->contexts_.get());
    std::swap(saved_awaiting_.get(), q->awaiting_.get());
    q->pending_ = 0;
    q->running_ = kNotRunning;
  }
  ~Saved() override {
    std::swap(saved_.get(), queue_->queue_.get());
    std::swap(saved_contexts_.get(), queue_->contexts_.get());
    std::swap(saved_awaiting_.get(), queue_->awaiting_.get());
    queue_->pending_ = !queue_->queue_.empty();
    queue_->running_ = saved_running_;
  }

 private:
  MicrotaskQueue* queue_;
  JS::PersistentRooted<ObjectVector> saved_;
  JS::PersistentRooted<ObjectVector> saved_contexts_;
  JS::PersistentRooted<ObjectVector> saved_awaiting_;
  size_t saved_running_;
};

MicrotaskQueue::MicrotaskQueue(JSContext* cx)
    : queue_(cx),
      contexts_(cx),
      awaiting_(cx),
      holder_(cx),
      watch_(cx),
      promise_contexts_(cx),
      job_runner_(cx),
      rejections_(cx) {}

JSObject* MicrotaskQueue::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool MicrotaskQueue::ContextOf(JSContext* cx, JS::HandleObject promise,
                               JS::MutableHandleValue context) {
  JS::RootedObject map(cx, promise_contexts_);
  return JS::GetWeakMapEntry(cx, map, promise, context);
}

bool MicrotaskQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject promise,
                                       JS::HandleObject job, JS::HandleObject,
                                       JS::HandleObject) {
  if (!queue_.append(job)) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  if (holder_) {
    JS::RootedValue context(cx);
    JS::RootedObject awaiting(cx);
    if (promise_contexts_) {
      awaiting = promise ? nullptr : AwaitingPromise(cx, job);
      JS::RootedObject key(cx, promise ? promise.get() : awaiting.get());
      // An await inside the job that runs now takes the context the job has come to.
      bool inside = awaiting && running_ < awaiting_.length() && awaiting_[running_] == awaiting;
      if (key && !inside && !ContextOf(cx, key, &context)) return false;
    }
    if (!context.isObject() && !JS_GetElement(cx, holder_, 0, &context)) return false;
    if (!contexts_.append(context.isObject() ? &context.toObject() : nullptr) ||
        !awaiting_.append(awaiting)) {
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
    if (!contexts_.append(context.isObject() ? &context.toObject() : nullptr) ||
        !awaiting_.append(nullptr)) {
      JS_ReportOutOfMemory(cx);
      return false;
    }
  }
  holder_ = holder;
  return true;
}

bool MicrotaskQueue::SetPromiseHooks(JSContext* cx, JS::HandleObject global,
                                     JS::HandleObject init, JS::HandleObject settled,
                                     JS::HandleObject run) {
  job_runner_ = run;
  return watch_.SetHooks(cx, global, init, settled);
}

// Runs job i in its context, once async context is in use; an await's job leaves its async
// function the context it ended in.
void MicrotaskQueue::RunJob(JSContext* cx, size_t i) {
  JS::RootedObject job(cx, queue_[i]);
  JSAutoRealm ar(cx, job);
  JS::RootedValue rval(cx), context(cx, JS::ObjectOrNullValue(contexts_[i]));
  running_ = i;
  bool ok;
  bool runner = job_runner_ && context.isObject();
  if (runner) {
    JS::RootedValueArray<2> args(cx);
    args[0].setObject(*job);
    args[1].set(context);
    JS::RootedValue run(cx, JS::ObjectValue(*job_runner_));
    ok = JS::Call(cx, JS::UndefinedHandleValue, run, args, &rval);
  } else {
    if (context.isObject() && !JS_SetElement(cx, holder_, 0, context)) TriggerUncaughtException(cx);
    ok = JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &rval);
  }
  running_ = kNotRunning;
  if (!ok) {
    TriggerUncaughtException(cx);
    return;
  }
  // An async function that has returned awaits no more.
  JS::RootedObject awaiting(cx);
  if (promise_contexts_ && i < awaiting_.length()) awaiting = awaiting_[i];
  bool awaits = awaiting && JS::GetPromiseState(awaiting) == JS::PromiseState::Pending;
  if (awaits && !runner && !JS_GetElement(cx, holder_, 0, &rval)) {
    TriggerUncaughtException(cx);
    return;
  }
  if (awaits && rval.isObject()) {
    JS::RootedObject map(cx, promise_contexts_);
    JS::RootedValue kept(cx);
    // Most jobs end where they began: a look costs less than an entry.
    if (!JS::GetWeakMapEntry(cx, map, awaiting, &kept) ||
        (kept != rval && !JS::SetWeakMapEntry(cx, map, awaiting, rval)))
      TriggerUncaughtException(cx);
  }
}

void MicrotaskQueue::Drain(JSContext* cx) {
  if (draining_) return;
  draining_ = true;
  JS::RootedValue outer(cx);
  if (holder_ && !JS_GetElement(cx, holder_, 0, &outer)) TriggerUncaughtException(cx);
  JS::RootedObject job(cx);
  JS::RootedValue rval(cx);
  for (size_t i = 0; i < queue_.length(); i++) {  // jobs may queue more jobs
    if (holder_) {
      RunJob(cx, i);
      continue;
    }
    job = queue_[i];
    JSAutoRealm ar(cx, job);
    if (!JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &rval))
      TriggerUncaughtException(cx);
  }
  if (holder_ && !JS_SetElement(cx, holder_, 0, outer)) TriggerUncaughtException(cx);
  queue_.clear();
  contexts_.clear();
  awaiting_.clear();
  pending_ = 0;
  draining_ = false;
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> MicrotaskQueue::saveJobQueue(JSContext* cx) {
  return js::UniquePtr<SavedJobQueue>(js_new<Saved>(cx, this));
}

}  // namespace kesh
