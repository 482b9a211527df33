// The constants binding: errno, signal, file, OpenSSL and libuv numbers of this platform.
#ifndef KESH_CONSTANTS_H_
#define KESH_CONSTANTS_H_

#include <jsapi.h>

namespace kesh {

bool DefineConstants(JSContext* cx, JS::HandleObject target);

}  // namespace kesh

#endif  // KESH_CONSTANTS_H_
