// The connection facts of ssl_info.h.
#include "crypto/ssl_info.h"

#include <openssl/x509v3.h>

#include <memory>
#include <utility>

#include "buffer/buffer.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/openssl_util.h"
#include "crypto/x509_object.h"

namespace kesh {
namespace crypto {

namespace {

using SSLSessionPointer = std::unique_ptr<SSL_SESSION, FreeWith<SSL_SESSION, SSL_SESSION_free>>;
using X509StoreCtxPointer =
    std::unique_ptr<X509_STORE_CTX, FreeWith<X509_STORE_CTX, X509_STORE_CTX_free>>;

// Frees the stack and drops one reference on each certificate in it, so whatever is pushed must
// bring a reference of its own.
void FreeX509Stack(STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); }
using X509StackPointer = std::unique_ptr<STACK_OF(X509), FreeWith<STACK_OF(X509), FreeX509Stack>>;

// X509_check_issued compares names, key identifiers and key usage but does not check the
// signature, so this means "names itself as issuer", not "proven self-signed".
bool IsSelfIssued(X509* cert) { return X509_check_issued(cert, cert) == X509_V_OK; }

}  // namespace

bool PeerCertificate(JSContext* cx, SSL* ssl, bool detailed, JS::MutableHandleValue out) {
  ClearErrorOnReturn clear;
  // The peer's own certificate comes from the session, which a resumed connection restores
  // without the rest of the chain.
  X509Pointer peer(SSL_get1_peer_certificate(ssl));
  if (!peer) {
    JSObject* empty = JS_NewPlainObject(cx);
    if (!empty) return false;
    out.setObject(*empty);
    return true;
  }
  JS::RootedObject result(cx, X509ToObject(cx, peer.get()));
  if (!result) return false;
  // Set early because the links below are added to this same object and those hanging from it.
  out.setObject(*result);
  if (!detailed) return true;

  Environment* env = Environment::GetCurrent(cx);
  X509StackPointer stack(sk_X509_new_null());
  if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl)) {
    for (int i = 0; i < sk_X509_num(chain); i++) {
      X509* entry = sk_X509_value(chain, i);
      // A client's view of the chain includes the peer's certificate and a server's does not.
      // Skipping it leaves only candidate issuers in both cases.
      if (X509_cmp(entry, peer.get()) == 0) continue;
      // The chain belongs to the SSL, while the stack releases each entry when it is freed.
      X509_up_ref(entry);
      sk_X509_push(stack.get(), entry);
    }
  }
  // Link issuers: first from the chain the peer sent, then from the context's store.
  JS::RootedObject current(cx, result);
  X509Pointer cert(std::move(peer));
  JS::RootedValue link(cx);
  // Each round links one issuer and moves up to it. If the peer sent leaf and intermediate and the
  // store holds the root, round one takes the intermediate from the stack, round two takes the
  // root from the store, and the self-issued root ends the loop.
  for (;;) {
    X509Pointer issuer;
    for (int i = 0; i < sk_X509_num(stack.get()); i++) {
      if (X509_check_issued(sk_X509_value(stack.get(), i), cert.get()) == X509_V_OK) {
        // Removing the entry hands its reference to `issuer` and means each sent certificate is
        // linked at most once, so certificates that name each other cannot keep the loop going.
        issuer.reset(sk_X509_delete(stack.get(), i));
        break;
      }
    }
    if (!issuer && !IsSelfIssued(cert.get())) {
      X509StoreCtxPointer store_ctx(X509_STORE_CTX_new());
      X509* found = nullptr;
      SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
      if (store_ctx &&
          X509_STORE_CTX_init(store_ctx.get(), SSL_CTX_get_cert_store(ctx), nullptr, nullptr) ==
              1 &&
          X509_STORE_CTX_get1_issuer(&found, store_ctx.get(), cert.get()) == 1)
        issuer.reset(found);
    }
    // With no issuer in either place, the last object simply has no issuerCertificate.
    if (!issuer) break;
    JS::RootedObject next(cx, X509ToObject(cx, issuer.get()));
    if (!next) return false;
    link.setObject(*next);
    if (!JS_SetPropertyById(cx, current, env->issuer_certificate_string(), link)) return false;
    current = next;
    cert = std::move(issuer);
    if (IsSelfIssued(cert.get())) break;
  }
  // Also covers a peer that is self-issued from the start. The object then refers to itself, so
  // script walking the links must stop when an issuer equals its own certificate.
  if (IsSelfIssued(cert.get())) {
    link.setObject(*current);
    if (!JS_SetPropertyById(cx, current, env->issuer_certificate_string(), link)) return false;
  }
  return true;
}

