// The tcp_wrap binding: `TCP`, a stream over a libuv TCP handle, and `TCPConnectWrap`.
#include "stream/tcp_wrap.h"

#include <netinet/in.h>

#include <cstring>

#include "core/args.h"
#include "core/binding.h"

namespace kesh {

const JSClass TCPWrap::kClass = MakeWrapperClass("TCP");

namespace {

const JSClass kConnectClass = MakeRequestClass("TCPConnectWrap");

// Large enough for the text of any IPv4 or IPv6 address.
constexpr size_t kAddressTextSize = 46;

// The dotted text of an IPv4 address; inet_ntop formats it through printf, which every
// datagram received would pay for. Returns the length.
size_t FormatIPv4(const in_addr& address, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  char* p = out;
  for (int i = 0; i < 4; i++) {
    unsigned v = bytes[i];
    if (i > 0) *p++ = '.';
    if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
    if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
  }
  *p = '\0';
  return static_cast<size_t>(p - out);
}

}  // namespace

bool AddressToJS(JSContext* cx, const sockaddr* addr, JS::HandleObject info) {
  Environment* env = Environment::GetCurrent(cx);
  char text[kAddressTextSize] = "";
  size_t length;
  JSString* family;  // interned: no string is made for it
  int port;
  switch (addr->sa_family) {
    case AF_INET: {
      auto* a4 = reinterpret_cast<const sockaddr_in*>(addr);
      length = FormatIPv4(a4->sin_addr, text);
      family = env->ipv4_upper_string().toString();
      port = ntohs(a4->sin_port);
      break;
    }
    case AF_INET6: {
      auto* a6 = reinterpret_cast<const sockaddr_in6*>(addr);
      uv_inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
      length = strlen(text);
      family = env->ipv6_upper_string().toString();
      port = ntohs(a6->sin6_port);
      break;
    }
    default:
      return SetStringProperty(cx, info, "address", "");
  }
  JS::RootedValue v(cx);
  JSString* s = JS_NewStringCopyN(cx, text, length);
  if (!s) return false;
  v.setString(s);
  if (!JS_SetPropertyById(cx, info, env->address_string(), v)) return false;
  v.setString(family);
  if (!JS_SetPropertyById(cx, info, env->family_string(), v)) return false;
  v.setInt32(port);
  return JS_SetPropertyById(cx, info, env->port_string(), v);
}

TCPWrap::TCPWrap(Environment* env, JS::HandleObject object, AsyncWrap* parent)
    : ConnectionWrap(env, object, PROVIDER_TCPWRAP, parent) {
  CHECK(uv_tcp_init(env->event_loop(), &handle_) == 0);
  UpdateWriteQueueSize();
}

JSObject* TCPWrap::Instantiate(Environment* env, AsyncWrap* parent) {
  return InstantiateFrom(env, env->tcp_constructor_function(), parent);
}

void TCPWrap::ConnectedDirections(TCPWrap*, int, bool* readable, bool* writable) {
  *readable = *writable = true;
}

// new TCP()
bool TCPWrap::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
  if (!object) return false;
  new TCPWrap(Environment::GetCurrent(cx), object, nullptr);
  args.rval().setObject(*object);
  return true;
}


// open(fd): adopts an open socket
bool TCPWrap::Open(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = -1;
  if (!JS::ToInt32(cx, args.get(0), &fd)) return false;
  if (TCPWrap* wrap = UnwrapAlive<TCPWrap>(args)) uv_tcp_open(&wrap->handle_, fd);
  args.rval().setUndefined();
  return true;
}

// bind(address, port) -> status; bind6 the same for IPv6
template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
bool TCPWrap::BindImpl(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value address(cx, args.get(0));
  if (!address.ok()) return false;
  int32_t port = 0;
  if (!JS::ToInt32(cx, args.get(1), &port)) return false;
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);
  SockAddr addr;
  int err = wrap ? kParse(address.get(), port, &addr) : UV_EBADF;
  if (err == 0)
    err = uv_tcp_bind(&wrap->handle_, reinterpret_cast<const sockaddr*>(&addr), 0);
  args.rval().setInt32(err);
  return true;
}

// listen(backlog) -> status; onconnection(err, handle) for each connection
bool TCPWrap::Listen(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t backlog = 0;
  if (!JS::ToInt32(cx, args.get(0), &backlog)) return false;
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);
  args.rval().setInt32(wrap ? uv_listen(reinterpret_cast<uv_stream_t*>(&wrap->handle_), backlog,
                                        OnConnection)
                            : UV_EBADF);
  return true;
}

