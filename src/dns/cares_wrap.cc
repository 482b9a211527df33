// The cares_wrap binding: host lookups through the C library's resolver on libuv's thread
// pool (getaddrinfo, getnameinfo), address classification (isIP), and the DNS queries of
// cares_query.cc.
#include <netdb.h>
#include <sys/socket.h>
#include <uv.h>

#include <js/Array.h>

#include "core/args.h"
#include "core/binding.h"
#include "dns/cares_query.h"
#include "core/errors.h"
#include "core/req_wrap.h"
#include "core/util.h"

namespace kesh {
namespace cares_wrap {

namespace {

// Large enough for the text of any IPv4 or IPv6 address.
constexpr size_t kAddressTextSize = 46;

// The binding functions compare an object's class with the address of these two constants, so a
// request object made for one kind of lookup is refused by the other.
const JSClass kGetAddrInfoClass = MakeRequestClass("GetAddrInfoReqWrap");
const JSClass kGetNameInfoClass = MakeRequestClass("GetNameInfoReqWrap");

// Adds only the provider to ReqWrap, which holds the libuv request. The type also matters in the
// completion callback, where From turns the request pointer back into this wrapper.
class GetAddrInfoReqWrap : public ReqWrap<uv_getaddrinfo_t> {
 public:
  GetAddrInfoReqWrap(Environment* env, JS::HandleObject object)
      : ReqWrap(env, object, PROVIDER_GETADDRINFOREQWRAP) {}
};

class GetNameInfoReqWrap : public ReqWrap<uv_getnameinfo_t> {
 public:
  GetNameInfoReqWrap(Environment* env, JS::HandleObject object)
      : ReqWrap(env, object, PROVIDER_GETNAMEINFOREQWRAP) {}
};

// Appends the text of every address of `family` in `res` to `out`.
bool AppendAddresses(JSContext* cx, const addrinfo* res, int family, JS::RootedValueVector* out) {
  for (const addrinfo* ai = res; ai; ai = ai->ai_next) {
    // Holds because GetAddrInfo asks for SOCK_STREAM in its hints. Without that hint the resolver
    // may list an address once per socket type, and script would see duplicates.
    CHECK(ai->ai_socktype == SOCK_STREAM);
    if (ai->ai_family != family) continue;
    const void* addr = family == AF_INET
                           ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr)
                           : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr);
    char text[kAddressTextSize];
    // An address that cannot be written as text is left out; it does not fail the whole lookup.
    // False is returned only when a script value could not be made.
    if (uv_inet_ntop(family, addr, text, sizeof text) != 0) continue;
    JSString* s = JS_NewStringCopyZ(cx, text);
    if (!s || !out->append(JS::StringValue(s))) return false;
  }
  return true;
}

// Ends a lookup: calls back with `argv` when making it worked, else reports the exception.
template <typename Wrap, size_t N>
void Complete(Wrap* wrap, bool ok, const JS::RootedValueArray<N>& argv) {
  // The caller must already be in the global's realm. With `ok` false an exception has to be
  // pending, since that is what gets reported. The wrapper is deleted either way and must not be
  // used afterwards.
  JS::RootedValue rval(wrap->env()->cx());
  if (ok)
    wrap->MakeCallback(wrap->env()->oncomplete_string(), argv, &rval);
  else
    TriggerUncaughtException(wrap->env()->cx());
  delete wrap;
}

// Hands the status of starting a lookup back to script; a lookup that did not start is freed.
template <typename Wrap>
bool Started(const JS::CallArgs& args, Wrap* wrap, int err) {
  // Comes before the error check, so it runs for failed starts too. On an error libuv will not
  // call back, so the wrapper is freed here; otherwise it lives until Complete.
  wrap->Dispatched();
  if (err) delete wrap;
  args.rval().setInt32(err);
  return true;
}

// Runs on the event loop once the thread pool has finished. Script receives the libuv status as a
// number, unlike the code strings of the DNS queries, and an array of addresses or null.
void AfterGetAddrInfo(uv_getaddrinfo_t* req, int status, addrinfo* res) {
  auto* wrap = ReqWrap<uv_getaddrinfo_t>::From<GetAddrInfoReqWrap>(req);
  Environment* env = wrap->env();
  JSContext* cx = env->cx();
  JSAutoRealm ar(cx, env->global());

  JS::RootedValueArray<2> argv(cx);
  argv[0].setInt32(status);
  argv[1].setNull();
  bool ok = true;
  if (status == 0) {
    // IPv4 first: clients try the addresses in order, and IPv4 is the likelier to work.
    JS::RootedValueVector addresses(cx);
    ok = AppendAddresses(cx, res, AF_INET, &addresses) &&
         AppendAddresses(cx, res, AF_INET6, &addresses);
    JSObject* array = ok ? JS::NewArrayObject(cx, addresses) : nullptr;
    if (array)
      argv[1].setObject(*array);
    else
      ok = false;
  }
  // The list is needed until the texts are made and is freed before script runs. After a failed
  // lookup there is no list, and uv_freeaddrinfo accepts null.
  uv_freeaddrinfo(res);
  Complete(wrap, ok, argv);
}

void AfterGetNameInfo(uv_getnameinfo_t* req, int status, const char* hostname,
                      const char* service) {
  auto* wrap = ReqWrap<uv_getnameinfo_t>::From<GetNameInfoReqWrap>(req);
  Environment* env = wrap->env();
  JSContext* cx = env->cx();
  JSAutoRealm ar(cx, env->global());

  JS::RootedValueArray<3> argv(cx);
  argv[0].setInt32(status);
  argv[1].setNull();
  argv[2].setNull();
  bool ok = true;
  if (status == 0) {
    JSString* host = JS_NewStringCopyZ(cx, hostname);
    if (host) argv[1].setString(host);
    // The second string is tried only if the first was made, so no further allocation happens with
    // an exception pending, and `serv` alone tells whether both worked.
    JSString* serv = host ? JS_NewStringCopyZ(cx, service) : nullptr;
    if (serv) argv[2].setString(serv);
    ok = serv != nullptr;
  }
  Complete(wrap, ok, argv);
}

// getaddrinfo(req, hostname, family, flags) -> status
bool GetAddrInfo(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a GetAddrInfoReqWrap"},
                            {ArgType::kString, "hostname must be a string"},
                            {ArgType::kInt32, "family must be an integer"}}))
    return false;
  JS::RootedObject req_object(cx, &args[0].toObject());
  // Checked before the wrapper is made, because the wrapper attaches itself to this object.
  if (JS::GetClass(req_object) != &kGetAddrInfoClass)
    return ThrowTypeError(cx, "req must be a GetAddrInfoReqWrap");
  Utf8Value hostname(cx, args[1]);
  if (!hostname.ok()) return false;

  int32_t version = args[2].toInt32();
  if (version != 0 && version != 4 && version != 6)
    return ThrowTypeError(cx, "family must be 0, 4 or 6");
  // 4 and 6 select one family; 0 becomes AF_UNSPEC, which lets the resolver return both.
  int family = version == 4 ? AF_INET : version == 6 ? AF_INET6 : AF_UNSPEC;
  int32_t flags = 0;
  // The flags are optional: a missing or non-integer value counts as 0 and raises no error. The
  // length check inside get() is what makes reading past the given arguments valid.
  if (args.get(3).isInt32()) flags = args[3].toInt32();

  addrinfo hints = {};
  hints.ai_family = family;
  // Limits the result to one entry per address and is what the CHECK in AppendAddresses depends
  // on.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;

  auto* wrap = new GetAddrInfoReqWrap(env, req_object);
  // libuv keeps its own copy of the host name and hints, so these locals may go out of scope while
  // the lookup runs. The request inside the wrapper is used in place, so the wrapper must stay
  // alive until the callback.
  return Started(args, wrap, uv_getaddrinfo(env->event_loop(), wrap->req(), AfterGetAddrInfo,
                                            hostname.get(), nullptr, &hints));
}

