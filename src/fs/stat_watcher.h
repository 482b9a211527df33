// StatWatcher: polls a path's status at an interval and reports each change.
#ifndef KESH_STAT_WATCHER_H_
#define KESH_STAT_WATCHER_H_

#include <jsapi.h>
#include <uv.h>

#include "core/async_wrap.h"

namespace kesh {

class StatWatcher : public AsyncWrap {
 public:
  // Defines the StatWatcher class on `target` (the fs binding).
  static bool Initialize(JSContext* cx, JS::HandleObject target);
  ~StatWatcher() override;

 private:
  StatWatcher(Environment* env, JS::HandleObject object);

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Start(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Stop(JSContext* cx, unsigned argc, JS::Value* vp);
  static void OnChange(uv_fs_poll_t* handle, int status, const uv_stat_t* prev,
                       const uv_stat_t* curr);

  static const JSClass kClass;
  static const JSFunctionSpec kMethods[];

  // Heap-allocated so that its asynchronous close may outlive this object.
  uv_fs_poll_t* watcher_;
};

}  // namespace kesh

#endif  // KESH_STAT_WATCHER_H_
