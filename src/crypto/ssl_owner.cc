// The context callbacks and shared state of ssl_owner.h.
#include "crypto/ssl_owner.h"

#include <cstring>

#include "buffer/buffer.h"
#include "core/env.h"
#include "core/errors.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// A DER session larger than this is not handed to script.
constexpr size_t kMaxSessionSize = 10240;

// The function-local static reserves the slot on the first call and keeps it for the life of the
// process. Attach writes and OwnerOf reads through the same index, so both must come here for it.
int ExDataIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

SSLOwner* OwnerOf(const SSL* ssl) {
  return static_cast<SSLOwner*>(SSL_get_ex_data(ssl, ExDataIndex()));
}

// The session id goes unread: script has already picked the session through LoadSessionFrom. Null
// is a cache miss to OpenSSL, which then goes on to a full handshake.
SSL_SESSION* GetSessionCallback(SSL* ssl, const unsigned char*, int, int* copy) {
  SSLOwner* owner = OwnerOf(ssl);
  *copy = 0;  // OpenSSL takes our reference
  return owner ? owner->TakeLoadedSession() : nullptr;
}

// Returning 0 tells OpenSSL that no reference was taken, so an owner must copy what it wants from
// the session before OnNewSession returns.
int NewSessionCallback(SSL* ssl, SSL_SESSION* session) {
  if (SSLOwner* owner = OwnerOf(ssl)) owner->OnNewSession(session);
  return 0;  // the session is not kept here
}

int ServerNameCallback(SSL* ssl, int*, void*) {
  SSLOwner* owner = OwnerOf(ssl);
  return owner ? owner->SelectSNIContext(ssl) : SSL_TLSEXT_ERR_OK;
}

int AdvertiseNextProtoCallback(SSL* ssl, const unsigned char** data, unsigned int* len, void*) {
  SSLOwner* owner = OwnerOf(ssl);
  return owner ? owner->AdvertiseNextProtocols(data, len) : SSL_TLSEXT_ERR_NOACK;
}

int SelectNextProtoCallback(SSL* ssl, unsigned char** out, unsigned char* outlen,
                            const unsigned char* in, unsigned int inlen, void*) {
  SSLOwner* owner = OwnerOf(ssl);
  return owner ? owner->SelectNextProtocol(out, outlen, in, inlen) : SSL_TLSEXT_ERR_NOACK;
}

