// The object that drives an SSL: a TLS socket's layer or a secure pair's Connection. The
// context's callbacks (session cache, server name, NPN, OCSP) are shared by every SSL made
// from it, so they find the owner of the SSL at hand and hand the event to it; the state
// both kinds keep for NPN and OCSP, and what they do with it, lives here once.
#ifndef KESH_CRYPTO_SSL_OWNER_H_
#define KESH_CRYPTO_SSL_OWNER_H_

#include <jsapi.h>
#include <js/RootingAPI.h>
#include <openssl/ssl.h>

namespace kesh {
namespace crypto {

class SSLOwner {
 public:
  SSLOwner(JSContext* cx, bool is_server);

  // The session script loaded for the lookup in progress, given away; null without one.
  SSL_SESSION* TakeLoadedSession();
  // OpenSSL made a new session on the server side.
  virtual void OnNewSession(SSL_SESSION* session) = 0;
  // The client asked for a server name: an SSL_TLSEXT_ERR_ code.
  virtual int SelectSNIContext(SSL* ssl) = 0;
  // A client got the server's OCSP answer (a Buffer, or null without one).
  virtual void OnOCSPResponse(JS::HandleValue response) = 0;

  int AdvertiseNextProtocols(const unsigned char** data, unsigned int* len) const;
  int SelectNextProtocol(unsigned char** out, unsigned char* outlen, const unsigned char* in,
                         unsigned int inlen);
  int CertificateStatus(SSL* ssl);

 protected:
  ~SSLOwner();

  // Makes this the owner of `ssl`, and the context's callbacks those of this file.
  void Attach(SSL* ssl);
  // The context callbacks other than the session cache's, for a context SNI switched to.
  static void InstallContextCallbacks(SSL_CTX* ctx);

  // loadSession(session): decodes the DER session for the next lookup; `result` is
  // { servername } of that session.
  bool LoadSessionFrom(JSContext* cx, JS::HandleValue buffer, JS::MutableHandleValue result);
  // getNegotiatedProtocol(): a client's is what it selected, a server's what OpenSSL agreed.
  bool NegotiatedProtocol(JSContext* cx, SSL* ssl, JS::MutableHandleValue result) const;

  const bool is_server_;
  JS::PersistentRooted<JSObject*> npn_protos_;
  JS::PersistentRooted<JS::Value> selected_npn_proto_;
  JS::PersistentRooted<JSObject*> ocsp_response_;

 private:
  JSContext* const cx_;
  SSL_SESSION* next_sess_ = nullptr;
};

// The arguments of `onnewsession`: the session id and the DER session, as Buffers. False
// with an exception pending, or without one when the session is too large to hand out.
bool NewSessionArgs(JSContext* cx, SSL_SESSION* session, JS::MutableHandleValue id,
                    JS::MutableHandleValue der);

// The session ticket as a Buffer, or undefined without one.
bool TicketBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue result);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_SSL_OWNER_H_
