// Per-engine-context data (IsolateData) and per-global runtime state (Environment).
#ifndef KESH_ENV_H_
#define KESH_ENV_H_

#include <jsapi.h>
#include <uv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/env_strings.h"
#include "core/list.h"

namespace kesh {

class HandleWrap;
class MicrotaskQueue;
class ReqWrapBase;

// State that one area of the runtime keeps per Environment (a DNS channel, file lanes). The
// Environment owns it without knowing its type.
class EnvironmentPart {
 public:
  virtual ~EnvironmentPart() = default;
};

// Shared by every Environment on one JSContext: the loop and the interned property names.
class IsolateData {
 public:
  IsolateData(JSContext* cx, uv_loop_t* loop, MicrotaskQueue* microtasks);
  static IsolateData* Get(JSContext* cx) {
    return static_cast<IsolateData*>(JS_GetContextPrivate(cx));
  }
  uv_loop_t* event_loop() const { return loop_; }
  MicrotaskQueue* microtasks() const { return microtasks_; }

#define V(name, text) \
  JS::HandleId name##_string() const { return JS::HandleId::fromMarkedLocation(&ids_[k_##name]); }
  KESH_INTERNED_STRINGS(V)
#undef V

 private:
  enum StringIndex {
#define V(name, text) k_##name,
    KESH_INTERNED_STRINGS(V)
#undef V
    kStringCount
  };
  uv_loop_t* loop_;
  MicrotaskQueue* microtasks_;
  jsid ids_[kStringCount];  // pinned atoms: never collected or moved
};

// Strong references the Environment keeps for other parts of the runtime.
#define KESH_ENV_PERSISTENTS(V)  \
  V(async_hooks_init_function)   \
  V(async_hooks_pre_function)    \
  V(async_hooks_post_function)   \
  V(binding_cache_object)        \
  V(buffer_constructor_function) \
  V(buffer_pool_block)           \
  V(buffer_prototype_object)     \
  V(domain_array)                \
  V(fs_stats_constructor_function) \
  V(http_parser_info_function)   \
  V(module_load_list_array)      \
  V(pipe_constructor_function)   \
  V(process_object)              \
  V(tcp_constructor_function)    \
  V(tls_wrap_prototype_object)   \
  V(tick_callback_function)      \
  V(tty_constructor_function)    \
  V(udp_constructor_function)

class Environment {
 public:
  struct TickInfo {
    uint32_t fields[2] = {0, 0};  // shared with script: index, length
    bool in_tick = false;
    uint32_t index() const { return fields[0]; }
    uint32_t length() const { return fields[1]; }
    void set_index(uint32_t v) { fields[0] = v; }
  };

  // The context's IsolateData must exist.
  Environment(JSContext* cx, JS::HandleObject global);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The Environment of the realm the context is in, or of an object's global.
  static Environment* GetCurrent(JSContext* cx);
  static Environment* ForObject(JSObject* obj);

  JSContext* cx() const { return cx_; }
  JS::HandleObject global() const { return global_; }
  uv_loop_t* event_loop() const { return isolate_data_->event_loop(); }
  IsolateData* isolate_data() const { return isolate_data_; }
  MicrotaskQueue* microtasks() const { return isolate_data_->microtasks(); }

#define V(name, text) \
  JS::HandleId name##_string() const { return isolate_data_->name##_string(); }
  KESH_INTERNED_STRINGS(V)
#undef V

#define V(name)                                                 \
  JSObject* name() const { return name##_.get(); }               \
  void set_##name(JSObject* value) {                              \
    if (name##_.initialized()) name##_.reset();                   \
    if (value) name##_.init(cx_, value);                          \
  }
  KESH_ENV_PERSISTENTS(V)
#undef V

  // Bytes of buffer_pool_block already given out (Buffer::CopyPooled).
  size_t buffer_pool_offset() const { return buffer_pool_offset_; }
  void set_buffer_pool_offset(size_t v) { buffer_pool_offset_ = v; }

  TickInfo* tick_info() { return &tick_info_; }
  // Shared with script: [0] hooks are set up, [1] enabled hooks that want destroy.
  uint32_t* async_hook_flags() { return async_hook_flags_; }
  uint32_t* domain_flag() { return &domain_flag_; }

  bool using_domains() const { return using_domains_; }
  void set_using_domains(bool v) { using_domains_ = v; }
  bool using_asyncwrap() const { return using_asyncwrap_; }
  void set_using_asyncwrap(bool v) { using_asyncwrap_ = v; }
  bool using_smalloc_alloc_cb() const { return using_smalloc_alloc_cb_; }
  void set_using_smalloc_alloc_cb(bool v) { using_smalloc_alloc_cb_ = v; }
  bool printed_error() const { return printed_error_; }
  void set_printed_error(bool v) { printed_error_ = v; }

  List<HandleWrap>* handle_wrap_queue() { return &handle_wrap_queue_; }
  List<ReqWrapBase>* req_wrap_queue() { return &req_wrap_queue_; }

  uv_check_t* immediate_check_handle() { return &immediate_check_handle_; }
  uv_idle_t* immediate_idle_handle() { return &immediate_idle_handle_; }

  // A handle (whose `data` is this environment) closed at teardown.
  void RegisterHandleCleanup(uv_handle_t* handle);
  // Closes the registered handles and runs the loop until they are gone.
  void CleanupHandles();

  // This environment's part of type T (an EnvironmentPart made from an Environment*), made on
  // first use. Parts are destroyed newest first, before anything else of the environment.
  template <typename T>
  T* part() {
    static const size_t slot = NewPartSlot();
    if (slot >= parts_.size()) parts_.resize(slot + 1);
    Made& made = parts_[slot];
    if (!made.part) {
      made.part.reset(new T(this));
      made.order = parts_made_++;
    }
    return static_cast<T*>(made.part.get());
  }

  // A symbol used as a hidden marker on error objects.
  JS::Symbol* processed_symbol() const { return processed_symbol_.get(); }

 private:
  JSContext* cx_;
  IsolateData* isolate_data_;
  JS::PersistentRooted<JSObject*> global_;
  TickInfo tick_info_;
  size_t buffer_pool_offset_ = 0;
  uint32_t async_hook_flags_[2] = {0, 0};
  uint32_t domain_flag_ = 0;
  bool using_domains_ = false;
  bool using_asyncwrap_ = false;
  bool using_smalloc_alloc_cb_ = false;
  bool printed_error_ = false;
  uv_check_t immediate_check_handle_;
  uv_idle_t immediate_idle_handle_;
  List<HandleWrap> handle_wrap_queue_;
  List<ReqWrapBase> req_wrap_queue_;
  std::vector<uv_handle_t*> cleanups_;
  int cleanups_waiting_ = 0;
  JS::PersistentRooted<JS::Symbol*> processed_symbol_;
  struct Made {
    std::unique_ptr<EnvironmentPart> part;
    size_t order = 0;
  };
  static size_t NewPartSlot();
  std::vector<Made> parts_;  // by slot
  size_t parts_made_ = 0;

#define V(name) JS::PersistentRooted<JSObject*> name##_;
  KESH_ENV_PERSISTENTS(V)
#undef V
};

}  // namespace kesh

#endif  // KESH_ENV_H_
