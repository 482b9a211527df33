// OpenSSL glue shared by the crypto binding and the TLS layer: the one-time set-up of the
// library, owning pointers, the error helper, memory streams, key reading and algorithm look-up.
#ifndef KESH_CRYPTO_OPENSSL_UTIL_H_
#define KESH_CRYPTO_OPENSSL_UTIL_H_

#include <jsapi.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>
#include <string>

namespace kesh {
namespace crypto {

// Initialises OpenSSL for the process (error texts, the default provider, built-in engines).
// Safe to call from every binding set-up.
void InitCryptoOnce();

// Adds OpenSSL's legacy algorithms when the system has their module; FindDigest and
// FindCipher do so by themselves for a name they do not find otherwise.
void LoadLegacyProvider();

template <typename T, void (*Free)(T*)>
struct FreeWith {
  void operator()(T* p) const { Free(p); }
};
using BIOPointer = std::unique_ptr<BIO, FreeWith<BIO, BIO_free_all>>;
using EVPKeyPointer = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY, EVP_PKEY_free>>;
using EVPKeyCtxPointer = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using EVPMDCtxPointer = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX, EVP_MD_CTX_free>>;
using X509Pointer = std::unique_ptr<X509, FreeWith<X509, X509_free>>;

// Empties OpenSSL's error queue of this thread when the scope ends.
struct ClearErrorOnReturn {
  ~ClearErrorOnReturn() { ERR_clear_error(); }
};

// OpenSSL's one-line text for an error code.
std::string ErrorText(unsigned long err);

// Throws a plain Error: the text of `err` when it is non-zero or no default message is given,
// else the default message; empties the error queue. Returns false.
bool ThrowCryptoError(JSContext* cx, unsigned long err, const char* default_message = nullptr);

// A new plain Error with `message`, not thrown. False when the engine failed.
bool MakeError(JSContext* cx, const char* message, JS::MutableHandleValue error);

// The pass-phrase callback of every PEM read: `u` is a NUL-terminated pass phrase or null.
int PassphraseCallback(char* buf, int size, int rwflag, void* u);

// A stream that reads `length` bytes at `data` in place; the bytes must outlive it.
BIOPointer NewReadOnlyBIO(const char* data, size_t length);
// A memory stream holding the UTF-8 bytes of a string or the bytes of a Buffer; null for any
// other value or when there are no bytes.
BIOPointer LoadBIO(JSContext* cx, JS::HandleValue value);

// A private key from PEM text; null when it cannot be read (the reason queued first).
EVPKeyPointer ReadPrivateKey(const char* pem, size_t length, const char* passphrase);

// A public key from PEM text, chosen by its opening line: a public key in either standard
// form, or a certificate's key. Any other text is read as a private key when
// `private_fallback`, else as a certificate.
EVPKeyPointer ReadPublicKey(const char* pem, size_t length, const char* passphrase,
                            bool private_fallback);

// A digest or cipher that a loaded provider implements, by any name or alias OpenSSL knows;
// null when none does. The objects live as long as the process.
const EVP_MD* FindDigest(const char* name);
const EVP_CIPHER* FindCipher(const char* name);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_OPENSSL_UTIL_H_
