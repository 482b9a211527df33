// Process-wide state, and how the process ends.
#include "core/runtime.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace kesh {

namespace {

int exit_status = 0;

}  // namespace

RuntimeState& runtime() {
  static RuntimeState state;
  return state;
}

void EndProcessOnExit() {
  // exit() while the engine lives would crash in the engine's static destructors; this hook,
  // registered before the engine starts, ends the process first.
  atexit([] {
    fflush(nullptr);
    _exit(exit_status);
  });
}

void SetExitStatus(int code) { exit_status = code; }

void Exit(int code) {
  exit_status = code;
  exit(code);
}

}  // namespace kesh
