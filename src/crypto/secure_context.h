// SecureContext: one OpenSSL SSL_CTX with the key, certificate chain, trusted CAs, revocation
// lists, ciphers, ephemeral key settings, options, session settings and ticket keys that every
// TLS connection made from it shares.
#ifndef KESH_CRYPTO_SECURE_CONTEXT_H_
#define KESH_CRYPTO_SECURE_CONTEXT_H_

#include <jsapi.h>
#include <openssl/ssl.h>

#include "core/base_object.h"

namespace kesh {
namespace crypto {

class SecureContext : public BaseObject {
 public:
  static const JSClass kClass;
  // Session-ticket keys: 16-byte name, 16-byte HMAC secret, 16-byte AES key.
  static constexpr size_t kTicketKeyNameSize = 16;
  static constexpr size_t kTicketKeysSize = 48;

  SecureContext(Environment* env, JS::HandleObject object);
  ~SecureContext() override;

  // Null before init and after close.
  SSL_CTX* ctx() const { return ctx_; }

  static SecureContext* FromValue(JS::HandleValue value) { return Unwrap<SecureContext>(value); }

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Init(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetKey(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetCert(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool AddCACert(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool AddCRL(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool AddRootCerts(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetCiphers(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetECDHCurve(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetDHParam(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetOptions(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetSessionIdContext(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetSessionTimeout(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Close(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool LoadPKCS12(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetTicketKeys(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool SetTicketKeys(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetCertificate(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool GetIssuer(JSContext* cx, unsigned argc, JS::Value* vp);

 private:
  // The context's own CA store, made a private copy first when it is still the shared root
  // store: additions never reach other contexts.
  X509_STORE* OwnStore();
  bool UseCertificateChain(JSContext* cx, BIO* bio);
  void Reset();

  static int TicketKeyCallback(SSL* ssl, unsigned char* name, unsigned char* iv,
                               EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac, int enc);

  SSL_CTX* ctx_ = nullptr;
  X509* cert_ = nullptr;
  X509* issuer_ = nullptr;
  bool has_ca_store_ = false;
  bool shares_root_store_ = false;
  unsigned char ticket_keys_[kTicketKeysSize];
};

// The store of built-in root certificates, built on first use and shared by every context
// that has no CA list of its own; never freed.
X509_STORE* RootCertStore();

bool DefineSecureContext(JSContext* cx, JS::HandleObject target);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_SECURE_CONTEXT_H_
