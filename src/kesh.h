// The runtime's entry points for executables and addons.
#ifndef KESH_KESH_H_
#define KESH_KESH_H_

#include <jsapi.h>

#include <memory>
#include <string>
#include <vector>

namespace kesh {

class Environment;

// The whole life of the process; the result is its exit status.
int Start(int argc, char** argv);

// Runs `fn(arg)` after the `exit` event, newest first.
void AtExit(void (*fn)(void* arg), void* arg = nullptr);

// An environment for `global` with its process object; null, with the exception reported,
// when the process object cannot be made.
std::unique_ptr<Environment> NewEnvironment(JSContext* cx, JS::HandleObject global,
                                            const std::vector<std::string>& argv,
                                            const std::vector<std::string>& exec_argv);
// Runs the bootstrap script in `env`.
void LoadEnvironment(Environment* env);

}  // namespace kesh

#endif  // KESH_KESH_H_