// OpenSSL calls this on both sides and reads the result differently: a server expects an
// SSL_TLSEXT_ERR_ code, a client takes a positive number as acceptance. SSL_TLSEXT_ERR_NOACK is 3,
// so a client without an owner carries on.
int StatusCallback(SSL* ssl, void*) {
  SSLOwner* owner = OwnerOf(ssl);
  return owner ? owner->CertificateStatus(ssl) : SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

SSLOwner::SSLOwner(JSContext* cx, bool is_server)
    : is_server_(is_server),
      npn_protos_(cx),
      selected_npn_proto_(cx),
      ocsp_response_(cx),
      cx_(cx) {}

// A session that was loaded but not taken by a lookup still belongs to this object;
// SSL_SESSION_free ignores null.
SSLOwner::~SSLOwner() { SSL_SESSION_free(next_sess_); }

// The owner goes on the SSL, the callbacks on its context. A second SSL of the same context merely
// sets the same function pointers again, so the order in which owners attach does not matter.
void SSLOwner::Attach(SSL* ssl) {
  SSL_set_ex_data(ssl, ExDataIndex(), this);
  SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
  SSL_CTX_sess_set_get_cb(ctx, GetSessionCallback);
  SSL_CTX_sess_set_new_cb(ctx, NewSessionCallback);
  InstallContextCallbacks(ctx);
}

// The callback arguments stay null because one context serves many SSLs; the owner comes from the
// SSL passed to each callback.
void SSLOwner::InstallContextCallbacks(SSL_CTX* ctx) {
  SSL_CTX_set_tlsext_servername_callback(ctx, ServerNameCallback);
  SSL_CTX_set_next_protos_advertised_cb(ctx, AdvertiseNextProtoCallback, nullptr);
  SSL_CTX_set_next_proto_select_cb(ctx, SelectNextProtoCallback, nullptr);
  SSL_CTX_set_tlsext_status_cb(ctx, StatusCallback);
  SSL_CTX_set_tlsext_status_arg(ctx, nullptr);
}

// Clearing the field hands the reference to the caller: the session answers one lookup only, and
// neither the destructor nor the next load frees it again.
SSL_SESSION* SSLOwner::TakeLoadedSession() {
  SSL_SESSION* session = next_sess_;
  next_sess_ = nullptr;
  return session;
}

bool SSLOwner::LoadSessionFrom(JSContext* cx, JS::HandleValue buffer, JS::MutableHandleValue result) {
  ClearErrorOnReturn clear;
  SSL_SESSION_free(next_sess_);
  const auto* data = reinterpret_cast<const unsigned char*>(Buffer::Data(buffer));
  // d2i_SSL_SESSION advances the pointer it is given, hence the local `data`. Bytes that do not
  // decode give null: the next lookup misses, and script still gets a result, with servername
  // false.
  next_sess_ = d2i_SSL_SESSION(nullptr, &data, static_cast<long>(Buffer::Length(buffer)));
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  if (!info) return false;
  JS::RootedValue servername(cx, JS::FalseValue());
  const char* host = next_sess_ ? SSL_SESSION_get0_hostname(next_sess_) : nullptr;
  if (host) {
    JSString* s = JS_NewStringCopyZ(cx, host);
    if (!s) return false;
    servername.setString(s);
  }
  Environment* env = Environment::GetCurrent(cx);
  if (!JS_SetPropertyById(cx, info, env->servername_string(), servername)) return false;
  result.setObject(*info);
  return true;
}

// `data` is pointed into the Buffer itself, not at a copy, and npn_protos_ keeps that Buffer
// rooted. Without a list the extension is still acknowledged, with zero names.
int SSLOwner::AdvertiseNextProtocols(const unsigned char** data, unsigned int* len) const {
  if (!npn_protos_.get()) {
    *data = reinterpret_cast<const unsigned char*>("");
    *len = 0;
    return SSL_TLSEXT_ERR_OK;
  }
  *data = reinterpret_cast<const unsigned char*>(Buffer::Data(npn_protos_.get()));
  *len = static_cast<unsigned int>(Buffer::Length(npn_protos_.get()));
  return SSL_TLSEXT_ERR_OK;
}

// Records the outcome for NegotiatedProtocol: a string when agreed, false without overlap,
// undefined when the string could not be made. The server's order decides: if it offers h2 then
// http/1.1 and ours holds only http/1.1, the result is "http/1.1".
int SSLOwner::SelectNextProtocol(unsigned char** out, unsigned char* outlen,
                                 const unsigned char* in, unsigned int inlen) {
  selected_npn_proto_.setUndefined();
  if (!npn_protos_.get()) {
    // Static because OpenSSL reads `out` after this returns. The length is 8, the characters of
    // http/1.1 without the terminating zero.
    static unsigned char http11[] = "http/1.1";
    *out = http11;
    *outlen = 8;
    selected_npn_proto_.setBoolean(false);
    return SSL_TLSEXT_ERR_OK;
  }
  JSObject* ours = npn_protos_.get();
  int status = SSL_select_next_proto(
      out, outlen, in, inlen, reinterpret_cast<const unsigned char*>(Buffer::Data(ours)),
      static_cast<unsigned int>(Buffer::Length(ours)));
  switch (status) {
    case OPENSSL_NPN_NEGOTIATED: {
      JSString* s = JS_NewStringCopyN(cx_, reinterpret_cast<const char*>(*out), *outlen);
      // This runs inside an OpenSSL callback, where no script caller can receive an exception. It
      // is cleared, and the value stays undefined as set at the top.
      if (s) selected_npn_proto_.setString(s);
      else JS_ClearPendingException(cx_);
      break;
    }
    // SSL_select_next_proto falls back to our first protocol here, so a name still goes to the
    // server; false tells script that it was not agreed.
    case OPENSSL_NPN_NO_OVERLAP:
      selected_npn_proto_.setBoolean(false);
      break;
    case OPENSSL_NPN_UNSUPPORTED:
      selected_npn_proto_.setNull();
      break;
    default:
      break;
  }
  return SSL_TLSEXT_ERR_OK;
}

bool SSLOwner::NegotiatedProtocol(JSContext* cx, SSL* ssl, JS::MutableHandleValue result) const {
  if (!is_server_) {
    result.set(selected_npn_proto_);
    return true;
  }
  const unsigned char* data = nullptr;
  unsigned int length = 0;
  SSL_get0_next_proto_negotiated(ssl, &data, &length);
  if (!data) {
    result.setBoolean(false);
    return true;
  }
  JSString* s = JS_NewStringCopyN(cx, reinterpret_cast<const char*>(data), length);
  if (!s) return false;
  result.setString(s);
  return true;
}

// A server hands over its stored response, a client passes the received one to OnOCSPResponse. The
// client path returns 1 even after a failed copy, since 0 would end the handshake.
int SSLOwner::CertificateStatus(SSL* ssl) {
  if (is_server_) {
    JSObject* response = ocsp_response_.get();
    if (!response) return SSL_TLSEXT_ERR_NOACK;
    size_t length = Buffer::Length(response);
    // OpenSSL later frees the response with its own allocator, so it gets an OPENSSL_malloc copy,
    // never the Buffer's bytes. For an empty Buffer OPENSSL_malloc(0) yields null, and the server
    // answers as if it had no response.
    auto* data = static_cast<unsigned char*>(OPENSSL_malloc(length));
    if (!data) return SSL_TLSEXT_ERR_NOACK;
    memcpy(data, Buffer::Data(response), length);
    // Ownership of `data` passes to the SSL only on success; after a failure it is still ours to
    // free.
    if (!SSL_set_tlsext_status_ocsp_resp(ssl, data, static_cast<long>(length)))
      OPENSSL_free(data);
    ocsp_response_ = nullptr;
    return SSL_TLSEXT_ERR_OK;
  }
  const unsigned char* resp = nullptr;
  long length = SSL_get_tlsext_status_ocsp_resp(ssl, &resp);
  JS::RootedValue value(cx_, JS::NullValue());
  // OpenSSL reports a length of -1 when the server sent no response; the value then stays null.
  if (resp && length > 0) {
    JSObject* buffer = Buffer::Copy(cx_, reinterpret_cast<const char*>(resp),
                                    static_cast<size_t>(length));
    if (!buffer) {
      TriggerUncaughtException(cx_);
      return 1;
    }
    value.setObject(*buffer);
  }
  OnOCSPResponse(value);
  return 1;
}

bool NewSessionArgs(JSContext* cx, SSL_SESSION* session, JS::MutableHandleValue id,
                    JS::MutableHandleValue der) {
  // With a null output i2d_SSL_SESSION only measures. A session of 10240 bytes passes, one of
  // 10241 returns false with no exception set, which OnNewSession tells apart with
  // JS_IsExceptionPending.
  int size = i2d_SSL_SESSION(session, nullptr);
  if (size <= 0 || static_cast<size_t>(size) > kMaxSessionSize) return false;
  JSObject* serialised = Buffer::New(cx, static_cast<size_t>(size));
  if (!serialised) return false;
  auto* out = reinterpret_cast<unsigned char*>(Buffer::Data(serialised));
  i2d_SSL_SESSION(session, &out);
  // Stored in the rooted handle before the id is copied: that allocation may run the garbage
  // collector, and `serialised` is a bare pointer.
  der.setObject(*serialised);
  unsigned int id_length = 0;
  const unsigned char* id_data = SSL_SESSION_get_id(session, &id_length);
  JSObject* id_buffer = Buffer::Copy(cx, reinterpret_cast<const char*>(id_data), id_length);
  if (!id_buffer) return false;
  id.setObject(*id_buffer);
  return true;
}

// No session and no ticket both count as success with undefined; false means that the Buffer could
// not be made. The session and ticket are borrowed from the SSL, so nothing is freed here.
bool TicketBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue result) {
  result.setUndefined();
  SSL_SESSION* session = SSL_get_session(ssl);
  if (!session) return true;
  const unsigned char* ticket = nullptr;
  size_t length = 0;
  SSL_SESSION_get0_ticket(session, &ticket, &length);
  if (!ticket) return true;
  JSObject* buffer = Buffer::Copy(cx, reinterpret_cast<const char*>(ticket), length);
  if (!buffer) return false;
  result.setObject(*buffer);
  return true;
}

}  // namespace crypto
}  // namespace kesh