bool SessionBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue out) {
  out.setUndefined();
  SSL_SESSION* session = SSL_get_session(ssl);
  if (!session) return true;
  int size = i2d_SSL_SESSION(session, nullptr);
  if (size <= 0) return true;
  JS::RootedObject buffer(cx, Buffer::New(cx, static_cast<size_t>(size)));
  if (!buffer) return false;
  auto* data = reinterpret_cast<unsigned char*>(Buffer::Data(buffer));
  // i2d moves the pointer it is given past the bytes written, hence the separate `data` variable.
  i2d_SSL_SESSION(session, &data);
  out.setObject(*buffer);
  return true;
}

bool SetSessionFromBuffer(JSContext* cx, SSL* ssl, JS::HandleValue buffer) {
  ClearErrorOnReturn clear;
  const auto* data = reinterpret_cast<const unsigned char*>(Buffer::Data(buffer));
  SSLSessionPointer session(
      d2i_SSL_SESSION(nullptr, &data, static_cast<long>(Buffer::Length(buffer))));
  if (!session) return true;
  // SSL_set_session takes its own reference on success, so `session` can release this one on
  // return.
  if (SSL_set_session(ssl, session.get()) != 1) return ThrowError(cx, "SSL_set_session error");
  return true;
}

bool VerifyErrorValue(JSContext* cx, SSL* ssl, JS::MutableHandleValue out) {
  // SSL_get_verify_result also reports X509_V_OK when the peer sent no certificate, so a missing
  // one has to be turned into an error here.
  X509Pointer peer(SSL_get1_peer_certificate(ssl));
  // A resumed session keeps the result of the verification of its first connection.
  long result = peer ? SSL_get_verify_result(ssl) : X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
  if (result == X509_V_OK) {
    out.setNull();
    return true;
  }
  return MakeVerifyError(cx, result, out);
}

bool CurrentCipher(JSContext* cx, SSL* ssl, JS::MutableHandleValue out) {
  out.setUndefined();
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
  if (!cipher) return true;
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  // The version is that of the protocol the cipher was first defined for, which can be lower than
  // the one this connection negotiated.
  if (!info || !SetStringProperty(cx, info, "name", SSL_CIPHER_get_name(cipher)) ||
      !SetStringProperty(cx, info, "version", SSL_CIPHER_get_version(cipher)))
    return false;
  out.setObject(*info);
  return true;
}

bool ClientHelloObject(JSContext* cx, const ClientHelloParser::ClientHello& hello,
                       JS::MutableHandleValue out) {
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  JS::RootedValue session(cx, JS::ObjectOrNullValue(Buffer::Copy(
                                  cx, reinterpret_cast<const char*>(hello.session_id),
                                  hello.session_size)));
  JS::RootedValue servername(cx);
  // The name is copied by length, without relying on a terminator. A hello without one gives
  // script an empty string, not undefined.
  JSString* name = hello.servername
                       ? JS_NewStringCopyN(cx, reinterpret_cast<const char*>(hello.servername),
                                           hello.servername_size)
                       : JS_GetEmptyString(cx);
  if (name) servername.setString(name);
  JS::RootedValue ticket(cx, JS::BooleanValue(hello.has_ticket));
  JS::RootedValue ocsp(cx, JS::BooleanValue(hello.ocsp_request));
  // Failures of the allocations above are gathered here: a null session means the Buffer could not
  // be made. `out` is set only when all four properties are in place.
  if (!info || session.isNull() || !name ||
      !JS_SetPropertyById(cx, info, env->session_id_string(), session) ||
      !JS_SetPropertyById(cx, info, env->servername_string(), servername) ||
      !JS_SetPropertyById(cx, info, env->tls_ticket_string(), ticket) ||
      !JS_SetPropertyById(cx, info, env->ocsp_request_string(), ocsp))
    return false;
  out.setObject(*info);
  return true;
}

}  // namespace crypto
}  // namespace kesh
