// Tells script of each promise one global makes and of each that settles. The engine has no
// promise hook of its own; its Debugger has, in a compartment of its own made on first use and
// watching only while hooks are set, since it keeps every promise it reports past the young
// generation.
#ifndef KESH_PROMISE_WATCH_H_
#define KESH_PROMISE_WATCH_H_

#include <jsapi.h>

namespace kesh {

class PromiseWatch {
 public:
  explicit PromiseWatch(JSContext* cx) : global_(cx), switch_(cx) {}

  // Script functions of `debuggee` that hear each promise it makes, init(promise), and each
  // that settles, settled(promise). Null: not heard; both null: the watch stops.
  bool SetHooks(JSContext* cx, JS::HandleObject debuggee, JS::HandleObject init,
                JS::HandleObject settled);

 private:
  bool Start(JSContext* cx, JS::HandleObject debuggee);

  JS::PersistentRooted<JSObject*> global_;  // the watcher's global, in its own compartment
  JS::PersistentRooted<JSObject*> switch_;  // switch(init, settled)
};

}  // namespace kesh

#endif  // KESH_PROMISE_WATCH_H_
