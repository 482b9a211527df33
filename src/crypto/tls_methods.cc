// The tls_wrap binding: `wrap`, and the methods of the TLSWrap objects it returns.
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "buffer/buffer.h"
#include "core/args.h"
#include "core/binding.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/openssl_util.h"
#include "crypto/secure_context.h"
#include "crypto/ssl_info.h"
#include "crypto/tls_wrap.h"
#include "crypto/x509_object.h"

namespace kesh {

namespace {

// Every script method except wrap starts here. On null the method returns false, SpiderMonkey's
// sign for a failed call, before it touches any state of the layer.
TLSCallbacks* UnwrapTLS(JSContext* cx, const JS::CallArgs& args) {
  return BaseObject::UnwrapThis<TLSCallbacks>(cx, args);
}

// The length is explicit because ALPN names carry no terminating zero. The bytes are copied, so
// `data` may belong to the SSL.
bool SetStringResult(JSContext* cx, const JS::CallArgs& args, const char* data, size_t length) {
  JSString* s = JS_NewStringCopyN(cx, data, length);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

}  // namespace

// wrap(handle, context, isServer)
bool TLSCallbacks::Wrap(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args,
                 {{ArgType::kObject, "First argument should be a StreamWrap instance"},
                  {ArgType::kObject, "Second argument should be a SecureContext instance"},
                  {ArgType::kBoolean, "Third argument should be boolean"}}))
    return false;
  StreamWrap* stream = BaseObject::Unwrap<StreamWrap>(args[0]);
  // A stream that is already gone is an ordinary outcome and gives null; a bad SecureContext below
  // throws instead.
  if (!stream || !stream->IsAlive()) {
    args.rval().setNull();
    return true;
  }
  crypto::SecureContext* sc = crypto::SecureContext::FromValue(args[1]);
  if (!sc || !sc->ctx())
    return ThrowTypeError(cx, "Second argument should be a SecureContext instance");
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject proto(cx, env->tls_wrap_prototype_object());
  JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, &kClass, proto));
  if (!object) return false;
  JS::RootedObject sc_object(cx, &args[1].toObject());
  Kind kind = args[2].toBoolean() ? kServer : kClient;
  // The layer receives the stream's present callbacks as its `old` ones, so they must be read
  // before InstallCallbacks puts the layer in their place. It also receives the context's script
  // object next to the native pointer.
  auto* layer = new TLSCallbacks(env, object, kind, stream->callbacks(), sc, sc_object);
  stream->InstallCallbacks(layer, true);
  args.rval().setObject(*object);
  return true;
}

// receive(buffer): bytes handed over as if the socket had read them
bool TLSCallbacks::Receive(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Feeds the Buffer through the same DoAlloc and DoRead pair that socket data takes, so the hello
  // parser and the pump see no difference. If DoAlloc offered 4096 bytes each time, a Buffer of
  // 10000 would go in as 4096, 4096 and 1808.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kBytes, "Must give a Buffer as first argument"}}))
    return false;
  JS::RootedObject buffer(cx, &args[0].toObject());
  size_t offset = 0;
  size_t length = Buffer::Length(buffer);
  // DoRead can run script that closes the stream, so the stream is checked again before each
  // piece. An empty Buffer skips the loop.
  while (offset < length && self->wrap() && self->wrap()->IsAlive()) {
    uv_buf_t buf;
    self->DoAlloc(nullptr, length - offset, &buf);
    // DoAlloc ignores the suggested size and returns whatever room the input BIO has, which may
    // exceed what is left to copy.
    size_t n = std::min<size_t>(buf.len, length - offset);
    // Buffer::Data is asked again each round instead of being kept in a pointer across DoRead,
    // which may run script and the garbage collector.
    memcpy(buf.base, Buffer::Data(buffer) + offset, n);
    offset += n;
    self->DoRead(self->wrap()->stream(), static_cast<ssize_t>(n), &buf, UV_UNKNOWN_HANDLE);
  }
  args.rval().setUndefined();
  return true;
}

