#include "crypto/openssl_util.h"

#include <openssl/decoder.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <uv.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {
namespace crypto {

namespace {

uv_once_t init_once = UV_ONCE_INIT;
uv_once_t legacy_once = UV_ONCE_INIT;

void InitOpenSSL() {
  // No configuration file: what scripts get must not depend on the machine's openssl.cnf.
  CHECK(OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS |
                             OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_ENGINE_ALL_BUILTIN,
                         nullptr) == 1);
  // Loading any provider by hand switches off the implicit default one, so it comes first.
  CHECK(OSSL_PROVIDER_load(nullptr, "default") != nullptr);
}

// The legacy provider (MD4, RIPEMD-160, DES, Blowfish, ...) is a module of the system library
// that may be missing; without it those algorithms are simply not found. It brings the
// system's shared libcrypto along (5 MB, some milliseconds), so it is loaded only when an
// algorithm is not found without it or the lists are asked for.
void LoadLegacy() {
  OSSL_PROVIDER_load(nullptr, "legacy");
  ERR_clear_error();
}

bool HasPrefix(const char* data, size_t length, const char* prefix) {
  size_t n = strlen(prefix);
  return length >= n && memcmp(data, prefix, n) == 0;
}

// Fetched algorithms by the name scripts used; fetching walks the provider tables each time.
template <typename T>
class AlgorithmCache {
 public:
  using Fetch = T* (*)(const char* name);
  explicit AlgorithmCache(Fetch fetch) : fetch_(fetch) {}
  const T* Find(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = found_.find(name);
    if (it != found_.end()) return it->second;
    T* found = fetch_(name);
    ERR_clear_error();
    if (found) found_.emplace(name, found);
    return found;
  }

 private:
  Fetch fetch_;
  std::mutex mutex_;
  std::unordered_map<std::string, T*> found_;
};

// Provider names first; then the names and aliases of OpenSSL's object table ("RSA-SHA256",
// "aes256"), resolved to the algorithm they stand for.
EVP_MD* FetchDigestOnce(const char* name) {
  if (EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr)) return md;
  const EVP_MD* known = EVP_get_digestbyname(name);
  return known ? EVP_MD_fetch(nullptr, EVP_MD_get0_name(known), nullptr) : nullptr;
}

EVP_MD* FetchDigest(const char* name) {
  if (EVP_MD* md = FetchDigestOnce(name)) return md;
  LoadLegacyProvider();
  return FetchDigestOnce(name);
}

EVP_CIPHER* FetchCipherOnce(const char* name) {
  if (EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr)) return cipher;
  const EVP_CIPHER* known = EVP_get_cipherbyname(name);
  return known ? EVP_CIPHER_fetch(nullptr, EVP_CIPHER_get0_name(known), nullptr) : nullptr;
}

EVP_CIPHER* FetchAnyCipher(const char* name) {
  if (EVP_CIPHER* cipher = FetchCipherOnce(name)) return cipher;
  LoadLegacyProvider();
  return FetchCipherOnce(name);
}

// CCM and SIV need the whole message (or its length) before the first byte, which a cipher
// fed piece by piece cannot give: they count as unknown.
EVP_CIPHER* FetchCipher(const char* name) {
  EVP_CIPHER* cipher = FetchAnyCipher(name);
  if (!cipher) return nullptr;
  int mode = EVP_CIPHER_get_mode(cipher);
  if (mode != EVP_CIPH_CCM_MODE && mode != EVP_CIPH_SIV_MODE) return cipher;
  EVP_CIPHER_free(cipher);
  return nullptr;
}

}  // namespace

void InitCryptoOnce() { uv_once(&init_once, InitOpenSSL); }

void LoadLegacyProvider() { uv_once(&legacy_once, LoadLegacy); }

std::string ErrorText(unsigned long err) {
  char text[256] = {0};
  ERR_error_string_n(err, text, sizeof text);
  return text;
}

