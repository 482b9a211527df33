// What script learns about an SSL connection, shared by the TLS layer of stream handles and
// the hand-driven Connection of the secure pair.
#ifndef KESH_CRYPTO_SSL_INFO_H_
#define KESH_CRYPTO_SSL_INFO_H_

#include <jsapi.h>
#include <openssl/ssl.h>

#include "crypto/client_hello.h"

namespace kesh {
namespace crypto {

// The peer's certificate object ({} without one); `detailed` links each certificate to its
// issuer through `issuerCertificate`, from the chain the peer sent and then the context's
// store, a self-signed root linking to itself.
bool PeerCertificate(JSContext* cx, SSL* ssl, bool detailed, JS::MutableHandleValue result);

// The session as DER bytes in a Buffer, or undefined without one.
bool SessionBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue result);

// Sets the DER-encoded session in `buffer` for the next handshake; bytes that do not decode
// are ignored. Throws when OpenSSL refuses the session.
bool SetSessionFromBuffer(JSContext* cx, SSL* ssl, JS::HandleValue buffer);

// Null, or an Error with the verification result as `code`.
bool VerifyErrorValue(JSContext* cx, SSL* ssl, JS::MutableHandleValue result);

// { name, version } of the cipher in use, or undefined before the handshake.
bool CurrentCipher(JSContext* cx, SSL* ssl, JS::MutableHandleValue result);

// { sessionId, servername, tlsTicket, OCSPRequest } of a parsed ClientHello.
bool ClientHelloObject(JSContext* cx, const ClientHelloParser::ClientHello& hello,
                       JS::MutableHandleValue result);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_SSL_INFO_H_