// start(): a client sends its ClientHello
bool TLSCallbacks::Start(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  if (self->kind_ != kClient) return ThrowError(cx, "Only a client starts the handshake");
  if (self->started_) return ThrowError(cx, "Already started.");
  // Set before the pump runs: Ready() is false for a client until then, and ClearOut would return
  // without doing anything.
  self->started_ = true;
  // The SSL_read in ClearOut is what drives the handshake and leaves the ClientHello in enc_out_;
  // EncOut then writes it to the socket. The order matters, as EncOut finds nothing to send before
  // that.
  self->ClearOut();
  self->EncOut();
  args.rval().setUndefined();
  return true;
}

// setVerifyMode(requestCert, rejectUnauthorized)
bool TLSCallbacks::SetVerifyMode(JSContext* cx, unsigned argc, JS::Value* vp) {
  // On a server (true, true) demands a certificate, (true, false) asks but accepts none, and
  // (false, true) does not ask. A client ends up with SSL_VERIFY_NONE whatever is passed.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // The booleans are not coerced: 1 and 0 throw like a missing argument does.
  if (args.length() < 2 || !args[0].isBoolean() || !args[1].isBoolean())
    return ThrowTypeError(cx, "Bad arguments, expected two booleans");
  int mode = SSL_VERIFY_NONE;
  if (self->kind_ == kServer && args[0].toBoolean()) {
    mode = SSL_VERIFY_PEER;
    // VerifyCallback accepts whatever certificate is presented, so this flag only makes a missing
    // one end the handshake. Whether a presented one verified is left for script to ask.
    if (args[1].toBoolean()) mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  }
  SSL_set_verify(self->ssl_, mode, VerifyCallback);
  args.rval().setUndefined();
  return true;
}

// enableSessionCallbacks()
bool TLSCallbacks::EnableSessionCallbacks(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The flag makes OnNewSession call script. The parser is needed too: it holds the ClientHello
  // back, which gives script time to call loadSession before OpenSSL looks the session up.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  self->session_callbacks_ = true;
  // Passes on the same argc and vp, so `this` is unwrapped again there and the return value is set
  // there, not here.
  return EnableHelloParser(cx, argc, vp);
}

// enableHelloParser(): nothing reaches OpenSSL until script ends the parser
bool TLSCallbacks::EnableHelloParser(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Until the parser ends, Ready() keeps ClearIn and ClearOut from running and EncOut returns at
  // once, while DoRead collects bytes in enc_in_ and parses them. OnClientHelloParseEnd then runs
  // Cycle, which gives OpenSSL what was collected.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // Sizes the first chunk of the input BIO for a ClientHello. One that fits in a single chunk is
  // parsed in place; otherwise ParseHello has to gather the pieces into hello_copy_.
  KeshBIO::FromBIO(self->enc_in_)->SetInitialSize(kServerHelloEncInSize);
  self->hello_parser_.Start(OnClientHello, OnClientHelloParseEnd, self);
  args.rval().setUndefined();
  return true;
}

// getPeerCertificate(detailed) -> certificate object, {} without one
bool TLSCallbacks::GetPeerCertificate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // args.get(0) yields undefined when the argument is missing, so a call without one asks for the
  // short form.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  return self && crypto::PeerCertificate(cx, self->ssl_, JS::ToBoolean(args.get(0)), args.rval());
}

// getSession() -> Buffer or undefined
bool TLSCallbacks::GetSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  return self && crypto::SessionBuffer(cx, self->ssl_, args.rval());
}

// setSession(session)
bool TLSCallbacks::SetSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // Two checks, two messages: setSession() and setSession(5) throw "Bad argument", while a string
  // passes here and throws "Not a buffer" below.
  if (args.length() < 1 || (!args[0].isString() && !Buffer::HasInstance(args[0])))
    return ThrowTypeError(cx, "Bad argument");
  if (!Buffer::HasInstance(args[0])) return ThrowTypeError(cx, "Not a buffer");
  args.rval().setUndefined();
  return crypto::SetSessionFromBuffer(cx, self->ssl_, args[0]);
}

