// The udp_wrap binding: `UDP`, a libuv UDP socket that receives datagrams into `onmessage`,
// and `SendWrap`, the request of one datagram sent.
#include <netinet/in.h>
#include <uv.h>

#include <cstdlib>

#include "core/args.h"
#include "core/binding.h"
#include "buffer/buffer.h"
#include "stream/connection_wrap.h"
#include "core/errors.h"
#include "core/handle_wrap.h"
#include "core/req_wrap.h"
#include "core/util.h"

namespace kesh {

namespace {

const JSClass kSendWrapClass = MakeRequestClass("SendWrap");

// One datagram in flight. The request object keeps the buffer alive.
class SendWrap : public ReqWrap<uv_udp_send_t> {
 public:
  SendWrap(Environment* env, JS::HandleObject object, bool have_callback)
      : ReqWrap(env, object, PROVIDER_UDPWRAP), have_callback_(have_callback) {}
  bool have_callback() const { return have_callback_; }

 private:
  bool have_callback_;
};

class UDPWrap : public HandleWrap {
 public:
  static const JSClass kClass;

  UDPWrap(Environment* env, JS::HandleObject object)
      : HandleWrap(env, object, reinterpret_cast<uv_handle_t*>(&handle_), PROVIDER_UDPWRAP) {
    CHECK(uv_udp_init(env->event_loop(), &handle_) == 0);
  }

  // bind(address, port, flags) -> status; bind6 the same for IPv6.
  template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
  static bool Bind(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!CheckArgs(cx, args, {{ArgType::kAny, nullptr, "address required"},
                              {ArgType::kAny, nullptr, "port required"},
                              {ArgType::kAny, nullptr, "flags required"}}))
      return false;
    Utf8Value address(cx, args[0]);
    if (!address.ok()) return false;
    int32_t port = 0;
    uint32_t flags = 0;
    if (!JS::ToInt32(cx, args[1], &port) || !JS::ToUint32(cx, args[2], &flags)) return false;
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);
    SockAddr addr;
    int err = wrap ? kParse(address.get(), port, &addr) : UV_EBADF;
    if (err == 0)
      err = uv_udp_bind(&wrap->handle_, reinterpret_cast<const sockaddr*>(&addr), flags);
    args.rval().setInt32(err);
    return true;
  }

