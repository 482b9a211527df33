// The registry of native bindings behind process.binding, and its built-in registration.
#ifndef KESH_BINDING_H_
#define KESH_BINDING_H_

#include <jsapi.h>

#include "kesh_module.h"

namespace kesh {

class Environment;

// Registers a built-in binding under `name` at static-initialisation time:
//   static kesh::BuiltinBinding binding("uv", Initialize);
class BuiltinBinding {
 public:
  BuiltinBinding(const char* name, kesh_context_register_func init);

 private:
  kesh_module record_;
};

kesh_module* GetBuiltinModule(const char* name);
kesh_module* GetLinkedModule(const char* name);
// Takes the record an addon registered while its library was being opened.
kesh_module* TakePendingModule();
void AddLoadedAddon(kesh_module* record);

// Calls the record's register function (the context-aware one first); throws
// `no_entry_message` when it has none.
bool InitModule(JSContext* cx, Environment* env, kesh_module* mp, JS::HandleObject exports,
                JS::HandleValue module, const char* no_entry_message);

// Set once the engine runs: later registrations are addons being opened.
void SetEngineInitialized();

// process.binding, process._linkedBinding
bool Binding(JSContext* cx, unsigned argc, JS::Value* vp);
bool LinkedBinding(JSContext* cx, unsigned argc, JS::Value* vp);

}  // namespace kesh

#endif  // KESH_BINDING_H_
