// The Connection class of the crypto binding: see connection.h.
#include "crypto/connection.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "buffer/buffer.h"
#include "core/args.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/kesh_bio.h"
#include "crypto/openssl_util.h"
#include "crypto/secure_context.h"
#include "crypto/ssl_info.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

// Encrypted input of a client: the server's first flight is a few records.
constexpr size_t kClientReadSize = 4096;

// The index is registered with OpenSSL once, on the first call, and shared by all connections;
// initialising a local static is thread-safe.
int ExDataIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

const JSClass Connection::kClass = MakeWrapperClass("Connection");

// Builds the SSL over two KeshBIOs instead of a socket: encrypted input goes into bio_read_
// through encIn, and encrypted output is drawn from bio_write_ through encOut. No handshake step
// runs here; start, clearIn and clearOut do that.
Connection::Connection(Environment* env, JS::HandleObject object, SecureContext* sc,
                       bool is_server, int verify_mode, const char* servername)
    : AsyncWrap(env, object, PROVIDER_CRYPTO),
      SSLOwner(env->cx(), is_server),
      ocsp_answer_(env->cx()),
      sni_holder_(env->cx()),
      sni_context_(env->cx()) {
  MakeWeak();
  ssl_ = SSL_new(sc->ctx());
  CHECK(ssl_ != nullptr);
  bio_read_ = KeshBIO::New();
  bio_write_ = KeshBIO::New();
  CHECK(bio_read_ != nullptr && bio_write_ != nullptr);
  if (!is_server_) KeshBIO::FromBIO(bio_read_)->SetInitialSize(kClientReadSize);
  // Not the application data: the TLS layer's callbacks on a shared context find none and
  // leave this connection alone.
  SSL_set_ex_data(ssl_, ExDataIndex(), this);
  // The SSL owns both BIOs from here on, so the two members are borrowed pointers and must not be
  // freed on their own.
  SSL_set_bio(ssl_, bio_read_, bio_write_);
  SSL_set_mode(ssl_, SSL_get_mode(ssl_) | SSL_MODE_RELEASE_BUFFERS);
  SSL_set_verify(ssl_, verify_mode, VerifyCallback);
  Attach(ssl_);
  if (is_server_) {
    // A client's parser is left unstarted, which counts as ended, so DataMethod writes a client's
    // input straight to the BIO.
    SSL_set_info_callback(ssl_, InfoCallback);
    hello_parser_.Start(OnClientHello, OnClientHelloParseEnd, this);
    SSL_set_accept_state(ssl_);
  } else {
    if (servername) SSL_set_tlsext_host_name(ssl_, servername);
    SSL_set_connect_state(ssl_);
  }
}

Connection::~Connection() {
  SSL_free(ssl_);  // frees both BIOs
  SSL_SESSION_free(new_session_);
}

// Script can call close from the onselect callback, while the handshake call is still on the
// stack; freeing the SSL then would leave OpenSSL running on freed memory. The request is noted
// instead, and DataMethod or Start carries it out once OpenSSL has returned. Closing twice does
// nothing more, as SSL_free accepts null.
void Connection::FreeSSL() {
  if (in_openssl_) {
    close_pending_ = true;
    return;
  }
  SSL_free(ssl_);
  ssl_ = nullptr;
  bio_read_ = bio_write_ = nullptr;
}

void Connection::OnOCSPResponse(JS::HandleValue response) { ocsp_answer_ = response; }