  // send(req, buffer, offset, length, port, address, wantsCallback) -> status; send6 the same
  // for IPv6.
  template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
  static bool Send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a SendWrap"},
                              {ArgType::kBytes, "buffer must be a buffer"},
                              {ArgType::kUint32, "offset must be an unsigned integer"},
                              {ArgType::kUint32, "length must be an unsigned integer"},
                              {ArgType::kUint32, "port must be an unsigned integer"},
                              {ArgType::kString, "address must be a string"},
                              {ArgType::kBoolean, "wantsCallback must be a boolean"}}))
      return false;
    JS::RootedObject req_object(cx, &args[0].toObject());
    if (JS::GetClass(req_object) != &kSendWrapClass)
      return ThrowTypeError(cx, "req must be a SendWrap");
    size_t buffer_length = Buffer::Length(args[1]);
    size_t offset = Uint32(args[2]);
    size_t length = Uint32(args[3]);
    if (offset > buffer_length || length > buffer_length - offset)
      return ThrowRangeError(cx, "offset and length must lie within the buffer");
    int port = static_cast<int>(Uint32(args[4]));
    Utf8Value address(cx, args[5]);
    if (!address.ok()) return false;
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);

    SockAddr addr;
    int err = wrap ? kParse(address.get(), port, &addr) : UV_EBADF;
    if (err == 0) {
      auto* req_wrap = new SendWrap(wrap->env(), req_object, args[6].toBoolean());
      uv_buf_t buf = uv_buf_init(Buffer::Data(args[1]) + offset, static_cast<unsigned>(length));
      err = uv_udp_send(req_wrap->req(), &wrap->handle_, &buf, 1,
                        reinterpret_cast<const sockaddr*>(&addr), OnSend);
      req_wrap->Dispatched();
      if (err) delete req_wrap;
    }
    args.rval().setInt32(err);
    return true;
  }

  // recvStart() -> status; onmessage(nread, handle, buffer, rinfo) for each datagram
  static bool RecvStart(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);
    int err = wrap ? uv_udp_recv_start(&wrap->handle_, OnAlloc, OnRecv) : UV_EBADF;
    // Receiving already: nothing to do.
    args.rval().setInt32(err == UV_EALREADY ? 0 : err);
    return true;
  }

  // getsockname(out) -> status; fills out with address, family and port.
  static bool GetSockName(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!CheckArgs(cx, args, {{ArgType::kObject, "out must be an object"}})) return false;
    JS::RootedObject out(cx, &args[0].toObject());
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);
    sockaddr_storage addr;
    int len = sizeof addr;
    int err = wrap ? uv_udp_getsockname(&wrap->handle_, reinterpret_cast<sockaddr*>(&addr), &len)
                   : UV_EBADF;
    if (err == 0 && !AddressToJS(cx, reinterpret_cast<const sockaddr*>(&addr), out)) return false;
    args.rval().setInt32(err);
    return true;
  }

  // addMembership(multicastAddress, interfaceAddress) -> status; dropMembership the same.
  template <uv_membership kMembership>
  static bool SetMembership(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!CheckArgs(cx, args, {{ArgType::kAny, nullptr, "multicastAddress required"},
                              {ArgType::kAny, nullptr, "interfaceAddress required"}}))
      return false;
    Utf8Value multicast(cx, args[0]);
    if (!multicast.ok()) return false;
    bool any_interface = args[1].isNullOrUndefined();
    Utf8Value iface(cx, any_interface ? JS::UndefinedHandleValue : args[1]);
    if (!any_interface && !iface.ok()) return false;
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);
    args.rval().setInt32(wrap ? uv_udp_set_membership(&wrap->handle_, multicast.get(),
                                                      any_interface ? nullptr : iface.get(),
                                                      kMembership)
                              : UV_EBADF);
    return true;
  }

  // setTTL(n), setBroadcast(on), setMulticastTTL(n), setMulticastLoopback(on) -> status
  template <int (*kSet)(uv_udp_t*, int)>
  static bool SetOption(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!CheckArgs(cx, args, {{ArgType::kAny, nullptr, "value required"}})) return false;
    int32_t value = 0;
    if (!JS::ToInt32(cx, args[0], &value)) return false;
    UDPWrap* wrap = UnwrapAlive<UDPWrap>(args);
    args.rval().setInt32(wrap ? kSet(&wrap->handle_, value) : UV_EBADF);
    return true;
  }

  // The `fd` accessor: the socket's descriptor, or -1.
  static bool GetFD(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    UDPWrap* wrap = Unwrap<UDPWrap>(args.thisv());
    uv_os_fd_t fd = -1;
    if (!wrap || !wrap->IsAlive() || uv_fileno(wrap->GetHandle(), &fd) != 0) fd = -1;
    args.rval().setInt32(fd);
    return true;
  }

 private:
  static void OnSend(uv_udp_send_t* req, int status) {
    auto* req_wrap = ReqWrap<uv_udp_send_t>::From<SendWrap>(req);
    if (req_wrap->have_callback()) {
      Environment* env = req_wrap->env();
      JSContext* cx = env->cx();
      JSAutoRealm ar(cx, env->global());
      JS::RootedValueArray<1> args(cx);
      args[0].setInt32(status);
      JS::RootedValue rval(cx);
      req_wrap->MakeCallback(env->oncomplete_string(), args, &rval);
    }
    delete req_wrap;
  }

  static void OnAlloc(uv_handle_t*, size_t suggested_size, uv_buf_t* buf) {
    char* data = static_cast<char*>(malloc(suggested_size));
    if (!data && suggested_size > 0)
      FatalError("kesh::UDPWrap::OnAlloc(uv_handle_t*, size_t, uv_buf_t*)", "Out Of Memory");
    *buf = uv_buf_init(data, static_cast<unsigned>(suggested_size));
  }

  // onmessage(nread, handle, buffer, rinfo) for a datagram, (nread, handle) for an error.
  static void OnRecv(uv_udp_t* handle, ssize_t nread, const uv_buf_t* buf, const sockaddr* addr,
                     unsigned) {
    // Nothing more to read for now.
    if (nread == 0 && !addr) {
      free(buf->base);
      return;
    }
    auto* wrap = FromHandle<UDPWrap>(handle);
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    JS::RootedValueArray<4> args(cx);
    args[0].setNumber(static_cast<double>(nread));
    args[1].setObject(*wrap->object());
    if (nread < 0) {
      free(buf->base);
    } else if (!DatagramArgs(env, nread, buf, addr, args[2], args[3])) {
      TriggerUncaughtException(cx);
      return;
    }
    JS::RootedValue rval(cx);
    wrap->MakeCallback(env->onmessage_string(), args, &rval);
  }

  // The datagram's bytes, without a copy, and the sender's address.
  static bool DatagramArgs(Environment* env, ssize_t nread, const uv_buf_t* buf,
                           const sockaddr* addr, JS::MutableHandleValue bytes,
                           JS::MutableHandleValue sender) {
    JSContext* cx = env->cx();
    char* data = buf->base;
    if (nread > 0) {
      // A failed shrink leaves the block as it was.
      if (char* shrunk = static_cast<char*>(realloc(data, nread))) data = shrunk;
    }
    // An empty datagram's block is freed by Use.
    JSObject* buffer = Buffer::Use(env, data, static_cast<uint32_t>(nread));
    if (!buffer) return false;
    bytes.setObject(*buffer);
    JS::RootedObject rinfo(cx, JS_NewPlainObject(cx));
    if (!rinfo || !AddressToJS(cx, addr, rinfo)) return false;
    sender.setObject(*rinfo);
    return true;
  }

  uv_udp_t handle_;
};

