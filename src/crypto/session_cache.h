// Sessions kept by script in a cache of its own: the context's session callbacks hand each
// event to whichever object drives the SSL (a TLS socket's layer or a secure pair's
// Connection), and the pieces both need to talk to script about sessions.
#ifndef KESH_CRYPTO_SESSION_CACHE_H_
#define KESH_CRYPTO_SESSION_CACHE_H_

#include <jsapi.h>
#include <openssl/ssl.h>

namespace kesh {
namespace crypto {

class SessionCacheUser {
 public:
  // The session script loaded for the lookup in progress, given away; null without one.
  virtual SSL_SESSION* TakeLoadedSession() = 0;
  // OpenSSL made a new session on the server side.
  virtual void OnNewSession(SSL_SESSION* session) = 0;

 protected:
  ~SessionCacheUser() = default;
};

// Makes `user` the receiver of the session events of `ssl`, on its context.
void UseSessionCache(SSL* ssl, SessionCacheUser* user);

// Decodes the DER session in `buffer` into `*slot` (freeing what was there; null when the
// bytes do not decode) and sets `result` to { servername } of that session.
bool LoadSessionInto(JSContext* cx, JS::HandleValue buffer, SSL_SESSION** slot,
                     JS::MutableHandleValue result);

// The arguments of `onnewsession`: the session id and the DER session, as Buffers. False
// with an exception pending, or without one when the session is too large to hand out.
bool NewSessionArgs(JSContext* cx, SSL_SESSION* session, JS::MutableHandleValue id,
                    JS::MutableHandleValue der);

// The session ticket as a Buffer, or undefined without one.
bool TicketBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue result);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_SESSION_CACHE_H_