// loadSession(session) -> { servername } for the next session lookup
bool TLSCallbacks::LoadSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Has to run before OpenSSL does its session lookup, in practice while the hello parser still
  // holds the input. The decoded session waits in the owner until GetSessionCallback takes it.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  args.rval().setUndefined();
  // No Buffer means that script found no session. This is not an error, and a session loaded
  // earlier is left in place.
  if (args.length() < 1 || !Buffer::HasInstance(args[0])) return true;
  return self->LoadSessionFrom(cx, args[0], args.rval());
}

// isSessionReused() -> boolean
bool TLSCallbacks::IsSessionReused(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  args.rval().setBoolean(SSL_session_reused(self->ssl_) == 1);
  return true;
}

// isInitFinished() -> boolean
bool TLSCallbacks::IsInitFinished(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Asks OpenSSL for the present state, so it turns false again during a renegotiation, unlike
  // established_, which TryWrite checks alongside it.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  args.rval().setBoolean(SSL_is_init_finished(self->ssl_) == 1);
  return true;
}

// verifyError() -> null, or an Error with the verification code
bool TLSCallbacks::VerifyError(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  return self && crypto::VerifyErrorValue(cx, self->ssl_, args.rval());
}

// getCurrentCipher() -> { name, version } or undefined
bool TLSCallbacks::GetCurrentCipher(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  return self && crypto::CurrentCipher(cx, self->ssl_, args.rval());
}

// getProtocol() -> the negotiated protocol version ("TLSv1.3"), or null before the handshake
bool TLSCallbacks::GetProtocol(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // SSL_get_version returns a string even when nothing has been negotiated, so the current cipher
  // serves as the sign that there is a version to report.
  if (!SSL_get_current_cipher(self->ssl_)) {
    args.rval().setNull();
    return true;
  }
  const char* version = SSL_get_version(self->ssl_);
  return SetStringResult(cx, args, version, strlen(version));
}

// endParser()
bool TLSCallbacks::EndParser(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // Lifts the hold that Ready() and EncOut place on the data path while the parser is active.
  self->hello_parser_.End();
  args.rval().setUndefined();
  return true;
}

// renegotiate() -> boolean
bool TLSCallbacks::Renegotiate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // SSL_renegotiate only marks the handshake as wanted; later reads or writes carry it out. Script
  // can push it with an empty write, which TryWrite leaves to DoWrite. Under TLS 1.3 OpenSSL
  // refuses and the result is false.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  crypto::ClearErrorOnReturn clear;
  args.rval().setBoolean(SSL_renegotiate(self->ssl_) == 1);
  return true;
}

// shutdown() -> SSL_shutdown's result
bool TLSCallbacks::Shutdown(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The result is 1 once both sides have sent close_notify, 0 when only ours went, and negative on
  // failure. The alert is placed in enc_out_ and leaves with the next EncOut, such as the one in
  // DoShutdown.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  crypto::ClearErrorOnReturn clear;
  args.rval().setInt32(SSL_shutdown(self->ssl_));
  return true;
}

// getTLSTicket() -> Buffer or undefined
bool TLSCallbacks::GetTLSTicket(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  return self && crypto::TicketBuffer(cx, self->ssl_, args.rval());
}

// newSessionDone()
bool TLSCallbacks::NewSessionDone(JSContext* cx, unsigned argc, JS::Value* vp) {
  // OnNewSession raises new_session_wait_ and EncOut sends nothing while it is set, so the peer
  // sees no further handshake output until script is done with the session.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  // Cleared before Cycle, whose EncOut would otherwise return at once and leave the held output
  // unsent.
  self->new_session_wait_ = false;
  self->Cycle();
  args.rval().setUndefined();
  return true;
}

// setOCSPResponse(response)
bool TLSCallbacks::SetOCSPResponse(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The Buffer is kept by reference, so script should not alter its bytes before the handshake
  // reads them. CertificateStatus drops it after one use; another handshake needs another call.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kBytes, "Must give a Buffer as first argument"}}))
    return false;
  self->ocsp_response_ = &args[0].toObject();
  args.rval().setUndefined();
  return true;
}

// requestOCSP()
bool TLSCallbacks::RequestOCSP(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The request travels as an extension of the ClientHello, so this must come before start(). The
  // answer arrives through CertificateStatus, which calls onocspresponse with a Buffer or null.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  SSL_set_tlsext_status_type(self->ssl_, TLSEXT_STATUSTYPE_ocsp);
  args.rval().setUndefined();
  return true;
}

