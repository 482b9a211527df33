// Slow crypto work (key derivation, random bytes) that runs on the thread pool when script
// passes a callback and on the calling thread when it does not.
//
// A Job has `void Run()`, which may run on a pool thread and touches only the job's own
// memory and OpenSSL, and `bool Finish(JSContext*, JS::MutableHandleValue error,
// JS::MutableHandleValue result)`, which runs on the loop thread and makes the (error,
// result) pair that the callback gets (error null or undefined on success); false when the
// engine failed.
#ifndef KESH_CRYPTO_CRYPTO_JOB_H_
#define KESH_CRYPTO_CRYPTO_JOB_H_

#include <uv.h>

#include <utility>

#include "core/errors.h"
#include "core/req_wrap.h"

namespace kesh {
namespace crypto {

template <typename Job>
class CryptoRequest : public ReqWrap<uv_work_t> {
 public:
  static const JSClass kClass;

  // Queues the job; the callback becomes the request object's `ondone`, called with
  // (error, result) once the job is done. `request` gets the request object.
  static bool Queue(JSContext* cx, Job job, JS::HandleValue callback,
                    JS::MutableHandleValue request) {
    Environment* env = Environment::GetCurrent(cx);
    JS::RootedObject object(cx, JS_NewObject(cx, &kClass));
    if (!object || !JS_DefinePropertyById(cx, object, env->ondone_string(), callback,
                                          JSPROP_ENUMERATE))
      return false;
    auto* wrap = new CryptoRequest(env, object, std::move(job));
    // Before queueing: the pool thread finds the job through the request's data.
    wrap->Dispatched();
    CHECK(uv_queue_work(env->event_loop(), wrap->req(), Work, After) == 0);
    request.setObject(*object);
    return true;
  }

  // Runs the job at once: `result` gets its result, or its error is thrown.
  static bool RunNow(JSContext* cx, Job job, JS::MutableHandleValue result) {
    job.Run();
    JS::RootedValue error(cx);
    if (!job.Finish(cx, &error, result)) return false;
    if (error.isNullOrUndefined()) return true;
    JS_SetPendingException(cx, error);
    return false;
  }

 private:
  CryptoRequest(Environment* env, JS::HandleObject object, Job job)
      : ReqWrap(env, object, PROVIDER_CRYPTO), job_(std::move(job)) {}

  static void Work(uv_work_t* req) { From<CryptoRequest>(req)->job_.Run(); }

  static void After(uv_work_t* req, int status) {
    CHECK(status == 0);
    CryptoRequest* wrap = From<CryptoRequest>(req);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm realm(cx, env->global());
    JS::RootedValueArray<2> argv(cx);
    if (wrap->job_.Finish(cx, argv[0], argv[1])) {
      JS::RootedValue rval(cx);
      wrap->MakeCallback(env->ondone_string(), argv, &rval);
    } else {
      TriggerUncaughtException(cx);
    }
    delete wrap;
  }

  Job job_;
};

template <typename Job>
const JSClass CryptoRequest<Job>::kClass = MakeRequestClass(Job::kName);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_CRYPTO_JOB_H_