// getnameinfo(req, address, port) -> status
bool GetNameInfo(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a GetNameInfoReqWrap"},
                            {ArgType::kString, "address must be a string"},
                            {ArgType::kNumber, "port must be a number"}}))
    return false;
  JS::RootedObject req_object(cx, &args[0].toObject());
  if (JS::GetClass(req_object) != &kGetNameInfoClass)
    return ThrowTypeError(cx, "req must be a GetNameInfoReqWrap");
  Utf8Value address(cx, args[1]);
  if (!address.ok()) return false;
  uint32_t port = 0;
  if (!JS::ToUint32(cx, args[2], &port)) return false;

  sockaddr_storage addr;
  // IPv4 is tried first and IPv6 only if that fails, both writing to the same storage, which is
  // large enough for either. The family stored there tells uv_getnameinfo which form it got.
  if (uv_ip4_addr(address.get(), port, reinterpret_cast<sockaddr_in*>(&addr)) != 0 &&
      uv_ip6_addr(address.get(), port, reinterpret_cast<sockaddr_in6*>(&addr)) != 0)
    return ThrowTypeError(cx, "address must be an IP address");

  auto* wrap = new GetNameInfoReqWrap(env, req_object);
  // NI_NAMEREQD makes the lookup fail when the address has no name; without it the numeric address
  // would come back as if it were the host name.
  return Started(args, wrap, uv_getnameinfo(env->event_loop(), wrap->req(), AfterGetNameInfo,
                                            reinterpret_cast<const sockaddr*>(&addr), NI_NAMEREQD));
}

