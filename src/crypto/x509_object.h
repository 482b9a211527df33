// Certificates as script objects (subject, issuer, alternative names, key, validity,
// fingerprint, key usages, serial, DER bytes) and verification results as Error objects.
#ifndef KESH_CRYPTO_X509_OBJECT_H_
#define KESH_CRYPTO_X509_OBJECT_H_

#include <jsapi.h>
#include <openssl/x509.h>

namespace kesh {
namespace crypto {

// A new object describing `cert`; null with an exception pending when the engine failed.
JSObject* X509ToObject(JSContext* cx, X509* cert);

// The symbolic name of an X.509 verification result ("CERT_HAS_EXPIRED"), or null.
const char* VerifyErrorCode(long result);

// An Error for a verification result: the library's text as message and the symbolic name
// (or the text) as `code`. False when the engine failed.
bool MakeVerifyError(JSContext* cx, long result, JS::MutableHandleValue error);

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_X509_OBJECT_H_
