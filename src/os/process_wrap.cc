// The process_wrap binding: `Process`, one child process started on the main loop; its end
// calls `onexit` (exit status, signal name or "").
//
// libuv initialises a process handle only inside uv_spawn, so the native wrapper is attached
// to the script object by `spawn`: before it, close, ref, unref and kill find no handle.
#include <uv.h>

#include <js/Array.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/binding.h"
#include "core/errors.h"
#include "core/handle_wrap.h"
#include "os/signal_names.h"
#include "stream/stream_wrap.h"
#include "os/spawn_options.h"
#include "core/util.h"

namespace kesh {

namespace {

// `options[name]` as a user or group id, or `set` false when undefined or null.
bool ParseId(JSContext* cx, JS::HandleObject options, JS::HandleId name, const char* error,
             bool* set, int32_t* id) {
  JS::RootedValue v(cx);
  if (!JS_GetPropertyById(cx, options, name, &v)) return false;
  *set = false;
  if (v.isNullOrUndefined()) return true;
  if (!IsInt32Number(v)) return ThrowTypeError(cx, error);
  *set = true;
  *id = static_cast<int32_t>(v.toNumber());
  return true;
}

// The open stream of a handle object given in a stdio entry, when it is of one of `types`.
uv_stream_t* StdioStream(JS::HandleValue handle, std::initializer_list<uv_handle_type> types) {
  StreamWrap* wrap = BaseObject::Unwrap<StreamWrap>(handle);
  if (!wrap || !wrap->IsAlive()) return nullptr;
  for (uv_handle_type type : types) {
    if (wrap->stream()->type == type) return wrap->stream();
  }
  return nullptr;
}

bool TypeIs(const Utf8Value& type, const char* name) { return strcmp(type.get(), name) == 0; }

bool ParseStdio(JSContext* cx, Environment* env, JS::HandleObject options,
                std::vector<uv_stdio_container_t>* stdio) {
  JS::RootedValue v(cx);
  JS::RootedObject entries(cx);
  bool is_array = false;
  if (!JS_GetPropertyById(cx, options, env->stdio_string(), &v) ||
      !GetArray(cx, v, &entries, &is_array))
    return false;
  if (!is_array) return true;
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, entries, &length)) return false;
  stdio->resize(length);
  JS::RootedObject entry(cx);
  JS::RootedValue field(cx);
  for (uint32_t i = 0; i < length; i++) {
    uv_stdio_container_t& container = (*stdio)[i];
    if (!JS_GetElement(cx, entries, i, &v)) return false;
    if (!v.isObject()) return ThrowTypeError(cx, "Bad stdio entry");
    entry = &v.toObject();
    if (!JS_GetPropertyById(cx, entry, env->type_string(), &field)) return false;
    Utf8Value type(cx, field);
    if (!type.ok()) return false;
    if (TypeIs(type, "ignore")) {
      container.flags = UV_IGNORE;
    } else if (TypeIs(type, "pipe") || TypeIs(type, "wrap")) {
      bool pipe = TypeIs(type, "pipe");
      if (!JS_GetPropertyById(cx, entry, env->handle_string(), &field)) return false;
      uv_stream_t* stream = pipe ? StdioStream(field, {UV_NAMED_PIPE})
                                 : StdioStream(field, {UV_TCP, UV_TTY, UV_NAMED_PIPE});
      if (!stream)
        return ThrowTypeError(cx, pipe ? "stdio pipe entry needs an open pipe handle"
                                       : "stdio wrap entry needs an open stream handle");
      container.flags = pipe ? static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_READABLE_PIPE |
                                                           UV_WRITABLE_PIPE)
                             : UV_INHERIT_STREAM;
      container.data.stream = stream;
    } else {
      int32_t fd = 0;
      if (!JS_GetPropertyById(cx, entry, env->fd_string(), &field) || !JS::ToInt32(cx, field, &fd))
        return false;
      container.flags = UV_INHERIT_FD;
      container.data.fd = fd;
    }
  }
  return true;
}

class ProcessWrap : public HandleWrap {
 public:
  static const JSClass kClass;

