// The debugger protocol on the main thread: a global of its own holding the engine's Debugger,
// whose script answers the clients' commands and stops the program at breakpoints.
#ifndef KESH_DEBUG_DEBUG_SESSION_H_
#define KESH_DEBUG_DEBUG_SESSION_H_

#include <jsapi.h>

#include "core/env.h"
#include "debugger-agent.h"

namespace kesh {

class DebugSession {
 public:
  // With `break_on_start`, the program stops before the first line of its main script.
  DebugSession(Environment* env, debugger::Agent* agent, bool break_on_start);
  ~DebugSession();
  DebugSession(const DebugSession&) = delete;
  DebugSession& operator=(const DebugSession&) = delete;

  bool ok() const { return protocol_.initialized(); }
  // Inside Dispatch: the session must not be destroyed now.
  bool busy() const { return busy_; }
  debugger::Agent* agent() const { return agent_; }

  // Answers every queued command. Nothing happens while a command is being answered or the
  // program is stopped: the stop answers its commands itself.
  void Dispatch();
  // Stops the program at the next line it runs.
  void Pause();

 private:
  bool CallProtocol(const char* name, const JS::HandleValueArray& args);

  Environment* env_;
  debugger::Agent* agent_;
  JS::PersistentRooted<JSObject*> global_;
  JS::PersistentRooted<JSObject*> protocol_;
  bool busy_ = false;
};

}  // namespace kesh

#endif  // KESH_DEBUG_DEBUG_SESSION_H_