const JSClass UDPWrap::kClass = MakeWrapperClass("UDP");

// Constructed with no argument by script; the stream layer passes one when a socket arrives
// over an IPC pipe, which means nothing here.
bool NewUDP(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject object(cx, NewWrapperObject(cx, &UDPWrap::kClass, args));
  if (!object) return false;
  new UDPWrap(Environment::GetCurrent(cx), object);
  args.rval().setObject(*object);
  return true;
}

const JSFunctionSpec kMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("bind", (UDPWrap::Bind<sockaddr_in, uv_ip4_addr>), 3, JSPROP_ENUMERATE),
    JS_FN("bind6", (UDPWrap::Bind<sockaddr_in6, uv_ip6_addr>), 3, JSPROP_ENUMERATE),
    JS_FN("send", (UDPWrap::Send<sockaddr_in, uv_ip4_addr>), 7, JSPROP_ENUMERATE),
    JS_FN("send6", (UDPWrap::Send<sockaddr_in6, uv_ip6_addr>), 7, JSPROP_ENUMERATE),
    JS_FN("recvStart", UDPWrap::RecvStart, 0, JSPROP_ENUMERATE),
    JS_FN("recvStop", (HandleWrap::StatusMethod<UDPWrap, uv_udp_t, uv_udp_recv_stop>), 0,
          JSPROP_ENUMERATE),
    JS_FN("getsockname", UDPWrap::GetSockName, 1, JSPROP_ENUMERATE),
    JS_FN("addMembership", UDPWrap::SetMembership<UV_JOIN_GROUP>, 2, JSPROP_ENUMERATE),
    JS_FN("dropMembership", UDPWrap::SetMembership<UV_LEAVE_GROUP>, 2, JSPROP_ENUMERATE),
    JS_FN("setMulticastTTL", UDPWrap::SetOption<uv_udp_set_multicast_ttl>, 1, JSPROP_ENUMERATE),
    JS_FN("setMulticastLoopback", UDPWrap::SetOption<uv_udp_set_multicast_loop>, 1,
          JSPROP_ENUMERATE),
    JS_FN("setBroadcast", UDPWrap::SetOption<uv_udp_set_broadcast>, 1, JSPROP_ENUMERATE),
    JS_FN("setTTL", UDPWrap::SetOption<uv_udp_set_ttl>, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx, DefineWrapperClass(cx, target, &UDPWrap::kClass, NewUDP, 0, kMethods,
                                               &proto));
  if (!ctor) return false;
  JS::RootedObject getter(cx, JS_GetFunctionObject(JS_NewFunction(cx, UDPWrap::GetFD, 0, 0, "fd")));
  JS::RootedObject no_setter(cx);
  if (!getter ||
      !JS_DefineProperty(cx, proto, "fd", getter, no_setter, JSPROP_ENUMERATE | JSPROP_PERMANENT))
    return false;
  Environment::GetCurrent(cx)->set_udp_constructor_function(ctor);
  JS::RootedObject send_proto(cx);
  return DefineWrapperClass(cx, target, &kSendWrapClass, NewRequestObject<&kSendWrapClass>, 0,
                            nullptr, &send_proto) != nullptr;
}

BuiltinBinding binding("udp_wrap", Initialize);

}  // namespace

}  // namespace kesh
