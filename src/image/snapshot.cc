// The compiled built-in modules of the startup image, for the built-in module loader.
#include <js/CompilationAndEvaluation.h>

#include "core/binding.h"
#include "image/snapshot_images.h"
#include "core/util.h"

namespace kesh {

namespace {

// runBuiltin(id): runs the module's compiled wrapper and returns its value (the module
// function), or undefined when the image does not have the module.
bool RunBuiltin(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value id(cx, args.get(0));
  if (!id.ok()) return false;
  JS::RootedScript script(cx, InstantiateBuiltinScript(cx, id.get()));
  if (!script) {
    args.rval().setUndefined();
    return true;
  }
  return JS_ExecuteScript(cx, script, args.rval());
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "runBuiltin", RunBuiltin, 1);
}

BuiltinBinding binding("snapshot", Initialize);

}  // namespace

}  // namespace kesh