  ProcessWrap(Environment* env, JS::HandleObject object)
      : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(&process_), PROVIDER_PROCESSWRAP) {}

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject* object = NewWrapperObject(cx, &kClass, args);
    if (!object) return false;
    args.rval().setObject(*object);
    return true;
  }

  // spawn(options) -> status
  static bool Spawn(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Environment* env = Environment::GetCurrent(cx);
    JS::RootedObject self(cx, args.thisv().isObject() ? &args.thisv().toObject() : nullptr);
    if (!self || JS::GetClass(self) != &kClass) return ThrowTypeError(cx, "Illegal invocation");
    if (Unwrap<ProcessWrap>(self)) {  // spawned before
      args.rval().setInt32(UV_EINVAL);
      return true;
    }
    JS::RootedObject options(cx, JS::ToObject(cx, args.get(0)));
    if (!options) return false;

    uv_process_options_t uv_options{};
    uv_options.exit_cb = OnExit;

    bool set = false;
    int32_t id = 0;
    if (!ParseId(cx, options, env->uid_string(), "options.uid should be a number", &set, &id))
      return false;
    if (set) {
      uv_options.flags |= UV_PROCESS_SETUID;
      uv_options.uid = static_cast<uv_uid_t>(id);
    }
    if (!ParseId(cx, options, env->gid_string(), "options.gid should be a number", &set, &id))
      return false;
    if (set) {
      uv_options.flags |= UV_PROCESS_SETGID;
      uv_options.gid = static_cast<uv_gid_t>(id);
    }

    JS::RootedValue v(cx);
    if (!JS_GetPropertyById(cx, options, env->file_string(), &v)) return false;
    if (!v.isString() || JS_GetStringLength(v.toString()) == 0)
      return ThrowTypeError(cx, "Bad argument");
    Utf8Value file(cx, v);
    if (!file.ok()) return false;
    uv_options.file = file.get();

    JS::RootedObject array(cx);
    bool is_array = false;
    StringVector argv;
    if (!JS_GetPropertyById(cx, options, env->args_string(), &v) ||
        !GetArray(cx, v, &array, &is_array) || (is_array && !argv.AppendAll(cx, array)))
      return false;
    if (is_array) uv_options.args = argv.Pointers();

    std::string cwd;
    if (!JS_GetPropertyById(cx, options, env->cwd_string(), &v)) return false;
    if (v.isString() && JS_GetStringLength(v.toString()) > 0) {
      Utf8Value text(cx, v);
      if (!text.ok()) return false;
      cwd.assign(text.get(), text.length());
      uv_options.cwd = cwd.c_str();
    }

    StringVector envp;
    if (!JS_GetPropertyById(cx, options, env->env_pairs_string(), &v) ||
        !GetArray(cx, v, &array, &is_array) || (is_array && !envp.AppendAll(cx, array)))
      return false;
    if (is_array) uv_options.env = envp.Pointers();

    std::vector<uv_stdio_container_t> stdio;
    if (!ParseStdio(cx, env, options, &stdio)) return false;
    uv_options.stdio = stdio.data();
    uv_options.stdio_count = static_cast<int>(stdio.size());

    if (!JS_GetPropertyById(cx, options, env->windows_verbatim_arguments_string(), &v))
      return false;
    if (v.isTrue()) uv_options.flags |= UV_PROCESS_WINDOWS_VERBATIM_ARGUMENTS;
    if (!JS_GetPropertyById(cx, options, env->detached_string(), &v)) return false;
    if (v.isTrue()) uv_options.flags |= UV_PROCESS_DETACHED;

    // From here the handle is initialised, whether or not the spawn succeeds.
    auto* wrap = new ProcessWrap(env, self);
    int err = uv_spawn(env->event_loop(), &wrap->process_, &uv_options);
    if (err == 0) {
      JS::RootedValue pid(cx, JS::Int32Value(wrap->process_.pid));
      if (!JS_SetPropertyById(cx, self, env->pid_string(), pid)) return false;
    }
    args.rval().setInt32(err);
    return true;
  }

  // kill(signal) -> status
  static bool Kill(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t signal = 0;
    if (!JS::ToInt32(cx, args.get(0), &signal)) return false;
    ProcessWrap* wrap = UnwrapAlive<ProcessWrap>(args);
    args.rval().setInt32(wrap ? uv_process_kill(&wrap->process_, signal) : UV_EBADF);
    return true;
  }

 private:
  static void OnExit(uv_process_t* process, int64_t exit_status, int term_signal) {
    auto* wrap = FromHandle<ProcessWrap>(process);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    const char* name = term_signal > 0 ? SignalName(term_signal) : nullptr;
    JSString* signal = JS_NewStringCopyZ(cx, name ? name : "");
    if (!signal) {
      TriggerUncaughtException(cx);
      return;
    }
    JS::RootedValueArray<2> args(cx);
    args[0].setNumber(static_cast<double>(exit_status));
    args[1].setString(signal);
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->onexit_string(), args, &rval);
  }

  uv_process_t process_;
};

const JSClass ProcessWrap::kClass = MakeWrapperClass("Process");

const JSFunctionSpec kMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("spawn", ProcessWrap::Spawn, 1, JSPROP_ENUMERATE),
    JS_FN("kill", ProcessWrap::Kill, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &ProcessWrap::kClass, ProcessWrap::New, 0, kMethods,
                            &proto);
}

BuiltinBinding binding("process_wrap", Initialize);

}  // namespace

}  // namespace kesh
