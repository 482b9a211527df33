// Process-wide state of the runtime, written during start-up.
#ifndef KESH_RUNTIME_H_
#define KESH_RUNTIME_H_

#include <string>
#include <vector>

#include "core/options.h"

namespace kesh {

class Engine;
class Environment;

struct RuntimeState {
  RuntimeOptions options;
  double prog_start_time = 0;          // loop clock, milliseconds
  bool replace_invalid_utf8 = true;    // false when KESH_INVALID_UTF8 is set
  bool debugger_running = false;
  Engine* engine = nullptr;
  Environment* env = nullptr;          // the main environment while it lives
};

RuntimeState& runtime();

// Builds `process` with its native properties and methods.
JSObject* CreateProcessObject(Environment* env, const std::vector<std::string>& argv,
                              const std::vector<std::string>& exec_argv);

// Starts the debugger agent; false (with the failure printed) when it cannot start.
bool StartDebug(Environment* env, bool wait_connect);

}  // namespace kesh

#endif  // KESH_RUNTIME_H_