// Asks script, in the middle of the handshake, which context belongs to the requested name, and
// switches the SSL to it. Without a name or a callback the current context stays. NOACK also lets
// the handshake go on with that context, but doesn't confirm the name to the client. An exception
// can't travel through OpenSSL, so failed_ carries it to the method that began the step.
int Connection::SelectSNIContext(SSL* ssl) {
  if (!SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name) || !sni_holder_.get())
    return SSL_TLSEXT_ERR_OK;
  JSContext* cx = this->cx();
  sni_context_ = nullptr;
  JS::RootedValueArray<1> argv(cx);
  JSString* name = JS_NewStringCopyZ(cx, SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name));
  if (!name) {
    failed_ = true;
    return SSL_TLSEXT_ERR_NOACK;
  }
  argv[0].setString(name);
  JS::RootedObject holder(cx, sni_holder_);
  JS::RootedValue chosen(cx);
  in_openssl_ = true;
  bool ok = kesh::MakeCallback(env(), holder, "onselect", argv, &chosen);
  in_openssl_ = false;
  if (!ok) {
    failed_ = true;
    return SSL_TLSEXT_ERR_NOACK;
  }
  SecureContext* sc = SecureContext::FromValue(chosen);
  // A close made in onselect ends up here too: nothing is switched on a connection that is about
  // to be freed.
  if (!sc || !sc->ctx() || close_pending_) return SSL_TLSEXT_ERR_NOACK;
  sni_context_ = &chosen.toObject();
  InstallContextCallbacks(sc->ctx());
  // This brings in the new context's certificate and key, while the verify mode and ex data set on
  // this SSL in the constructor stay as they are.
  SSL_set_SSL_CTX(ssl, sc->ctx());
  return SSL_TLSEXT_ERR_OK;
}

void Connection::OnNewSession(SSL_SESSION* session) {
  // Script may close the connection when it hears of the session, so not from inside OpenSSL.
  SSL_SESSION_up_ref(session);
  // The new reference is taken before the old one is dropped, so being handed the same session
  // twice doesn't free it. A later session replaces one not yet reported.
  SSL_SESSION_free(new_session_);
  new_session_ = session;
}

Connection* Connection::FromSSL(const SSL* ssl) {
  return static_cast<Connection*>(SSL_get_ex_data(ssl, ExDataIndex()));
}

int Connection::VerifyCallback(int, X509_STORE_CTX*) {
  // Every certificate is accepted here; script reads the result with verifyError.
  return 1;
}

// Runs inside OpenSSL, so it just sets flags, and EmitHandshakeEvents calls script afterwards. A
// TLS 1.2 renegotiation passes the version check and raises both events again.
void Connection::InfoCallback(const SSL* ssl, int where, int) {
  if (!(where & (SSL_CB_HANDSHAKE_START | SSL_CB_HANDSHAKE_DONE))) return;
  Connection* self = FromSSL(ssl);
  // TLS 1.3 reports its post-handshake messages as handshakes too; only older versions
  // renegotiate.
  if (self->established_ && SSL_version(ssl) >= TLS1_3_VERSION) return;
  if (where & SSL_CB_HANDSHAKE_START) self->handshake_started_ = true;
  if (where & SSL_CB_HANDSHAKE_DONE) {
    self->established_ = true;
    self->handshake_done_ = true;
  }
}

// Called from Parse with the parser already paused. Script may call endParser at once or later,
// for example after a session lookup, and encIn takes nothing until then. This callback returns no
// value, so a failure is passed on through failed_.
void Connection::OnClientHello(void* arg, const ClientHelloParser::ClientHello& hello) {
  auto* self = static_cast<Connection*>(arg);
  JSContext* cx = self->cx();
  JS::RootedValue info(cx);
  if (!ClientHelloObject(cx, hello, &info)) {
    self->failed_ = true;
    return;
  }
  JS::RootedValueArray<1> argv(cx);
  argv[0].set(info);
  JS::RootedValue rval(cx);
  if (!self->MakeCallback(self->env()->onclienthello_string(), argv, &rval))
    self->failed_ = true;
}

// Moves everything held back, the hello and any bytes behind it, into OpenSSL's input in the order
// received, so OpenSSL reads the stream from its first byte.
void Connection::OnClientHelloParseEnd(void* arg) {
  auto* self = static_cast<Connection*>(arg);
  if (self->ssl_ && self->hello_offset_ > 0)
    BIO_write(self->bio_read_, self->hello_data_, static_cast<int>(self->hello_offset_));
  self->hello_offset_ = 0;
}

