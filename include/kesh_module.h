// The interface between the runtime and native modules, both the runtime's own bindings and
// addons loaded with process.dlopen (files with the ".kesh" extension, which require loads).
//
// An addon defines one record and registers it from a static initialiser:
//
//   static bool Init(JSContext* cx, JS::HandleObject exports, JS::HandleValue module,
//                    JS::HandleObject global, void* priv) {
//     return JS_DefineFunction(cx, exports, "hello", Hello, 0, JSPROP_ENUMERATE) != nullptr;
//   }
//   KESH_ADDON(Init)
//
// The register function runs with the realm of `global` entered; `module` is the loading
// module object, whose `exports` it may replace. It returns false with an exception pending
// to make the load fail. Build the addon as a shared object against the engine's library
// (mozjs-102) and nothing of the runtime: the functions declared here, and libuv's, are
// resolved in the kesh executable when the addon is opened.
#ifndef KESH_MODULE_H_
#define KESH_MODULE_H_

#include <jsapi.h>
#include <uv.h>

#define KESH_MODULE_VERSION 14

// Marks the runtime's entry points for addons.
#define KESH_EXPORT __attribute__((visibility("default")))

extern "C" {

typedef bool (*kesh_register_func)(JSContext* cx, JS::HandleObject exports,
                                   JS::HandleValue module, void* priv);
typedef bool (*kesh_context_register_func)(JSContext* cx, JS::HandleObject exports,
                                           JS::HandleValue module, JS::HandleObject global,
                                           void* priv);

enum { KESH_F_BUILTIN = 0x01, KESH_F_LINKED = 0x02 };

struct kesh_module {
  int nm_version;
  unsigned int nm_flags;
  void* nm_dso_handle;
  const char* nm_filename;
  kesh_register_func nm_register_func;
  kesh_context_register_func nm_context_register_func;
  const char* nm_modname;
  void* nm_priv;
  struct kesh_module* nm_link;
};

// Called by every module's static initialiser.
KESH_EXPORT void kesh_module_register(void* record);

}  // extern "C"

namespace kesh {

// The loop that runs every callback of the process. Handles an addon starts on it keep the
// process alive like the runtime's own.
KESH_EXPORT uv_loop_t* EventLoop(JSContext* cx);

// Calls `fn`, or the method `name` of `receiver`, the way the runtime calls script from the
// loop: in the receiver's context, with the receiver's domain entered, then runs the queued
// promise jobs and next-tick callbacks. An exception goes to the process's uncaught-exception
// handling. False when the callback threw or was not called; `rval` is then undefined. Meant
// for loop callbacks: a native called by script returns to it instead.
KESH_EXPORT bool MakeCallback(JSContext* cx, JS::HandleObject receiver, JS::HandleValue fn,
                              const JS::HandleValueArray& args, JS::MutableHandleValue rval);
KESH_EXPORT bool MakeCallback(JSContext* cx, JS::HandleObject receiver, const char* name,
                              const JS::HandleValueArray& args, JS::MutableHandleValue rval);

// Calls fn(arg) after the process's `exit` event, newest first.
KESH_EXPORT void AtExit(void (*fn)(void* arg), void* arg);

// Each throws a new error with the message and returns false: `return ThrowTypeError(...)`.
KESH_EXPORT bool ThrowError(JSContext* cx, const char* message);
KESH_EXPORT bool ThrowTypeError(JSContext* cx, const char* message);
KESH_EXPORT bool ThrowRangeError(JSContext* cx, const char* message);

// Errors of failed system calls (errno) and libuv calls (negative codes): the message is
// "CODE, text 'path'", with `errno`, `code`, `path` and `syscall` set. `syscall`, `message`
// and `path` may be null; null `message` means the system's text. Null on failure.
KESH_EXPORT JSObject* ErrnoException(JSContext* cx, int errorno, const char* syscall,
                                     const char* message, const char* path);
KESH_EXPORT JSObject* UVException(JSContext* cx, int errorno, const char* syscall,
                                  const char* message, const char* path);

}  // namespace kesh

// Defines and registers the record of an addon whose entry is `fn` (a
// kesh_context_register_func). Not for the runtime's own bindings.
#define KESH_ADDON(fn)                                                                  \
  static kesh_module kesh_addon_record_ = {KESH_MODULE_VERSION, 0, nullptr, __FILE__,   \
                                           nullptr, (fn), "addon", nullptr, nullptr};  \
  __attribute__((constructor)) static void kesh_addon_register_() {                      \
    kesh_module_register(&kesh_addon_record_);                                          \
  }

#endif  // KESH_MODULE_H_
