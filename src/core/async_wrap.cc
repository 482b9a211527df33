/*
 * Carries calls from native code into script, with domains, async hooks and the queues that must
 * run afterwards. The free MakeCallback overloads and the AsyncWrap members resolve a callback,
 * decide whether hooks apply, and meet in InvokeCallback, which ends in ProcessTicks when the call
 * succeeds. AsyncWrap asks the init hook for an id at construction and hands that id to the
 * DestroyQueue when the resource ends. The binding at the end lets script install the hooks, whose
 * functions and flags are kept in the Environment.
 */
#include "core/async_wrap.h"

#include <js/ArrayBuffer.h>
#include <js/CallAndConstruct.h>
#include <js/WeakMap.h>
#include <js/experimental/TypedData.h>

#include "core/args.h"
#include "core/binding.h"
#include "core/destroy_queue.h"
#include "core/errors.h"
#include "core/microtask_queue.h"
#include "core/util.h"

namespace kesh {

namespace {

// Where a hook that throws is reported: the free or the member form.
const char kPlainSite[] = "kesh::MakeCallback";
const char kWrapSite[] = "kesh::AsyncWrap::MakeCallback";

// Hooks have no error path: one that throws ends in FatalError with `location` and `message`
// instead of reaching the uncaught-exception handling. The hook must be set, because a null one
// becomes a null value, which cannot be called.
void CallHookOrDie(Environment* env, JSObject* hook, JS::HandleValue receiver,
                   const char* location, const char* message) {
  JSContext* cx = env->cx();
  JS::RootedValue fn(cx, JS::ObjectOrNullValue(hook));
  JS::RootedValue rval(cx);
  if (!JS::Call(cx, receiver, fn, JS::HandleValueArray::empty(), &rval)) FatalError(location, message);
}

// Calls domain[method]() when it is a function. False when it threw (already reported).
bool CallDomainMethod(Environment* env, JS::HandleObject domain, JS::HandleId method) {
  JSContext* cx = env->cx();
  JS::RootedValue fn(cx), rval(cx);
  // A domain that lacks the method counts as success. Only a failed property read or a throwing
  // call falls through to the report below.
  if (JS_GetPropertyById(cx, domain, method, &fn) &&
      (!IsFunction(fn) || JS_CallFunctionValue(cx, domain, fn, JS::HandleValueArray::empty(), &rval)))
    return true;
  TriggerUncaughtException(cx);
  return false;
}

// Runs microtasks and the next-tick queue after a callback returned.
bool ProcessTicks(Environment* env, JS::MutableHandleValue rval) {
  JSContext* cx = env->cx();
  Environment::TickInfo* tick = env->tick_info();
  // A callback made while the tick callback is running leaves the queues to that outer run.
  if (tick->in_tick) return true;
  // Microtasks are drained here only when no tick is waiting. A drained job can queue a tick, so
  // the length is read again below: it may be 0 before the drain and 1 after it, and then the tick
  // callback runs.
  if (tick->length() == 0) env->microtasks()->Drain(cx);
  // Rejections left without a handler are reported by the tick callback.
  if (tick->length() == 0 && !env->microtasks()->rejections()->pending()) {
    tick->set_index(0);
    return true;
  }
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue fn(cx, JS::ObjectOrNullValue(env->tick_callback_function()));
  JS::RootedValue ignored(cx);
  // The flag must cover the whole call, or a nested MakeCallback would start the tick callback
  // again. A script exception comes back as a false result, so the flag is cleared on failure too.
  tick->in_tick = true;
  bool ok = JS_CallFunctionValue(cx, process, fn, JS::HandleValueArray::empty(), &ignored);
  tick->in_tick = false;
  if (ok) return true;
  TriggerUncaughtException(cx);
  // `rval` still holds what the callback returned, and a false result promises undefined.
  rval.setUndefined();
  return false;
}

// The common path of all MakeCallback forms: domain enter, pre hook, call, post hook, domain exit,
// ticks. The caller decides `hooks`; `site` only names the place in a fatal hook error.
// `stop_on_throw` makes a throwing callback end the function at once. Exceptions are reported
// here, so a false result leaves the caller nothing to report.
bool InvokeCallback(Environment* env, JS::HandleValue receiver, JS::HandleValue fn,
                    const JS::HandleValueArray& args, JS::MutableHandleValue rval, bool hooks,
                    const char* site, bool stop_on_throw) {
  JSContext* cx = env->cx();
  // The caller must already be in the realm of `env`; addon calls enter it in
  // InReceiverEnvironment.
  CHECK(Environment::GetCurrent(cx) == env);
  rval.setUndefined();

  JS::RootedObject domain(cx);
  if (env->using_domains()) {
    // The domain is a property of the receiver, so once domains are in use a primitive receiver is
    // not allowed.
    CHECK(receiver.isObject());
    JS::RootedObject recv(cx, &receiver.toObject());
    JS::RootedValue d(cx);
    if (!JS_GetPropertyById(cx, recv, env->domain_string(), &d)) {
      TriggerUncaughtException(cx);
      return false;
    }
    if (d.isObject()) {
      domain = &d.toObject();
      JS::RootedValue disposed(cx);
      if (!JS_GetPropertyById(cx, domain, env->disposed_string(), &disposed)) {
        TriggerUncaughtException(cx);
        return false;
      }
      // A disposed domain drops the callback: nothing is called or reported, and the queues are
      // not processed. Only the value true counts, not other truthy values.
      if (disposed.isTrue()) return false;
      if (!CallDomainMethod(env, domain, env->enter_string())) return false;
    }
  }

  if (hooks) {
    // The pre hook runs after the domain is entered and right before the callback, with the same
    // receiver as the callback.
    CallHookOrDie(env, env->async_hooks_pre_function(), receiver, site, "pre hook threw");
  }
  bool ok = JS::Call(cx, receiver, fn, args, rval);
  if (!ok) {
    TriggerUncaughtException(cx);
    rval.setUndefined();
    // The member form ends here, so neither the domain's exit nor the tick queue runs after a
    // throw. The free form goes on to exit the domain and returns false further down.
    if (stop_on_throw) return false;
  }
  // The post hook is skipped after a throw, so a pre hook is not always followed by its post hook.
  if (hooks && ok) {
    CallHookOrDie(env, env->async_hooks_post_function(), receiver, site, "post hook threw");
  }
  // A throwing exit method turns a successful callback into a failure, which also discards its
  // result.
  if (domain && !CallDomainMethod(env, domain, env->exit_string())) ok = false;
  if (!ok) {
    rval.setUndefined();
    return false;
  }
  // Reached only when callback and domain exit both succeeded. A throwing tick callback still
  // makes the result false.
  return ProcessTicks(env, rval);
}

// The callback under `key`. When it cannot be read or is not a function (script replaced it),
// the error goes to the uncaught-exception path like one the callback throws.
bool LookupCallback(JSContext* cx, JS::HandleObject receiver, JS::HandleId key,
                    JS::MutableHandleValue fn) {
  // A failed read has left its own exception pending, while a value of the wrong kind gets a
  // TypeError here. Both reach the same report below.
  if (JS_GetPropertyById(cx, receiver, key, fn)) {
    if (IsFunction(fn)) return true;
    ThrowTypeError(cx, "the callback of a native completion is not a function");
  }
  TriggerUncaughtException(cx);
  return false;
}

}  // namespace

// The free form has no wrapper to ask, so it turns the hooks on when the receiver carries an
// object under the async queue key. A primitive receiver gets no hooks.
bool MakeCallback(Environment* env, JS::HandleValue receiver, JS::HandleValue fn,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  JSContext* cx = env->cx();
  bool hooks = false;
  if (receiver.isObject()) {
    JS::RootedObject recv(cx, &receiver.toObject());
    JS::RootedValue queue(cx);
    if (!JS_GetPropertyById(cx, recv, env->async_queue_string(), &queue)) {
      TriggerUncaughtException(cx);
      return false;
    }
    hooks = queue.isObject();
  }
  return InvokeCallback(env, receiver, fn, args, rval, hooks, kPlainSite, false);
}

// The callback is looked up before the domain is entered, so an error in the lookup is reported
// outside the domain and without hooks.
bool MakeCallback(Environment* env, JS::HandleObject receiver, JS::HandleId name,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  JSContext* cx = env->cx();
  JS::RootedValue fn(cx);
  if (!LookupCallback(cx, receiver, name, &fn)) return false;
  JS::RootedValue recv(cx, JS::ObjectValue(*receiver));
  return MakeCallback(env, recv, fn, args, rval);
}

bool MakeCallback(Environment* env, JS::HandleObject receiver, const char* name,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  JSContext* cx = env->cx();
  JS::RootedId id(cx);
  JSString* atom = JS_AtomizeString(cx, name);
  if (!atom) return false;
  // The key is built as a non-integer one, so `name` must not spell an array index such as "0";
  // the overload with an index serves those.
  id = JS::PropertyKey::NonIntAtom(atom);
  return MakeCallback(env, receiver, id, args, rval);
}

bool MakeCallback(Environment* env, JS::HandleObject receiver, uint32_t index,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval) {
  JSContext* cx = env->cx();
  JS::RootedValue fn(cx);
  // An integer key holds a non-negative int32, so `index` must not exceed 2147483647.
  JS::RootedId key(cx, JS::PropertyKey::Int(index));
  if (!LookupCallback(cx, receiver, key, &fn)) return false;
  JS::RootedValue recv(cx, JS::ObjectValue(*receiver));
  return MakeCallback(env, recv, fn, args, rval);
}

// Announces the new resource to the init hook, between the pre and post hooks of `parent` when
// there is one, so that the creation appears to happen inside the parent's callback. A wrapper
// that returns early here keeps has_async_hooks_ false for life: hooks switched on later do not
// apply to its callbacks.
AsyncWrap::AsyncWrap(Environment* env, JS::HandleObject object, ProviderType provider,
                     AsyncWrap* parent)
    : BaseObject(env, object), provider_(provider) {
  if (!env->using_asyncwrap()) return;
  // The first flag switches the init hook. A wrapper with a parent goes on even when that flag is
  // 0.
  if (*env->async_hook_flags() == 0 && parent == nullptr) return;
  JSContext* cx = env->cx();
  JS::RootedValue parent_obj(cx, parent ? JS::ObjectValue(*parent->object()) : JS::UndefinedValue());
  if (parent)
    CallHookOrDie(env, env->async_hooks_pre_function(), parent_obj, "kesh::AsyncWrap::AsyncWrap",
                  "parent pre hook threw");
  JS::RootedValue self(cx, JS::ObjectValue(*object));
  JS::RootedValue init(cx, JS::ObjectOrNullValue(env->async_hooks_init_function()));
  JS::RootedValue id(cx);
  // The hook gets no arguments; it sees the new object as `this` and answers with the id.
  if (!JS::Call(cx, self, init, JS::HandleValueArray::empty(), &id))
    FatalError("kesh::AsyncWrap::AsyncWrap", "init hook threw");
  // Without a numeric answer the id stays 0 and no destroy event is sent, yet the pre and post
  // hooks still run for this wrapper.
  if (id.isNumber()) async_id_ = id.toNumber();
  has_async_hooks_ = true;
  if (parent)
    CallHookOrDie(env, env->async_hooks_post_function(), parent_obj, "kesh::AsyncWrap::AsyncWrap",
                  "parent post hook threw");
}

// The BaseObject part is destroyed after this body, so env() and finalizing() can still be used.
AsyncWrap::~AsyncWrap() { EmitDestroy(); }

void AsyncWrap::EmitDestroy() {
  // The collector may run after the environment is gone; a collected wrapper has no end to tell.
  if (async_id_ == 0 || finalizing()) return;
  // The second flag switches the destroy events. The id is only queued, so no script runs inside
  // this call, which may come from a destructor.
  if (env()->async_hook_flags()[1] != 0) env()->part<DestroyQueue>()->Push(async_id_);
  // Clearing the id makes a second call, such as the one from the destructor, do nothing.
  async_id_ = 0;
}

// Unlike the free form, this one takes the decision about hooks from construction instead of
// reading a property, and it stops at once when the callback throws.
bool AsyncWrap::MakeCallback(JS::HandleValue fn, const JS::HandleValueArray& args,
                             JS::MutableHandleValue rval) {
  JS::RootedValue self(cx(), JS::ObjectValue(*object()));
  return InvokeCallback(env(), self, fn, args, rval, has_async_hooks_, kWrapSite, true);
}

bool AsyncWrap::MakeCallback(JS::HandleId name, const JS::HandleValueArray& args,
                             JS::MutableHandleValue rval) {
  // Reading the property can run a getter and so the collector, which may move the object; the
  // root keeps `self` current.
  JS::RootedObject self(cx(), object());
  JS::RootedValue fn(cx());
  if (!LookupCallback(cx(), self, name, &fn)) return false;
  return MakeCallback(fn, args, rval);
}

bool AsyncWrap::MakeCallback(uint32_t index, const JS::HandleValueArray& args,
                             JS::MutableHandleValue rval) {
  JS::RootedObject self(cx(), object());
  JS::RootedValue fn(cx());
  JS::RootedId key(cx(), JS::PropertyKey::Int(index));
  if (!LookupCallback(cx(), self, key, &fn)) return false;
  return MakeCallback(fn, args, rval);
}

namespace {

// setupHooks(hooks, init, pre, post) -> the shared flags of the async hooks
bool SetupHooks(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "hooks must be an object"},
                            {ArgType::kFunction, "init must be a function"},
                            {ArgType::kFunction, "pre must be a function"},
                            {ArgType::kFunction, "post must be a function"}}))
    return false;
  // Script gets a view of the environment's own two flags: element 0 is read by the AsyncWrap
  // constructor, element 1 by EmitDestroy. The view is made before anything is stored, so a
  // failure installs no hooks.
  JS::RootedObject flags(cx, NewSharedUint32Array(cx, env->async_hook_flags(), 2));
  if (!flags) return false;
  // CheckArgs has proved that these three are functions, which makes toObject valid.
  env->set_async_hooks_init_function(&args[1].toObject());
  env->set_async_hooks_pre_function(&args[2].toObject());
  env->set_async_hooks_post_function(&args[3].toObject());
  // From here on new wrappers call the hooks, so all three must be in place first.
  env->set_using_asyncwrap(true);
  args.rval().setObject(*flags);
  return true;
}