// Stores an Error on the object instead of throwing it: the calling method still returns its
// number, and script finds the reason in the property. A false result means that making or storing
// the Error failed, which failed_ then reports as an exception.
bool Connection::SetError(const char* message) {
  JSContext* cx = this->cx();
  JS::RootedValue error(cx);
  JS::RootedObject self(cx, object());
  if (!MakeError(cx, message, &error) ||
      !JS_SetPropertyById(cx, self, env()->error_string(), error)) {
    failed_ = true;
    return false;
  }
  return true;
}

// Turns an OpenSSL result into the number script gets. A positive result passes unchanged, a wait
// for more bytes becomes 0, and a failure keeps its result and sets the error property. The two
// flags say whether a 0 from this operation needs a closer look and whether SSL_ERROR_SYSCALL is a
// failure. For example, -1 from SSL_read with SSL_ERROR_WANT_READ returns 0 and sets no error.
int Connection::HandleSSLError(int result, bool zero_is_error, bool syscall_is_error) {
  if (result > 0 || (result == 0 && !zero_is_error)) return result;
  ClearErrorOnReturn clear;
  // SSL_get_error looks at the thread's error queue as well as the result, so no other OpenSSL
  // call may come between the operation and this one.
  int err = SSL_get_error(ssl_, result);
  switch (err) {
    case SSL_ERROR_NONE:
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
    case SSL_ERROR_WANT_X509_LOOKUP:
      return 0;
    case SSL_ERROR_ZERO_RETURN:
      SetError("ZERO_RETURN");
      return result;
    case SSL_ERROR_SYSCALL:
      if (!syscall_is_error) return 0;
      [[fallthrough]];
    default: {
      BIOPointer text(BIO_new(BIO_s_mem()));
      CHECK(text != nullptr);
      // This empties the error queue into the memory BIO. The BUF_MEM is the BIO's own storage, so
      // the text is copied while the BIO still exists.
      ERR_print_errors(text.get());
      BUF_MEM* mem = nullptr;
      BIO_get_mem_ptr(text.get(), &mem);
      std::string message(mem->data, mem->length);
      // The queue can be empty when the peer's bytes simply stopped making sense.
      if (message.empty()) message = err == SSL_ERROR_SYSCALL ? "socket hang up" : "TLS protocol error";
      SetError(message.c_str());
      return result;
    }
  }
}

// A negative result with a retry flag means that nothing can be moved right now and becomes 0;
// without the flag it is a failure, recorded through SetError and returned as it is.
int Connection::HandleBIOError(BIO* bio, int result) {
  if (result >= 0) return result;
  if (BIO_should_read(bio) || BIO_should_write(bio)) return 0;
  char message[512];
  ERR_error_string_n(static_cast<unsigned long>(result), message, sizeof message);
  SetError(message);
  return result;
}

// Copies OpenSSL's shutdown bits to the object as properties set to true; nothing here sets them
// back. It reads the SSL, so after a close it does nothing.
void Connection::RefreshShutdownFlags() {
  if (!ssl_) return;
  int state = SSL_get_shutdown(ssl_);
  JSContext* cx = this->cx();
  JS::RootedObject self(cx, object());
  JS::RootedValue yes(cx, JS::TrueValue());
  if ((state & SSL_SENT_SHUTDOWN) &&
      !JS_SetPropertyById(cx, self, env()->sent_shutdown_string(), yes))
    failed_ = true;
  if ((state & SSL_RECEIVED_SHUTDOWN) &&
      !JS_SetPropertyById(cx, self, env()->received_shutdown_string(), yes))
    failed_ = true;
}

// Each flag is cleared before its callback, because script may call a data method from there,
// which comes back here and would report the same handshake twice. When one step both starts and
// completes a handshake, the start is reported first.
void Connection::EmitHandshakeEvents() {
  JSContext* cx = this->cx();
  JS::RootedValue rval(cx);
  if (handshake_started_) {
    handshake_started_ = false;
    if (!MakeCallback(env()->onhandshakestart_string(), JS::HandleValueArray::empty(), &rval))
      failed_ = true;
  }
  if (handshake_done_) {
    handshake_done_ = false;
    if (!MakeCallback(env()->onhandshakedone_string(), JS::HandleValueArray::empty(), &rval))
      failed_ = true;
  }
}