// isIP(text) -> 4, 6 or 0
bool IsIP(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value text(cx, args.get(0));
  if (!text.ok()) return false;
  unsigned char address[sizeof(in6_addr)];
  int family = 0;
  if (uv_inet_pton(AF_INET, text.get(), address) == 0)
    family = 4;
  else if (uv_inet_pton(AF_INET6, text.get(), address) == 0)
    family = 6;
  args.rval().setInt32(family);
  return true;
}

// The AF and AI constants come from the system headers and differ between platforms, so script
// must use these values and not fixed numbers when it passes flags.
bool InitializeLookups(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return SetMethod(cx, target, "getaddrinfo", GetAddrInfo, 4) &&
         SetMethod(cx, target, "getnameinfo", GetNameInfo, 3) &&
         SetMethod(cx, target, "isIP", IsIP, 1) &&
         DefineWrapperClass(cx, target, &kGetAddrInfoClass, NewRequestObject<&kGetAddrInfoClass>,
                            0, nullptr, &proto) &&
         DefineWrapperClass(cx, target, &kGetNameInfoClass, NewRequestObject<&kGetNameInfoClass>,
                            0, nullptr, &proto) &&
         DefineConstant(cx, target, "AF_INET", AF_INET) &&
         DefineConstant(cx, target, "AF_INET6", AF_INET6) &&
         DefineConstant(cx, target, "AF_UNSPEC", AF_UNSPEC) &&
         DefineConstant(cx, target, "AI_ADDRCONFIG", AI_ADDRCONFIG) &&
         DefineConstant(cx, target, "AI_V4MAPPED", AI_V4MAPPED) &&
         DefineConstant(cx, target, "AI_ALL", AI_ALL);
}

// Both halves define their functions on the same target, so their names must not clash.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return InitializeLookups(cx, target) && InitializeQueries(cx, target);
}

// Constructed during static initialization, so nothing in this file has to call Initialize itself.
BuiltinBinding binding("cares_wrap", Initialize);

}  // namespace

}  // namespace cares_wrap
}  // namespace kesh
