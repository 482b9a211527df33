// What every class and function of the crypto binding does the same way: making its script
// objects and handing bytes back as Buffers.
#ifndef KESH_CRYPTO_WRAPPER_H_
#define KESH_CRYPTO_WRAPPER_H_

#include <jsapi.h>

#include <cstddef>
#include <utility>

#include "buffer/buffer.h"
#include "core/base_object.h"

namespace kesh {
namespace crypto {

// Makes the object of class `cls` for the constructor call `args` with its native
// T(env, object, extra...), and returns it from the call.
template <typename T, typename... Extra>
bool ConstructWrapper(JSContext* cx, const JS::CallArgs& args, const JSClass* cls,
                      Extra&&... extra) {
  JS::RootedObject object(cx, NewWrapperObject(cx, cls, args));
  if (!object) return false;
  new T(Environment::GetCurrent(cx), object, std::forward<Extra>(extra)...);
  args.rval().setObject(*object);
  return true;
}

// The constructor of a class T whose native object takes nothing from the arguments.
template <typename T>
bool NewWrapper(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return ConstructWrapper<T>(cx, args, &T::kClass);
}

// Returns a Buffer holding a copy of `length` bytes at `data`.
inline bool ReturnCopy(JSContext* cx, const JS::CallArgs& args, const void* data, size_t length) {
  JSObject* buffer = Buffer::Copy(cx, static_cast<const char*>(data), length);
  if (!buffer) return false;
  args.rval().setObject(*buffer);
  return true;
}

// Returns a Buffer of the first `length` bytes of `data`, a block from malloc that it takes.
inline bool ReturnOwned(JSContext* cx, const JS::CallArgs& args, char* data, size_t length) {
  JSObject* buffer = Buffer::Use(cx, data, static_cast<uint32_t>(length));
  if (!buffer) return false;
  args.rval().setObject(*buffer);
  return true;
}

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_WRAPPER_H_