// Works from values the connection holds itself, not from the SSL, so it can run after FreeSSL.
// Each value leaves its member before script is called, so a nested call doesn't report it again.
void Connection::EmitSessionEvents() {
  JSContext* cx = this->cx();
  JS::RootedValue rval(cx);
  if (!ocsp_answer_.get().isUndefined()) {
    JS::RootedValueArray<1> answer(cx);
    answer[0].set(ocsp_answer_);
    ocsp_answer_.setUndefined();
    if (!MakeCallback(env()->onocspresponse_string(), answer, &rval)) failed_ = true;
  }
  if (!new_session_) return;
  SSL_SESSION* session = new_session_;
  new_session_ = nullptr;
  JS::RootedValueArray<2> argv(cx);
  bool made = NewSessionArgs(cx, session, argv[0], argv[1]);
  SSL_SESSION_free(session);
  if (!made) {
    // Without a pending exception there is simply nothing to report, and the session is dropped
    // quietly.
    if (JS_IsExceptionPending(cx)) failed_ = true;
    return;
  }
  if (!MakeCallback(env()->onnewsession_string(), argv, &rval)) failed_ = true;
}

// Takes the handshake as far as the input in bio_read_ allows: 1 when it completes, 0 when it
// waits for the peer. OpenSSL also returns 0 for a handshake that was shut down, so a zero is
// looked into as a possible error.
int Connection::Handshake() {
  int result = is_server_ ? SSL_accept(ssl_) : SSL_connect(ssl_);
  return HandleSSLError(result, true, true);
}

// Connection(context, isServer, requestCert or servername, rejectUnauthorized)
bool Connection::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = SecureContext::FromValue(args.get(0));
  if (!sc || !sc->ctx()) return ThrowError(cx, "First argument must be a tls module SecureContext");
  bool is_server = JS::ToBoolean(args.get(1));
  int verify_mode = SSL_VERIFY_NONE;
  JS::UniqueChars servername;
  if (is_server) {
    if (JS::ToBoolean(args.get(2))) {
      // On its own this asks the client for a certificate but lets it send none; the flag added
      // below makes a missing certificate fail the handshake.
      verify_mode = SSL_VERIFY_PEER;
      if (JS::ToBoolean(args.get(3))) verify_mode |= SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
    }
  } else if (args.get(2).isString()) {
    JS::RootedString name(cx, args[2].toString());
    servername = JS_EncodeStringToUTF8(cx, name);
    if (!servername) return false;
  }
  // The string stays owned here until the constructor has returned, which is long enough because
  // SSL_set_tlsext_host_name makes its own copy.
  return ConstructWrapper<Connection>(cx, args, &kClass, sc, is_server, verify_mode,
                                     servername.get());
}

