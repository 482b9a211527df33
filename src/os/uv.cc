// The uv binding: names of libuv error numbers.
#include <uv.h>

#include "core/binding.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {

namespace {

// errname(err) -> the name of a negative libuv error ('ENOENT')
bool ErrName(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t err = 0;
  if (!JS::ToInt32(cx, args.get(0), &err)) return false;
  // A missing argument converts to 0, so it throws here too.
  if (err >= 0) return ThrowError(cx, "err >= 0");
  // A negative number libuv does not know still gives a string, one that says the error is
  // unknown.
  JSString* name = JS_NewStringCopyZ(cx, uv_err_name(err));
  if (!name) return false;
  args.rval().setString(name);
  return true;
}

struct UvError {
  const char* name;
  int value;
};

// The map expands V once per error: ENOENT yields {"UV_ENOENT", UV_ENOENT}. The message is
// dropped.
const UvError kUvErrors[] = {
#define V(name, message) {"UV_" #name, UV_##name},
    UV_ERRNO_MAP(V)
#undef V
};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  if (!SetMethod(cx, target, "errname", ErrName, 1)) return false;
  // The first property that fails ends initialization with false.
  for (const UvError& e : kUvErrors)
    if (!SetNumberProperty(cx, target, e.name, e.value)) return false;
  return true;
}

BuiltinBinding binding("uv", Initialize);

}  // namespace

}  // namespace kesh
