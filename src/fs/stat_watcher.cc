/*
 * Lets script poll a path's status through libuv and hear of changes by callback. A watcher begins
 * idle and weak, so the collector may take it; a successful start makes it strong, and stop halts
 * the polling before making it weak again. While it runs, libuv calls back on the loop thread, and
 * the current and previous status go to the script's onchange as two objects. The libuv handle
 * lives in its own allocation, which the destructor hands to uv_close to be freed later.
 */
#include "fs/stat_watcher.h"

#include "core/args.h"
#include "core/base_object.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "core/util.h"

namespace kesh {

const JSClass StatWatcher::kClass = MakeWrapperClass("StatWatcher");

const JSFunctionSpec StatWatcher::kMethods[] = {
    JS_FN("start", StatWatcher::Start, 3, JSPROP_ENUMERATE),
    JS_FN("stop", StatWatcher::Stop, 0, JSPROP_ENUMERATE), JS_FS_END};

bool StatWatcher::Initialize(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &kClass, New, 0, kMethods, &proto) != nullptr;
}

StatWatcher::StatWatcher(Environment* env, JS::HandleObject object)
    : AsyncWrap(env, object, PROVIDER_STATWATCHER), watcher_(new uv_fs_poll_t) {
  CHECK(uv_fs_poll_init(env->event_loop(), watcher_) == 0);
  watcher_->data = this;
  // Nothing is polling yet, so an object that script drops before start can be collected.
  MakeWeak();
}

StatWatcher::~StatWatcher() {
  // Only an idle watcher is weak, so only an idle one is collected.
  uv_close(reinterpret_cast<uv_handle_t*>(watcher_),
           [](uv_handle_t* handle) { delete reinterpret_cast<uv_fs_poll_t*>(handle); });
}

bool StatWatcher::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject obj(cx, NewWrapperObject(cx, &kClass, args));
  if (!obj) return false;
  new StatWatcher(Environment::GetCurrent(cx), obj);
  args.rval().setObject(*obj);
  return true;
}

// start(filename, persistent, interval)
bool StatWatcher::Start(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kAny, nullptr, "filename required"},
                            {ArgType::kAny, nullptr, "persistent required"},
                            {ArgType::kAny, nullptr, "interval required"}}))
    return false;
  StatWatcher* self = UnwrapThis<StatWatcher>(cx, args);
  if (!self) return false;
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  uint32_t interval = 0;
  // The conversion can run script and throw. It wraps modulo 2^32: 1.5 becomes 1 and -1 becomes
  // 4294967295 milliseconds.
  if (!JS::ToUint32(cx, args[2], &interval)) return false;
  if (!JS::ToBoolean(args[1])) uv_unref(reinterpret_cast<uv_handle_t*>(self->watcher_));
  int err = uv_fs_poll_start(self->watcher_, OnChange, *path, interval);
  // From here libuv holds a pointer to this object, so it must not be collected. After a failed
  // start it stays as it was.
  if (err == 0) self->ClearWeak();
  args.rval().setInt32(err);
  return true;
}

// stop(): no more onchange calls
bool StatWatcher::Stop(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  StatWatcher* self = UnwrapThis<StatWatcher>(cx, args);
  if (!self) return false;
  args.rval().setUndefined();
  JS::RootedValue rval(cx);
  // onstop is called even when the watcher is idle, and before the polling ends.
  self->MakeCallback(self->env()->onstop_string(), JS::HandleValueArray::empty(), &rval);
  if (!uv_is_active(reinterpret_cast<uv_handle_t*>(self->watcher_))) return true;
  // Polling must end before the object turns weak, or a callback could reach a collected watcher.
  uv_fs_poll_stop(self->watcher_);
  self->MakeWeak();
  return true;
}

void StatWatcher::OnChange(uv_fs_poll_t* handle, int status, const uv_stat_t* prev,
                           const uv_stat_t* curr) {
  StatWatcher* self = static_cast<StatWatcher*>(handle->data);
  Environment* env = self->env();
  JSContext* cx = env->cx();
  JSAutoRealm realm(cx, env->global());
  JS::RootedValueArray<3> argv(cx);
  JSObject* stats = BuildStatsObject(env, curr);
  if (!stats) {
    TriggerUncaughtException(cx);
    return;
  }
  // Stored in the rooted array at once, since building the second object may trigger a collection.
  // Script gets the current status first, the reverse of libuv's order.
  argv[0].setObject(*stats);
  stats = BuildStatsObject(env, prev);
  if (!stats) {
    TriggerUncaughtException(cx);
    return;
  }
  argv[1].setObject(*stats);
  // Negative when the poll could not read the path's status.
  argv[2].setInt32(status);
  JS::RootedValue rval(cx);
  self->MakeCallback(env->onchange_string(), argv, &rval);
}

}  // namespace kesh