// The common body of encIn, encOut, clearIn and clearOut: it checks the range, runs one parser or
// OpenSSL step, and then tells script what happened during it. Script gets the number of bytes
// moved, 0 when nothing could move, or a negative number with the error property set.
bool Connection::DataMethod(JSContext* cx, unsigned argc, JS::Value* vp, Operation op) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  if (args.length() < 3) return ThrowTypeError(cx, "Takes 3 parameters");
  if (!Buffer::HasInstance(args[0]))
    return ThrowTypeError(cx, "First argument must be a Buffer");
  if (!IsUint32(args[1]) || !IsUint32(args[2]))
    return ThrowTypeError(cx, "Offset and length must be unsigned integers");
  size_t offset = Uint32(args[1]);
  size_t length = Uint32(args[2]);
  size_t buffer_length = Buffer::Length(args[0]);
  // Comparing with the space left avoids an overflow in offset + length, and testing offset first
  // keeps the subtraction from wrapping. With a buffer of 10, offset 4 leaves 6, so length 6
  // passes and 7 throws.
  if (offset > buffer_length || length > buffer_length - offset)
    return ThrowError(cx, "off + len > buffer.length");
  if (!self->ssl_) return ThrowError(cx, "Connection is closed");
  char* data = Buffer::Data(args[0]) + offset;
  // OpenSSL counts in ints; a longer request is served in part, as any of these calls may be.
  length = std::min<size_t>(length, INT_MAX);
  int size = static_cast<int>(length);
  self->failed_ = false;

  int result = 0;
  switch (op) {
    case kEncIn:
      // A server's first input is gathered in hello_data_, and Parse gets all of it each time. If
      // 200 bytes of a 517-byte record arrive, they are kept and Parse waits; the next 317
      // complete the record and script hears of the hello.
      if (self->is_server_ && !self->hello_parser_.IsEnded()) {
        // While script deals with the hello the result stays 0, so the caller must offer the same
        // bytes again after endParser.
        if (self->hello_parser_.IsPaused()) break;
        size_t n = std::min(length, kHelloBufferSize - self->hello_offset_);
        memcpy(self->hello_data_ + self->hello_offset_, data, n);
        self->hello_offset_ += n;
        self->hello_parser_.Parse(self->hello_data_, self->hello_offset_);
        // The count holds even if Parse has just ended the parser, because the end callback has by
        // then passed these bytes on to bio_read_.
        result = static_cast<int>(n);
      } else {
        result = self->HandleBIOError(self->bio_read_, BIO_write(self->bio_read_, data, size));
      }
      break;
    case kEncOut:
      result = self->HandleBIOError(self->bio_write_, BIO_read(self->bio_write_, data, size));
      break;
    case kClearOut:
    case kClearIn:
      // Reading and writing both drive the handshake first. A negative result stops here; a 0, as
      // when more input is needed, goes on, since SSL_read and SSL_write continue an unfinished
      // handshake themselves.
      if (!SSL_is_init_finished(self->ssl_)) {
        result = self->Handshake();
        if (result < 0 || !self->ssl_) break;
      }
      if (op == kClearOut) {
        // SSL_read returns 0 after the peer's close_notify. That is an orderly end, so no error is
        // set, and script learns of it from the property RefreshShutdownFlags sets.
        result = self->HandleSSLError(SSL_read(self->ssl_, data, size), false, true);
      } else {
        // Writing nothing may return 0 without being an error; with bytes to write, a 0 is looked
        // into.
        result = self->HandleSSLError(SSL_write(self->ssl_, data, size), length > 0, true);
      }
      break;
  }
  // The order matters. The shutdown flags are read while the SSL still exists, and the handshake
  // callbacks run before a close put off during the step is carried out. The session events need
  // no SSL and come last. Only then does failed_ turn into a false return, so script has been told
  // of the step even when it ends in an exception.
  self->RefreshShutdownFlags();
  self->EmitHandshakeEvents();
  if (self->close_pending_) self->FreeSSL();
  self->EmitSessionEvents();
  if (self->failed_) return false;
  args.rval().setInt32(result);
  return true;
}

// encIn(buffer, offset, length) -> bytes of encrypted input taken
bool Connection::EncIn(JSContext* cx, unsigned argc, JS::Value* vp) {
  return DataMethod(cx, argc, vp, kEncIn);
}

// clearOut(buffer, offset, length) -> bytes decrypted into the buffer, or 0 or less
bool Connection::ClearOut(JSContext* cx, unsigned argc, JS::Value* vp) {
  return DataMethod(cx, argc, vp, kClearOut);
}

// clearIn(buffer, offset, length) -> bytes of cleartext taken
bool Connection::ClearIn(JSContext* cx, unsigned argc, JS::Value* vp) {
  return DataMethod(cx, argc, vp, kClearIn);
}

// encOut(buffer, offset, length) -> bytes of encrypted output copied into the buffer
bool Connection::EncOut(JSContext* cx, unsigned argc, JS::Value* vp) {
  return DataMethod(cx, argc, vp, kEncOut);
}

// The BIO is named by a pointer to member, so one body serves both directions. After a close both
// members are null, which is why the SSL is tested first and the answer is 0.
bool Connection::PendingMethod(JSContext* cx, unsigned argc, JS::Value* vp,
                               BIO* Connection::*bio) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  size_t pending = self->ssl_ ? BIO_ctrl_pending(self->*bio) : 0;
  args.rval().setNumber(static_cast<double>(pending));
  return true;
}