bool ThrowCryptoError(JSContext* cx, unsigned long err, const char* default_message) {
  // What else the failure queued would be reported by the next one.
  ERR_clear_error();
  if (err != 0 || !default_message) return ThrowError(cx, ErrorText(err).c_str());
  return ThrowError(cx, default_message);
}

bool MakeError(JSContext* cx, const char* message, JS::MutableHandleValue error) {
  ThrowError(cx, message);
  if (!JS_GetPendingException(cx, error)) return false;
  JS_ClearPendingException(cx);
  return true;
}

int PassphraseCallback(char* buf, int size, int, void* u) {
  if (!u || size <= 0) return 0;
  size_t length = strlen(static_cast<const char*>(u));
  if (length > static_cast<size_t>(size)) length = static_cast<size_t>(size);
  memcpy(buf, u, length);
  return static_cast<int>(length);
}

BIOPointer NewReadOnlyBIO(const char* data, size_t length) {
  if (length > INT32_MAX) return nullptr;
  return BIOPointer(BIO_new_mem_buf(data, static_cast<int>(length)));
}

BIOPointer LoadBIO(JSContext* cx, JS::HandleValue value) {
  BIOPointer bio(BIO_new(BIO_s_mem()));
  if (!bio) return nullptr;
  int written = 0;
  if (value.isString()) {
    Utf8Value text(cx, value);
    if (!text.ok()) {
      JS_ClearPendingException(cx);
      return nullptr;
    }
    if (text.length() > INT32_MAX) return nullptr;
    written = BIO_write(bio.get(), text.get(), static_cast<int>(text.length()));
  } else if (Buffer::HasInstance(value)) {
    size_t length = Buffer::Length(value);
    if (length > INT32_MAX) return nullptr;
    written = BIO_write(bio.get(), Buffer::Data(value), static_cast<int>(length));
  }
  return written > 0 ? std::move(bio) : nullptr;
}

EVPKeyPointer ReadPrivateKey(const char* pem, size_t length, const char* passphrase) {
  ERR_clear_error();
  BIOPointer bio = NewReadOnlyBIO(pem, length);
  if (!bio) return nullptr;
  return EVPKeyPointer(PEM_read_bio_PrivateKey(bio.get(), nullptr, PassphraseCallback,
                                               const_cast<char*>(passphrase)));
}

EVPKeyPointer ReadPublicKey(const char* pem, size_t length, const char* passphrase,
                            bool private_fallback) {
  ERR_clear_error();
  BIOPointer bio = NewReadOnlyBIO(pem, length);
  if (!bio) return nullptr;
  if (HasPrefix(pem, length, "-----BEGIN PUBLIC KEY-----"))
    return EVPKeyPointer(PEM_read_bio_PUBKEY(bio.get(), nullptr, PassphraseCallback, nullptr));
  if (HasPrefix(pem, length, "-----BEGIN RSA PUBLIC KEY-----")) {
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(
        &key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (!decoder) return nullptr;
    OSSL_DECODER_from_bio(decoder, bio.get());
    OSSL_DECODER_CTX_free(decoder);
    return EVPKeyPointer(key);
  }
  if (!private_fallback || HasPrefix(pem, length, "-----BEGIN CERTIFICATE-----")) {
    X509Pointer cert(PEM_read_bio_X509(bio.get(), nullptr, PassphraseCallback, nullptr));
    return EVPKeyPointer(cert ? X509_get_pubkey(cert.get()) : nullptr);
  }
  return EVPKeyPointer(PEM_read_bio_PrivateKey(bio.get(), nullptr, PassphraseCallback,
                                               const_cast<char*>(passphrase)));
}

const EVP_MD* FindDigest(const char* name) {
  static AlgorithmCache<EVP_MD> cache(FetchDigest);
  return cache.Find(name);
}

const EVP_CIPHER* FindCipher(const char* name) {
  static AlgorithmCache<EVP_CIPHER> cache(FetchCipher);
  return cache.Find(name);
}

}  // namespace crypto
}  // namespace kesh
