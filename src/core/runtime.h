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

// Makes the C library's exit end the process at once, with the status of the last Exit or
// SetExitStatus. Called before the engine starts.
void EndProcessOnExit();
void SetExitStatus(int code);

// Ends the process with `code` through the C library's exit (the at-exit list of AtExit does
// not run; the terminal is reset).
[[noreturn]] void Exit(int code);


}  // namespace kesh

#endif  // KESH_RUNTIME_H_