// clearPending() -> encrypted bytes waiting for OpenSSL to read them
bool Connection::ClearPending(JSContext* cx, unsigned argc, JS::Value* vp) {
  return PendingMethod(cx, argc, vp, &Connection::bio_read_);
}

// encPending() -> encrypted bytes waiting to be sent
bool Connection::EncPending(JSContext* cx, unsigned argc, JS::Value* vp) {
  return PendingMethod(cx, argc, vp, &Connection::bio_write_);
}

// start() -> 0 once the handshake is done, else the handshake step's result
bool Connection::Start(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  if (!self->ssl_) return ThrowError(cx, "Connection is closed");
  self->failed_ = false;
  int result = SSL_is_init_finished(self->ssl_) ? 0 : self->Handshake();
  self->RefreshShutdownFlags();
  self->EmitHandshakeEvents();
  if (self->close_pending_) self->FreeSSL();
  self->EmitSessionEvents();
  if (self->failed_) return false;
  args.rval().setInt32(result);
  return true;
}

// close()
bool Connection::Close(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  // Inside onselect this just marks the connection, and the SSL goes once the running step ends.
  self->FreeSSL();
  args.rval().setUndefined();
  return true;
}

// For methods that need a live SSL. Null means an exception is already pending, so callers return
// false at once, which is what "self && ..." does in the one-line getters.
Connection* Connection::UnwrapOpen(JSContext* cx, const JS::CallArgs& args) {
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return nullptr;
  if (!self->ssl_) {
    ThrowError(cx, "Connection is closed");
    return nullptr;
  }
  return self;
}

// getPeerCertificate(detailed) -> certificate object, {} without one
bool Connection::GetPeerCertificate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && PeerCertificate(cx, self->ssl_, JS::ToBoolean(args.get(0)), args.rval());
}

// getSession() -> Buffer or undefined
bool Connection::GetSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && SessionBuffer(cx, self->ssl_, args.rval());
}

// setSession(session)
bool Connection::SetSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Not a buffer");
  // The return value shares the callee's slot, not an argument's, so args[0] can still be read
  // after this.
  args.rval().setUndefined();
  return SetSessionFromBuffer(cx, self->ssl_, args[0]);
}

// isSessionReused() -> boolean
bool Connection::IsSessionReused(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  args.rval().setBoolean(SSL_session_reused(self->ssl_) == 1);
  return true;
}

// isInitFinished() -> boolean
bool Connection::IsInitFinished(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  args.rval().setBoolean(SSL_is_init_finished(self->ssl_) == 1);
  return true;
}

// verifyError() -> null, or an Error with the verification code
bool Connection::VerifyError(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && VerifyErrorValue(cx, self->ssl_, args.rval());
}

// getCurrentCipher() -> { name, version } or undefined
bool Connection::GetCurrentCipher(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && CurrentCipher(cx, self->ssl_, args.rval());
}

// endParser(): the ClientHello was dealt with; OpenSSL gets the bytes held back
bool Connection::EndParser(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  // End runs OnClientHelloParseEnd before it returns, so the held bytes are in bio_read_ by the
  // next line. No handshake step is taken here; the next start, clearIn or clearOut reads them. On
  // a parser that has already ended it does nothing.
  self->hello_parser_.End();
  args.rval().setUndefined();
  return true;
}

// renegotiate() -> boolean
bool Connection::Renegotiate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  ClearErrorOnReturn clear;
  // This only schedules a renegotiation, which later reads and writes carry out. TLS 1.3 has none,
  // so there the call fails and script gets false.
  args.rval().setBoolean(SSL_renegotiate(self->ssl_) == 1);
  return true;
}