// setMaxSendFragment(size) -> 1 on success, 0 otherwise
bool TLSCallbacks::SetMaxSendFragment(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kNumber, "Size must be a number"}})) return false;
  double size = args[0].toNumber();
  crypto::ClearErrorOnReturn clear;
  // The range is tested on the double, before the cast: NaN fails both comparisons and 65536 fails
  // the second, giving 0. OpenSSL applies its own limits of 512 to 16384, so 100 gives 0 as well,
  // while 4096 gives 1.
  int result = size >= 0 && size <= 65535
                   ? static_cast<int>(SSL_set_max_send_fragment(self->ssl_, static_cast<long>(size)))
                   : 0;
  args.rval().setInt32(result);
  return true;
}

// getNegotiatedProtocol() -> the NPN protocol
bool TLSCallbacks::GetNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  return self->NegotiatedProtocol(cx, self->ssl_, args.rval());
}

// setNPNProtocols(protocols)
bool TLSCallbacks::SetNPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp) {
  // A server advertises this list and a client matches the server's offer against it. Both read it
  // during the handshake, so it has to be set before that; the Buffer is held, not copied.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kBytes, "Must give a Buffer as first argument"}}))
    return false;
  self->npn_protos_ = &args[0].toObject();
  args.rval().setUndefined();
  return true;
}

// setALPNProtocols(protocols): the wire form, one length byte before each name
bool TLSCallbacks::SetALPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp) {
  // For h2 and http/1.1 the list is 12 bytes: 2, "h2", 8, "http/1.1". A client's list goes to
  // OpenSSL now, for the ClientHello; a server's is kept for SelectALPNCallback.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kBytes, "Must give a Buffer as first argument"}}))
    return false;
  args.rval().setUndefined();
  if (self->kind_ == kClient) {
    const auto* data = reinterpret_cast<const unsigned char*>(Buffer::Data(args[0]));
    // Unlike most OpenSSL setters this one returns 0 on success. OpenSSL copies the list, so the
    // Buffer need not outlive the call.
    if (SSL_set_alpn_protos(self->ssl_, data, static_cast<unsigned>(Buffer::Length(args[0]))) != 0)
      return ThrowError(cx, "Invalid ALPN protocol list");
    return true;
  }
  // The format is not checked here; SelectALPNCallback stops at the first entry whose length runs
  // past the end of the list.
  self->alpn_protos_ = &args[0].toObject();
  return true;
}

// getALPNNegotiatedProtocol() -> the protocol chosen by ALPN, or false
bool TLSCallbacks::GetALPNNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  const unsigned char* data = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(self->ssl_, &data, &length);
  // OpenSSL leaves the pointer null when no protocol was selected, be it before the handshake or
  // because the two sides shared none.
  if (!data || length == 0) {
    args.rval().setBoolean(false);
    return true;
  }
  return SetStringResult(cx, args, reinterpret_cast<const char*>(data), length);
}

// getServername() -> the SNI host name, or false
bool TLSCallbacks::GetServername(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self) return false;
  const char* name = SSL_get_servername(self->ssl_, TLSEXT_NAMETYPE_host_name);
  if (!name) {
    args.rval().setBoolean(false);
    return true;
  }
  return SetStringResult(cx, args, name, strlen(name));
}

// setServername(name)
bool TLSCallbacks::SetServername(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TLSCallbacks* self = UnwrapTLS(cx, args);
  if (!self || !CheckArgs(cx, args, {{ArgType::kString, "First argument should be a string"}}))
    return false;
  // The name is sent in the ClientHello, which start() produces, so a later change could not reach
  // the server. A server does not pass start(), so it falls through to the check below and the
  // call has no effect.
  if (self->started_) return ThrowError(cx, "Already started.");
  args.rval().setUndefined();
  if (self->kind_ != kClient) return true;
  Utf8Value name(cx, args[0]);
  if (!name.ok()) return false;
  crypto::ClearErrorOnReturn clear;
  // OpenSSL keeps its own copy, so the converted string may be destroyed on return.
  SSL_set_tlsext_host_name(self->ssl_, *name);
  return true;
}

