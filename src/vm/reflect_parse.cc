// The reflect_parse binding: the engine's own parser, giving the syntax tree of a script as
// plain objects. The packaging compiler reads the requires of a project through it, so any
// script this engine runs can be read.
#include <jsapi.h>

#include "core/binding.h"
#include "core/util.h"

namespace kesh {

namespace {

// The engine installs its parse function on the `Reflect` of the object it is given; a
// private holder keeps it off the global.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject reflect(cx, JS_NewPlainObject(cx));
  JS::RootedObject holder(cx, JS_NewPlainObject(cx));
  if (!reflect || !holder) return false;
  JS::RootedValue value(cx, JS::ObjectValue(*reflect));
  if (!JS_DefineProperty(cx, holder, "Reflect", value, 0)) return false;
  if (!JS_InitReflectParse(cx, holder)) return false;
  if (!JS_GetProperty(cx, reflect, "parse", &value)) return false;
  return JS_DefineProperty(cx, target, "parse", value, JSPROP_ENUMERATE);
}

BuiltinBinding binding("reflect_parse", Initialize);

}  // namespace

}  // namespace kesh
