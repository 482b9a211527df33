// Pipe handles: local sockets, inherited pipes and IPC channels that carry handles.
#ifndef KESH_PIPE_WRAP_H_
#define KESH_PIPE_WRAP_H_

#include "stream/connection_wrap.h"

namespace kesh {

class PipeWrap : public ConnectionWrap<PipeWrap, uv_pipe_t> {
 public:
  static const JSClass kClass;

  // A new (non-IPC) pipe handle object for a connection accepted by, or received over,
  // `parent`.
  static JSObject* Instantiate(Environment* env, AsyncWrap* parent);

  static bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue unused,
                         JS::HandleObject context, void* priv);

 private:
  friend class ConnectionWrap<PipeWrap, uv_pipe_t>;

  PipeWrap(Environment* env, JS::HandleObject object, AsyncWrap* parent, bool ipc = false);

  static void ConnectedDirections(PipeWrap* wrap, int status, bool* readable, bool* writable);

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Bind(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Listen(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Connect(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Open(JSContext* cx, unsigned argc, JS::Value* vp);

  // Registered in this order: handle methods, the stream methods both classes share, then
  // the class's own.
  static const JSFunctionSpec kHandleMethods[];
  static const JSFunctionSpec kMethods[];
};

}  // namespace kesh

#endif  // KESH_PIPE_WRAP_H_