// Initialize puts these on one prototype shared by all the wraps, so each function has to find its
// layer through `this`. The number is the function's `length` as script sees it, not a check on
// the arguments. JS_FS_END must stay last: JS_DefineFunctions reads up to it.
const JSFunctionSpec TLSCallbacks::kMethods[] = {
    JS_FN("receive", Receive, 1, JSPROP_ENUMERATE),
    JS_FN("start", Start, 0, JSPROP_ENUMERATE),
    JS_FN("setVerifyMode", SetVerifyMode, 2, JSPROP_ENUMERATE),
    JS_FN("enableSessionCallbacks", EnableSessionCallbacks, 0, JSPROP_ENUMERATE),
    JS_FN("enableHelloParser", EnableHelloParser, 0, JSPROP_ENUMERATE),
    JS_FN("getPeerCertificate", GetPeerCertificate, 1, JSPROP_ENUMERATE),
    JS_FN("getSession", GetSession, 0, JSPROP_ENUMERATE),
    JS_FN("setSession", SetSession, 1, JSPROP_ENUMERATE),
    JS_FN("loadSession", LoadSession, 1, JSPROP_ENUMERATE),
    JS_FN("isSessionReused", IsSessionReused, 0, JSPROP_ENUMERATE),
    JS_FN("isInitFinished", IsInitFinished, 0, JSPROP_ENUMERATE),
    JS_FN("verifyError", VerifyError, 0, JSPROP_ENUMERATE),
    JS_FN("getCurrentCipher", GetCurrentCipher, 0, JSPROP_ENUMERATE),
    JS_FN("getProtocol", GetProtocol, 0, JSPROP_ENUMERATE),
    JS_FN("endParser", EndParser, 0, JSPROP_ENUMERATE),
    JS_FN("renegotiate", Renegotiate, 0, JSPROP_ENUMERATE),
    JS_FN("shutdown", Shutdown, 0, JSPROP_ENUMERATE),
    JS_FN("getTLSTicket", GetTLSTicket, 0, JSPROP_ENUMERATE),
    JS_FN("newSessionDone", NewSessionDone, 0, JSPROP_ENUMERATE),
    JS_FN("setOCSPResponse", SetOCSPResponse, 1, JSPROP_ENUMERATE),
    JS_FN("requestOCSP", RequestOCSP, 0, JSPROP_ENUMERATE),
    JS_FN("setMaxSendFragment", SetMaxSendFragment, 1, JSPROP_ENUMERATE),
    JS_FN("getNegotiatedProtocol", GetNegotiatedProtocol, 0, JSPROP_ENUMERATE),
    JS_FN("setNPNProtocols", SetNPNProtocols, 1, JSPROP_ENUMERATE),
    JS_FN("setALPNProtocols", SetALPNProtocols, 1, JSPROP_ENUMERATE),
    JS_FN("getALPNNegotiatedProtocol", GetALPNNegotiatedProtocol, 0, JSPROP_ENUMERATE),
    JS_FN("getServername", GetServername, 0, JSPROP_ENUMERATE),
    JS_FN("setServername", SetServername, 1, JSPROP_ENUMERATE),
    JS_FS_END};

namespace {

// Sets up OpenSSL first, then the prototype, then `wrap`. The prototype must be in the Environment
// before script can call wrap, which reads it from there for each new object.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject,
                void*) {
  crypto::InitCryptoOnce();
  JS::RootedObject proto(cx, JS_NewPlainObject(cx));
  // Stops before anything is published, so a failure leaves neither a half-filled prototype in the
  // Environment nor a `wrap` on the target.
  if (!proto || !JS_DefineFunctions(cx, proto, TLSCallbacks::kMethods)) return false;
  Environment::GetCurrent(cx)->set_tls_wrap_prototype_object(proto);
  return SetMethod(cx, target, "wrap", TLSCallbacks::Wrap, 3);
}

BuiltinBinding binding("tls_wrap", Initialize);

}  // namespace

}  // namespace kesh
