// process.env: a live view of the process environment.
#ifndef KESH_PROCESS_ENV_H_
#define KESH_PROCESS_ENV_H_

#include <jsapi.h>

namespace kesh {

JSObject* NewProcessEnvObject(JSContext* cx);

}  // namespace kesh

#endif  // KESH_PROCESS_ENV_H_