// connect(req, address, port) -> status; connect6 the same for IPv6; then
// req.oncomplete(status, handle, req, readable, writable)
template <typename SockAddr, int (*kParse)(const char*, int, SockAddr*)>
bool TCPWrap::ConnectImpl(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a TCPConnectWrap"},
                            {ArgType::kString, "address must be a string"},
                            {ArgType::kInt32, "port must be an integer"}}))
    return false;
  if (Int32(args[2]) < 0) return ThrowTypeError(cx, "port must not be negative");
  JS::RootedObject req_object(cx, &args[0].toObject());
  if (JS::GetClass(req_object) != &kConnectClass)
    return ThrowTypeError(cx, "req must be a TCPConnectWrap");
  Utf8Value address(cx, args[1]);
  if (!address.ok()) return false;
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);

  SockAddr addr;
  int err = wrap ? kParse(address.get(), Int32(args[2]), &addr) : UV_EBADF;
  if (err == 0) {
    auto* req_wrap = new ConnectWrap(env, req_object, PROVIDER_TCPWRAP);
    err = uv_tcp_connect(req_wrap->req(), &wrap->handle_, reinterpret_cast<const sockaddr*>(&addr),
                         AfterConnect);
    req_wrap->Dispatched();
    if (err) delete req_wrap;
  }
  args.rval().setInt32(err);
  return true;
}

// getsockname(out) and getpeername(out) -> status; fill out with address, family and port
template <int (*kGetName)(const uv_tcp_t*, sockaddr*, int*)>
bool TCPWrap::GetNameImpl(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "out must be an object"}})) return false;
  JS::RootedObject out(cx, &args[0].toObject());
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);
  sockaddr_storage addr;
  int len = sizeof addr;
  int err = wrap ? kGetName(&wrap->handle_, reinterpret_cast<sockaddr*>(&addr), &len) : UV_EBADF;
  if (err == 0 && !AddressToJS(cx, reinterpret_cast<const sockaddr*>(&addr), out)) return false;
  args.rval().setInt32(err);
  return true;
}

// setNoDelay(enable) -> status
bool TCPWrap::SetNoDelay(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);
  args.rval().setInt32(wrap ? uv_tcp_nodelay(&wrap->handle_, JS::ToBoolean(args.get(0))) : UV_EBADF);
  return true;
}

// setKeepAlive(enable, delaySeconds) -> status
bool TCPWrap::SetKeepAlive(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t enable = 0;
  uint32_t delay = 0;
  if (!JS::ToInt32(cx, args.get(0), &enable) || !JS::ToUint32(cx, args.get(1), &delay))
    return false;
  TCPWrap* wrap = UnwrapAlive<TCPWrap>(args);
  args.rval().setInt32(wrap ? uv_tcp_keepalive(&wrap->handle_, enable, delay) : UV_EBADF);
  return true;
}

const JSFunctionSpec TCPWrap::kHandleMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FS_END};

const JSFunctionSpec TCPWrap::kMethods[] = {
    JS_FN("writev", StreamWrap::Writev, 2, JSPROP_ENUMERATE),
    JS_FN("open", TCPWrap::Open, 1, JSPROP_ENUMERATE),
    JS_FN("bind", (TCPWrap::BindImpl<sockaddr_in, uv_ip4_addr>), 2, JSPROP_ENUMERATE),
    JS_FN("listen", TCPWrap::Listen, 1, JSPROP_ENUMERATE),
    JS_FN("connect", (TCPWrap::ConnectImpl<sockaddr_in, uv_ip4_addr>), 3, JSPROP_ENUMERATE),
    JS_FN("bind6", (TCPWrap::BindImpl<sockaddr_in6, uv_ip6_addr>), 2, JSPROP_ENUMERATE),
    JS_FN("connect6", (TCPWrap::ConnectImpl<sockaddr_in6, uv_ip6_addr>), 3, JSPROP_ENUMERATE),
    JS_FN("getsockname", TCPWrap::GetNameImpl<uv_tcp_getsockname>, 1, JSPROP_ENUMERATE),
    JS_FN("getpeername", TCPWrap::GetNameImpl<uv_tcp_getpeername>, 1, JSPROP_ENUMERATE),
    JS_FN("setNoDelay", TCPWrap::SetNoDelay, 1, JSPROP_ENUMERATE),
    JS_FN("setKeepAlive", TCPWrap::SetKeepAlive, 2, JSPROP_ENUMERATE),
    JS_FN("setBlocking", StreamWrap::SetBlocking, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool TCPWrap::Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue,
                         JS::HandleObject, void*) {
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx,
                        DefineWrapperClass(cx, target, &kClass, New, 0, kHandleMethods, &proto));
  if (!ctor || !JS_DefineFunctions(cx, proto, kConnectionMethods) ||
      !JS_DefineFunctions(cx, proto, kMethods) || !DefineStreamProperties(cx, proto))
    return false;
  // Handles start with these, so that script finds them before it set them.
  JS::RootedValue null_value(cx, JS::NullValue());
  JS::RootedValue false_value(cx, JS::FalseValue());
  if (!SetProperty(cx, proto, "reading", false_value) ||
      !JS_SetPropertyById(cx, proto, env->owner_string(), null_value) ||
      !JS_SetPropertyById(cx, proto, env->onread_string(), null_value) ||
      !JS_SetPropertyById(cx, proto, env->onconnection_string(), null_value))
    return false;
  env->set_tcp_constructor_function(ctor);

  JS::RootedObject connect_proto(cx);
  return DefineWrapperClass(cx, target, &kConnectClass, NewRequestObject<&kConnectClass>, 0,
                            nullptr, &connect_proto) != nullptr;
}

namespace {
BuiltinBinding binding("tcp_wrap", TCPWrap::Initialize);
}  // namespace

}  // namespace kesh
