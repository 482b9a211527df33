// TCP handles: a stream over a libuv TCP handle, listening, connecting, socket options.
#ifndef KESH_TCP_WRAP_H_
#define KESH_TCP_WRAP_H_

#include "stream/connection_wrap.h"

namespace kesh {

class TCPWrap : public ConnectionWrap<TCPWrap, uv_tcp_t> {
 public:
  static const JSClass kClass;

  // A new TCP handle object for a connection accepted by, or received over, `parent`.
  static JSObject* Instantiate(Environment* env, AsyncWrap* parent);

  static bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue unused,
                         JS::HandleObject context, void* priv);

 private:
  friend class ConnectionWrap<TCPWrap, uv_tcp_t>;

  TCPWrap(Environment* env, JS::HandleObject object, AsyncWrap* parent);

  static void ConnectedDirections(TCPWrap* wrap, int status, bool* readable, bool* writable);

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Open(JSContext* cx, unsigned argc, JS::Value* vp);
  template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
  static bool BindImpl(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Listen(JSContext* cx, unsigned argc, JS::Value* vp);
  template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
  static bool ConnectImpl(JSContext* cx, unsigned argc, JS::Value* vp);
  template <int (*kGetName)(const uv_tcp_t*, sockaddr*, int*)>
  static bool GetNameImpl(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetNoDelay(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetKeepAlive(JSContext* cx, unsigned argc, JS::Value* vp);

  // Registered in this order: handle methods, the stream methods both classes share, then
  // the class's own.
  static const JSFunctionSpec kHandleMethods[];
  static const JSFunctionSpec kMethods[];
};

}  // namespace kesh

#endif  // KESH_TCP_WRAP_H_
