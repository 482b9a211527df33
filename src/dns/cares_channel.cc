#include "dns/cares_channel.h"

#include <new>

#include "core/env.h"
#include "core/util.h"

namespace kesh {
namespace cares_wrap {

namespace {

// How often c-ares looks at its time-outs while it has sockets open, in milliseconds.
constexpr uint64_t kTimeoutInterval = 1000;

}  // namespace

Channel::Channel(Environment* env) : env_(env) {
  CHECK(ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS);
  ares_options options = {};
  // Answers such as REFUSED or SERVFAIL go to the caller instead of being retried elsewhere.
  options.flags = ARES_FLAG_NOCHECKRESP;
  options.sock_state_cb = OnSocketState;
  options.sock_state_cb_data = this;
  CHECK(ares_init_options(&channel_, &options, ARES_OPT_FLAGS | ARES_OPT_SOCK_STATE_CB) ==
        ARES_SUCCESS);
  CHECK(uv_timer_init(env->event_loop(), &timer_) == 0);
  timer_.data = env;
  env->RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&timer_));
}

Channel::~Channel() {
  ares_destroy(channel_);
  ares_library_cleanup();
}

void Channel::OnSocketState(void* data, ares_socket_t sock, int read, int write) {
  auto* channel = static_cast<Channel*>(data);
  if (!read && !write) {
    channel->EndTask(sock);
    return;
  }
  auto it = channel->tasks_.find(sock);
  Task* task = it != channel->tasks_.end() ? it->second : channel->StartTask(sock);
  // Without a poll handle the query can only end by its time-out.
  if (!task) return;
  uv_poll_start(&task->poll, (read ? UV_READABLE : 0) | (write ? UV_WRITABLE : 0), OnPoll);
}

Channel::Task* Channel::StartTask(ares_socket_t sock) {
  auto* task = new (std::nothrow) Task{this, sock, {}};
  if (!task) return nullptr;
  if (uv_poll_init_socket(env_->event_loop(), &task->poll, sock) != 0) {
    delete task;
    return nullptr;
  }
  task->poll.data = task;
  // Started only once a socket is watched, so that the timer never runs without one.
  if (tasks_.empty()) uv_timer_start(&timer_, OnTimeout, kTimeoutInterval, kTimeoutInterval);
  tasks_.emplace(sock, task);
  return task;
}

void Channel::EndTask(ares_socket_t sock) {
  auto it = tasks_.find(sock);
  // A socket that could not be watched has no task.
  if (it == tasks_.end()) return;
  Task* task = it->second;
  tasks_.erase(it);
  uv_close(reinterpret_cast<uv_handle_t*>(&task->poll),
           [](uv_handle_t* handle) { delete static_cast<Task*>(handle->data); });
  // Nothing left to time out: the timer must not keep the loop alive.
  if (tasks_.empty()) uv_timer_stop(&timer_);
}

void Channel::OnPoll(uv_poll_t* handle, int status, int events) {
  auto* task = static_cast<Task*>(handle->data);
  Channel* channel = task->channel;
  ares_socket_t sock = task->sock;
  uv_timer_again(&channel->timer_);
  if (status < 0) {
    // Let c-ares find the error itself on both directions.
    ares_process_fd(channel->channel_, sock, sock);
    return;
  }
  ares_process_fd(channel->channel_, (events & UV_READABLE) ? sock : ARES_SOCKET_BAD,
                  (events & UV_WRITABLE) ? sock : ARES_SOCKET_BAD);
}

void Channel::OnTimeout(uv_timer_t* handle) {
  Channel* channel = static_cast<Environment*>(handle->data)->part<Channel>();
  CHECK(!channel->tasks_.empty());
  ares_process_fd(channel->channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

}  // namespace cares_wrap
}  // namespace kesh
