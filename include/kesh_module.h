// The interface between the runtime and native modules, both the runtime's own bindings and
// addons loaded with process.dlopen (files with the ".kesh" extension).
//
// An addon defines one record and registers it from a static initialiser:
//
//   static bool Init(JSContext* cx, JS::HandleObject exports, JS::HandleValue module,
//                    JS::HandleObject global, void* priv) {
//     return JS_DefineFunction(cx, exports, "hello", Hello, 0, JSPROP_ENUMERATE) != nullptr;
//   }
//   KESH_ADDON(Init)
//
// The register function runs with the realm of `global` entered. It returns false with an
// exception pending to make the load fail. An addon may call the engine's public API and the
// functions declared here.
#ifndef KESH_MODULE_H_
#define KESH_MODULE_H_

#include <jsapi.h>

#define KESH_MODULE_VERSION 14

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
__attribute__((visibility("default"))) void kesh_module_register(void* record);

}  // extern "C"

namespace kesh {
// Calls fn(arg) after the process's `exit` event, newest first.
__attribute__((visibility("default"))) void AtExit(void (*fn)(void* arg), void* arg);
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