// setDestroyHook(callback): callback(ids) with the ids of ended resources, once per loop pass
bool SetDestroyHook(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "callback must be a function"}})) return false;
  Environment::GetCurrent(cx)->part<DestroyQueue>()->set_callback(&args[0].toObject());
  args.rval().setUndefined();
  return true;
}

// queueDestroy(asyncId): asyncId goes to the destroy hooks with the next batch
bool QueueDestroy(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kNumber, "asyncId must be a number"}})) return false;
  // The id is queued as given, whatever the destroy flag says; EmitDestroy tests that flag before
  // it pushes.
  Environment::GetCurrent(cx)->part<DestroyQueue>()->Push(args[0].toNumber());
  args.rval().setUndefined();
  return true;
}

// trackPromiseContext(holder, contexts): each promise job runs with holder[0] as it was when
// the job was queued, or, for the jobs of a promise in the WeakMap contexts, with the context
// kept there
bool TrackPromiseContext(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kArray, "holder must be an array"},
                            {ArgType::kObject, "contexts must be a WeakMap"}}))
    return false;
  JS::RootedObject holder(cx, &args[0].toObject()), contexts(cx, &args[1].toObject());
  // ArgType has no kind for a WeakMap, so the check above only proves an object and this one
  // completes it.
  if (!JS::IsWeakMapObject(contexts)) return ThrowTypeError(cx, "contexts must be a WeakMap");
  args.rval().setUndefined();
  MicrotaskQueue* queue = Environment::GetCurrent(cx)->microtasks();
  // The promise map is handed over only after the holder was accepted, so a failure here does not
  // change it.
  if (!queue->TrackContext(cx, holder)) return false;
  queue->TrackPromises(contexts);
  return true;
}

