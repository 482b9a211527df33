// The debugger agent: a thread with its own engine context, environment and loop that
// listens for debugger clients and moves protocol text between them and the main thread.
#ifndef DEPS_DEBUGGER_AGENT_INCLUDE_DEBUGGER_AGENT_H_
#define DEPS_DEBUGGER_AGENT_INCLUDE_DEBUGGER_AGENT_H_

#include <uv.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/env.h"

namespace kesh {
namespace debugger {

class Agent {
 public:
  // Called on the agent thread after a command was queued for the main thread.
  using DispatchHandler = void (*)(Agent* agent);

  Agent(const EngineOptions& options, const EngineImages& images);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Starts the thread and waits until its server listens on `port`; false when it cannot.
  // With `wait`, messages for clients are held back until a client sent its first command.
  bool Start(int port, bool wait);
  // Closes the server and every client connection, and joins the thread.
  void Stop();
  bool running() const { return state_ == kRunning; }
  int port() const { return port_; }
  // Any thread: how many clients are connected.
  int clients() const { return clients_.load(); }

  void set_dispatch_handler(DispatchHandler handler) { dispatch_handler_ = handler; }

  // Main thread: a message for every client.
  void EnqueueMessage(std::u16string message);
  // Main thread: the oldest command of a client. Without `wait` false when there is none; with
  // it, false only once the agent stopped.
  bool TakeCommand(std::u16string* command, bool wait);

  // Agent thread, for its script.
  void NotifyListen(bool listening);
  void NotifyWait();
  void NotifyClients(int count) { clients_.store(count); }
  void SendCommand(std::u16string command);

 private:
  enum State { kStopped, kRunning };
  struct Message {
    bool close;  // the last message: close every connection
    std::u16string text;
  };

  static void WorkerRun(void* arg);
  void RunEnvironment();
  static void OnChildSignal(uv_async_t* handle);
  void DeliverMessages();
  void CloseLoop();

  State state_ = kStopped;
  int port_ = 5858;
  bool wait_ = false;          // guarded by message_lock_
  bool listening_ = false;     // the server's outcome, read after start_semaphore_
  bool start_reported_ = false;  // agent thread: start_semaphore_ was posted
  EngineOptions options_;
  EngineImages images_;
  Environment* child_env_ = nullptr;
  uv_async_t child_signal_;
  uv_thread_t thread_;
  uv_loop_t child_loop_;
  uv_sem_t start_semaphore_;
  std::mutex message_lock_;
  std::deque<Message> messages_;        // to clients
  std::deque<std::u16string> commands_;  // to the main thread
  std::condition_variable command_ready_;
  bool commands_closed_ = false;
  std::atomic<int> clients_{0};
  DispatchHandler dispatch_handler_ = nullptr;
};

}  // namespace debugger
}  // namespace kesh

#endif  // DEPS_DEBUGGER_AGENT_INCLUDE_DEBUGGER_AGENT_H_
