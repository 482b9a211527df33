// Starting and stopping the debugger: from the command line, by SIGUSR1, and from script.
#ifndef KESH_DEBUG_DEBUG_START_H_
#define KESH_DEBUG_DEBUG_START_H_

#include <uv.h>

#include "core/env.h"

namespace kesh {

// Before the command line is read: a SIGUSR1 that arrives during start-up is kept.
void InstallEarlyDebugSignalHandler();
// The loop wake-up that starts the debugger or answers its commands; never keeps the loop alive.
void InitDebugDispatch(uv_loop_t* loop);
void CloseDebugDispatch();
// SIGUSR1 starts the debugger in a running process.
void InstallDebugSignalHandler();

// Starts the agent; false, with the failure printed, when it cannot listen.
bool StartDebug(Environment* env, bool wait_connect);
// After the bootstrap: the protocol is answered from now on. Does nothing when the agent
// did not start.
void EnableDebug(Environment* env);
// Closes every client connection and the agent.
void StopDebug(Environment* env);
// Stops the program at the next line it runs, when a debugger is running.
void PauseDebug(Environment* env);

}  // namespace kesh

#endif  // KESH_DEBUG_DEBUG_START_H_