// shutdown() -> SSL_shutdown's result
bool Connection::Shutdown(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  // A 0 means that our close_notify went out and the peer's hasn't arrived, so it is no error; 1
  // means both are done. A system-level failure is reported as 0 too, as the connection is ending
  // anyway.
  int result = self->HandleSSLError(SSL_shutdown(self->ssl_), false, false);
  self->RefreshShutdownFlags();
  if (self->failed_) return false;
  args.rval().setInt32(result);
  return true;
}

// getServername() -> the name a client asked for, else false
bool Connection::GetServername(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  const char* name =
      self->is_server_ ? SSL_get_servername(self->ssl_, TLSEXT_NAMETYPE_host_name) : nullptr;
  if (!name) {
    args.rval().setBoolean(false);
    return true;
  }
  JSString* s = JS_NewStringCopyZ(cx, name);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// hasPartialRecord() -> whether OpenSSL holds the start of a record it could not finish
bool Connection::HasPartialRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  // SSL_has_pending also counts bytes not yet processed, while SSL_pending counts decrypted data
  // only. With 100 bytes of a 1000-byte record buffered, the first gives 1 and the second 0, so
  // the answer is true; with decrypted data waiting it is false.
  args.rval().setBoolean(SSL_has_pending(self->ssl_) == 1 && SSL_pending(self->ssl_) == 0);
  return true;
}

// loadSession(session) -> { servername }: the session an outside cache found for the
// ClientHello, offered to OpenSSL's lookup
bool Connection::LoadSession(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  args.rval().setUndefined();
  // Anything but a Buffer stands for a session that wasn't found: the result is undefined and the
  // handshake can go on without it.
  if (!Buffer::HasInstance(args.get(0))) return true;
  return self->LoadSessionFrom(cx, args[0], args.rval());
}

// newSessionDone(): script stored the session; calls onnewsessiondone when there is one
bool Connection::NewSessionDone(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  args.rval().setUndefined();
  JS::RootedObject object(cx, self->object());
  JS::RootedValue done(cx);
  // The callback is looked up at call time, and a missing one is no error. No SSL is needed, so
  // this also works after a close.
  if (!JS_GetPropertyById(cx, object, self->env()->onnewsessiondone_string(), &done))
    return false;
  if (!done.isObject() || !JS::IsCallable(&done.toObject())) return true;
  JS::RootedValue rval(cx);
  return self->MakeCallback(done, JS::HandleValueArray::empty(), &rval);
}

// getTLSTicket() -> Buffer or undefined
bool Connection::GetTLSTicket(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && TicketBuffer(cx, self->ssl_, args.rval());
}

bool Connection::KeepBuffer(JSContext* cx, unsigned argc, JS::Value* vp, BufferSlot slot) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  if (!Buffer::HasInstance(args.get(0)))
    return ThrowTypeError(cx, "Must give a Buffer as first argument");
  // Keeps the Buffer object itself, not a copy of its bytes, and a later call replaces it. A
  // closed connection accepts it too.
  self->*slot = &args[0].toObject();
  args.rval().setUndefined();
  return true;
}

// setNPNProtocols(protocols): the wire form, one length byte before each name
bool Connection::SetNPNProtocols(JSContext* cx, unsigned argc, JS::Value* vp) {
  return KeepBuffer(cx, argc, vp, &Connection::npn_protos_);
}

// getNegotiatedProtocol() -> the NPN protocol, false without agreement
bool Connection::GetNegotiatedProtocol(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  return self && self->NegotiatedProtocol(cx, self->ssl_, args.rval());
}

// setOCSPResponse(response): stapled to the server's next certificate
bool Connection::SetOCSPResponse(JSContext* cx, unsigned argc, JS::Value* vp) {
  return KeepBuffer(cx, argc, vp, &Connection::ocsp_response_);
}

// requestOCSP(): a client asks the server for its certificate's status
bool Connection::RequestOCSP(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = UnwrapOpen(cx, args);
  if (!self) return false;
  // The request travels in the ClientHello, so this has to come before the handshake starts. An
  // answer stored by OnOCSPResponse reaches script through EmitSessionEvents.
  SSL_set_tlsext_status_type(self->ssl_, TLSEXT_STATUSTYPE_ocsp);
  args.rval().setUndefined();
  return true;
}