// setPromiseHooks(init, settled, run): init(promise) and settled(promise) hear promises made
// and settled, run(job, context) -> context runs each promise job; three nulls switch them off
bool SetPromiseHooks(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject init(cx), settled(cx), run(cx);
  // These handles point at the three roots, so the loop can fill them by position.
  JS::MutableHandleObject fns[] = {&init, &settled, &run};
  for (unsigned i = 0; i < 3; i++) {
    // A missing argument reads as undefined, which is neither null nor a function. A call with
    // only two arguments therefore throws, and since all three are checked before the queue is
    // touched, the earlier hooks remain.
    if (args.get(i).isNull()) continue;
    if (!IsFunction(args.get(i))) return ThrowTypeError(cx, "promise hooks must be functions or null");
    fns[i].set(&args[i].toObject());
  }
  args.rval().setUndefined();
  Environment* env = Environment::GetCurrent(cx);
  return env->microtasks()->SetPromiseHooks(cx, env->global(), init, settled, run);
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  // The same list builds the enum, so the index of a name is its enum value: CRYPTO is fourth in
  // the list, and both Providers.CRYPTO and PROVIDER_CRYPTO are 3.
  static const char* const kProviders[] = {
#define V(name) #name,
      KESH_PROVIDER_TYPES(V)
#undef V
  };
  if (!SetMethod(cx, target, "setupHooks", SetupHooks, 4) ||
      !SetMethod(cx, target, "setDestroyHook", SetDestroyHook, 1) ||
      !SetMethod(cx, target, "queueDestroy", QueueDestroy, 1) ||
      !SetMethod(cx, target, "trackPromiseContext", TrackPromiseContext, 2) ||
      !SetMethod(cx, target, "setPromiseHooks", SetPromiseHooks, 3))
    return false;
  JS::RootedObject providers(cx, JS_NewPlainObject(cx));
  if (!providers) return false;
  for (size_t i = 0; i < sizeof kProviders / sizeof kProviders[0]; i++)
    if (!SetNumberProperty(cx, providers, kProviders[i], static_cast<double>(i))) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*providers));
  return SetProperty(cx, target, "Providers", v);
}

// Constructing this static object registers the binding, before the engine is initialised;
// Initialize runs when script first asks for it.
BuiltinBinding binding("async_wrap", Initialize);

}  // namespace

}  // namespace kesh
