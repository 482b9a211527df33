// The `process` object: its native properties and methods.
#ifndef KESH_PROCESS_OBJECT_H_
#define KESH_PROCESS_OBJECT_H_

#include <jsapi.h>

#include <string>
#include <vector>

namespace kesh {

class Environment;

// Builds `process` with its native properties and methods.
JSObject* CreateProcessObject(Environment* env, const std::vector<std::string>& argv,
                              const std::vector<std::string>& exec_argv);

}  // namespace kesh

#endif  // KESH_PROCESS_OBJECT_H_
