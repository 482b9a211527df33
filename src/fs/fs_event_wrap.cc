// The fs_event_wrap binding: FSEvent, the kernel's change notification for a path.
#include <uv.h>

#include <cstring>

#include "core/binding.h"
#include "core/errors.h"
#include "core/handle_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

// Runs one of HandleWrap's script methods on `self` with no arguments, as script would.
bool CallHandleMethod(JSContext* cx, JSNative method, JS::HandleValue self) {
  // Natives take their result slot and `this` ahead of any arguments, so two values suffice for
  // argc 0. The array is rooted because the method may allocate.
  JS::RootedValueArray<2> frame(cx);  // the return value, then `this`
  frame[1].set(self);
  // The method's result stays in this private frame, so the caller's return value is untouched and
  // only success or failure comes back.
  return method(cx, 0, frame.begin());
}

class FSEventWrap : public HandleWrap {
 public:
  static const JSClass kClass;

  // The handle is initialised with the object, so that closing it is always valid.
  FSEventWrap(Environment* env, JS::HandleObject object)
      : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(&handle_), PROVIDER_FSEVENTWRAP) {
    CHECK(uv_fs_event_init(env->event_loop(), &handle_) == 0);
  }

  // start(filename, persistent, recursive): 0 or a negative error number.
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // A wrong `this` throws here, whereas a null from UnwrapAlive below is reported as the return
    // value UV_EBADF, without an exception.
    if (!UnwrapThis<FSEventWrap>(cx, args)) return false;
    if (!args.get(0).isString()) return ThrowTypeError(cx, "Bad arguments");
    Utf8Value path(cx, args[0]);
    if (!path.ok()) return false;
    FSEventWrap* wrap = UnwrapAlive<FSEventWrap>(args);
    if (!wrap) {
      args.rval().setInt32(UV_EBADF);
      return true;
    }
    // Just the boolean true counts: a missing argument reads as undefined and 1 is not converted,
    // so both leave the watch non-recursive.
    unsigned flags = args.get(2).isTrue() ? UV_FS_EVENT_RECURSIVE : 0;
    int err = uv_fs_event_start(&wrap->handle_, OnEvent, *path, flags);
    bool ok = true;
    // A failed start also closes the handle: a missing path, for example, gives UV_ENOENT, Close
    // runs, and the script gets that negative number. A started watch that is not persistent is
    // unreferenced, so it does not keep the loop running.
    if (err < 0)
      ok = CallHandleMethod(cx, HandleWrap::Close, args.thisv());
    else if (!args.get(1).isTrue())
      ok = CallHandleMethod(cx, HandleWrap::Unref, args.thisv());
    args.rval().setInt32(err);
    return ok;
  }

 private:
  static void OnEvent(uv_fs_event_t* handle, const char* filename, int events, int status) {
    FSEventWrap* wrap = static_cast<FSEventWrap*>(handle->data);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    // The loop calls this with no script on the stack, so the realm must be entered before strings
    // are made or script is called.
    JSAutoRealm realm(cx, env->global());
    JS::RootedValueArray<3> argv(cx);
    argv[0].setInt32(status);
    // On an error `events` says nothing useful, so the event name is left empty and `status`
    // carries the error number.
    if (status < 0) {
      argv[1].setString(JS_GetEmptyString(cx));
    } else if (events & UV_RENAME) {
      // Rename is tested first: events 3 (UV_RENAME 1 with UV_CHANGE 2) is reported as a rename.
      argv[1].setString(env->rename_string().toString());
    } else {
      CHECK(events & UV_CHANGE);
      argv[1].setString(env->change_string().toString());
    }
    if (filename) {
      // One character per byte, whatever the bytes are.
      JSString* name = JS_NewStringCopyN(cx, filename, strlen(filename));
      if (!name) {
        // There is no script caller to hand the exception to, so it is raised as uncaught and this
        // event's callback is skipped.
        TriggerUncaughtException(cx);
        return;
      }
      argv[2].setString(name);
    } else {
      argv[2].setNull();
    }
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->onchange_string(), argv, &rval);
  }

  uv_fs_event_t handle_;
};

const JSClass FSEventWrap::kClass = MakeWrapperClass("FSEvent");

const JSFunctionSpec kMethods[] = {
    JS_FN("start", FSEventWrap::Start, 3, JSPROP_ENUMERATE),
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE), JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &FSEventWrap::kClass, NewHandleObject<FSEventWrap>, 0, kMethods,
                            &proto) != nullptr;
}

BuiltinBinding binding("fs_event_wrap", Initialize);

}  // namespace

}  // namespace kesh