// setSNICallback(fn): fn(servername) answers the secure context to switch to
bool Connection::SetSNICallback(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Connection* self = BaseObject::UnwrapThis<Connection>(cx, args);
  if (!self) return false;
  if (!IsFunction(args.get(0))) return ThrowError(cx, "Must give a Function as first argument");
  // SelectSNIContext calls its callback by property name, so the function is put on a small object
  // of its own as "onselect". Setting another callback replaces the whole object.
  JS::RootedObject holder(cx, JS_NewPlainObject(cx));
  if (!holder || !JS_DefineProperty(cx, holder, "onselect", args[0], JSPROP_ENUMERATE))
    return false;
  self->sni_holder_ = holder;
  args.rval().setUndefined();
  return true;
}

namespace {

// A static method can be called from script only through its entry here. The number is the
// function's length property in script, not a check on the arguments, and JS_FS_END must stay last
// because it marks the end of the table.
const JSFunctionSpec kMethods[] = {
    JS_FN("encIn", Connection::EncIn, 3, JSPROP_ENUMERATE),
    JS_FN("clearOut", Connection::ClearOut, 3, JSPROP_ENUMERATE),
    JS_FN("clearIn", Connection::ClearIn, 3, JSPROP_ENUMERATE),
    JS_FN("encOut", Connection::EncOut, 3, JSPROP_ENUMERATE),
    JS_FN("clearPending", Connection::ClearPending, 0, JSPROP_ENUMERATE),
    JS_FN("encPending", Connection::EncPending, 0, JSPROP_ENUMERATE),
    JS_FN("start", Connection::Start, 0, JSPROP_ENUMERATE),
    JS_FN("close", Connection::Close, 0, JSPROP_ENUMERATE),
    JS_FN("getPeerCertificate", Connection::GetPeerCertificate, 1, JSPROP_ENUMERATE),
    JS_FN("getSession", Connection::GetSession, 0, JSPROP_ENUMERATE),
    JS_FN("setSession", Connection::SetSession, 1, JSPROP_ENUMERATE),
    JS_FN("loadSession", Connection::LoadSession, 1, JSPROP_ENUMERATE),
    JS_FN("isSessionReused", Connection::IsSessionReused, 0, JSPROP_ENUMERATE),
    JS_FN("isInitFinished", Connection::IsInitFinished, 0, JSPROP_ENUMERATE),
    JS_FN("verifyError", Connection::VerifyError, 0, JSPROP_ENUMERATE),
    JS_FN("getCurrentCipher", Connection::GetCurrentCipher, 0, JSPROP_ENUMERATE),
    JS_FN("endParser", Connection::EndParser, 0, JSPROP_ENUMERATE),
    JS_FN("renegotiate", Connection::Renegotiate, 0, JSPROP_ENUMERATE),
    JS_FN("getTLSTicket", Connection::GetTLSTicket, 0, JSPROP_ENUMERATE),
    JS_FN("newSessionDone", Connection::NewSessionDone, 0, JSPROP_ENUMERATE),
    JS_FN("setOCSPResponse", Connection::SetOCSPResponse, 1, JSPROP_ENUMERATE),
    JS_FN("requestOCSP", Connection::RequestOCSP, 0, JSPROP_ENUMERATE),
    JS_FN("getNegotiatedProtocol", Connection::GetNegotiatedProtocol, 0, JSPROP_ENUMERATE),
    JS_FN("setNPNProtocols", Connection::SetNPNProtocols, 1, JSPROP_ENUMERATE),
    JS_FN("shutdown", Connection::Shutdown, 0, JSPROP_ENUMERATE),
    JS_FN("getServername", Connection::GetServername, 0, JSPROP_ENUMERATE),
    JS_FN("setSNICallback", Connection::SetSNICallback, 1, JSPROP_ENUMERATE),
    JS_FN("hasPartialRecord", Connection::HasPartialRecord, 0, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineConnection(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &Connection::kClass, Connection::New, 4, kMethods, &proto);
}

}  // namespace crypto
}  // namespace kesh
