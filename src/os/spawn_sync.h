// The spawn_sync binding: runs one child process to its end on a private loop while the caller
// waits, feeding it input, collecting its output, and enforcing a time and an output limit.
#ifndef KESH_SPAWN_SYNC_H_
#define KESH_SPAWN_SYNC_H_

#include <jsapi.h>
#include <uv.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/spawn_options.h"

namespace kesh {

class Environment;
class SyncProcessRunner;

// A piece of collected output.
class SyncProcessOutputBuffer {
 public:
  static constexpr size_t kBufferSize = 65536;

  // Offers the free tail for the next read.
  void OnAlloc(uv_buf_t* buf) {
    *buf = uv_buf_init(data_ + used_, static_cast<unsigned int>(available()));
  }
  void OnRead(size_t nread) { used_ += nread; }
  size_t available() const { return kBufferSize - used_; }
  size_t used() const { return used_; }
  const char* data() const { return data_; }

 private:
  size_t used_ = 0;
  char data_[kBufferSize];
};

// One child descriptor connected to a pipe. Readable: the child reads it, and the input is
// written to it. Writable: the child writes it, and the output is collected.
class SyncProcessStdioPipe {
 public:
  SyncProcessStdioPipe(SyncProcessRunner* runner, bool readable, bool writable,
                       std::vector<char> input);
  ~SyncProcessStdioPipe();
  SyncProcessStdioPipe(const SyncProcessStdioPipe&) = delete;
  SyncProcessStdioPipe& operator=(const SyncProcessStdioPipe&) = delete;

  int Initialize(uv_loop_t* loop);
  // Writes the input and then the end of it; starts reading.
  int Start();
  void Close();
  // Initialised and not closing yet.
  bool IsOpen() const { return lifecycle_ == kInitialized || lifecycle_ == kStarted; }

  // Everything collected, in one new Buffer; null with an exception pending on failure.
  JSObject* GetOutputAsBuffer(Environment* env) const;

  bool readable() const { return readable_; }
  bool writable() const { return writable_; }
  uv_stdio_flags uv_flags() const;
  uv_stream_t* uv_stream() { return reinterpret_cast<uv_stream_t*>(&uv_pipe_); }

 private:
  enum Lifecycle { kUninitialized, kInitialized, kStarted, kClosing, kClosed };

  static void AllocCallback(uv_handle_t* handle, size_t suggested_size, uv_buf_t* buf);
  static void ReadCallback(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void WriteCallback(uv_write_t* req, int status);
  static void ShutdownCallback(uv_shutdown_t* req, int status);
  static void CloseCallback(uv_handle_t* handle);

  void OnAlloc(uv_buf_t* buf);
  void OnRead(ssize_t nread);

  SyncProcessRunner* const runner_;
  const bool readable_;
  const bool writable_;
  std::vector<char> input_;
  std::vector<std::unique_ptr<SyncProcessOutputBuffer>> output_;

  uv_pipe_t uv_pipe_;
  uv_write_t write_req_;
  uv_shutdown_t shutdown_req_;

  Lifecycle lifecycle_ = kUninitialized;
};

class SyncProcessRunner {
 public:
  // spawn(options) -> result object
  static bool Spawn(JSContext* cx, unsigned argc, JS::Value* vp);

  explicit SyncProcessRunner(Environment* env) : env_(env) {}
  ~SyncProcessRunner();
  SyncProcessRunner(const SyncProcessRunner&) = delete;
  SyncProcessRunner& operator=(const SyncProcessRunner&) = delete;

 private:
  friend class SyncProcessStdioPipe;
  enum Lifecycle { kUninitialized, kInitialized, kHandlesClosed };

  // The whole run; false with an exception pending when reading the options threw.
  bool Run(JS::HandleValue options, JS::MutableHandleValue result);
  bool TryInitializeAndRunLoop(JS::HandleValue options);
  void CloseHandlesAndDeleteLoop();
  void CloseStdioPipes();
  void CloseKillTimer();

  void Kill();
  void IncrementBufferSizeAndCheckOverflow(size_t length);
  void OnExit(int64_t exit_status, int term_signal);
  void OnKillTimerTimeout();

  int GetError() const { return error_ != 0 ? error_ : pipe_error_; }
  void SetError(int error) {
    if (error_ == 0) error_ = error;
  }
  void SetPipeError(int error) {
    if (pipe_error_ == 0) pipe_error_ = error;
  }

  JSObject* BuildResultObject();
  JSObject* BuildOutputArray();

  // Each returns false when script threw; a rule broken sets *error (EINVAL).
  bool ParseOptions(JS::HandleValue options, int* error);
  bool ParseStdioOptions(JS::HandleValue stdio, int* error);
  bool ParseStdioOption(uint32_t child_fd, JS::HandleObject option, int* error);

  static void ExitCallback(uv_process_t* process, int64_t exit_status, int term_signal);
  static void KillTimerCallback(uv_timer_t* timer);

  Environment* const env_;

  uint32_t max_buffer_ = 0;
  uint64_t timeout_ = 0;
  int kill_signal_ = SIGTERM;

  std::unique_ptr<uv_loop_t> uv_loop_;

  uint32_t stdio_count_ = 0;
  std::vector<uv_stdio_container_t> uv_stdio_containers_;
  std::vector<std::unique_ptr<SyncProcessStdioPipe>> stdio_pipes_;
  bool stdio_pipes_initialized_ = false;

  uv_process_options_t uv_process_options_{};
  std::string file_;
  StringVector args_;
  StringVector env_pairs_;
  std::string cwd_;

  uv_process_t uv_process_{};
  bool process_initialized_ = false;  // uv_spawn was called: the handle must be closed
  bool killed_ = false;

  size_t buffered_output_size_ = 0;
  int64_t exit_status_ = -1;
  int term_signal_ = -1;

  uv_timer_t uv_timer_;
  bool kill_timer_initialized_ = false;

  int error_ = 0;
  int pipe_error_ = 0;

  Lifecycle lifecycle_ = kUninitialized;
};

}  // namespace kesh

#endif  // KESH_SPAWN_SYNC_H_
