// getHashes, getCiphers and getSSLCiphers: the names of what the linked OpenSSL can do.
#include <js/Array.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

bool ReturnNames(JSContext* cx, const JS::CallArgs& args, const std::vector<std::string>& names) {
  JS::RootedValueVector items(cx);
  for (const std::string& name : names) {
    JSString* s = JS_NewStringCopyN(cx, name.data(), name.size());
    if (!s || !items.append(JS::StringValue(s))) return false;
  }
  JSObject* array = JS::NewArrayObject(cx, items);
  if (!array) return false;
  args.rval().setObject(*array);
  return true;
}

// OpenSSL's object table also names algorithms that no loaded provider implements (MD2, or
// the legacy ones when that provider is missing): only names that can be used are listed.
template <typename T, const T* (*Find)(const char*)>
void AddUsable(const T*, const char* name, const char*, void* arg) {
  if (Find(name)) static_cast<std::vector<std::string>*>(arg)->push_back(name);
}

// getHashes() -> sorted names, aliases included
bool GetHashes(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  LoadLegacyProvider();
  std::vector<std::string> names;
  EVP_MD_do_all_sorted(AddUsable<EVP_MD, FindDigest>, &names);
  return ReturnNames(cx, args, names);
}

// getCiphers() -> sorted names, aliases included
bool GetCiphers(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  LoadLegacyProvider();
  std::vector<std::string> names;
  EVP_CIPHER_do_all_sorted(AddUsable<EVP_CIPHER, FindCipher>, &names);
  return ReturnNames(cx, args, names);
}

// getSSLCiphers() -> the suites a default TLS server offers, in its order
bool GetSSLCiphers(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::unique_ptr<SSL_CTX, FreeWith<SSL_CTX, SSL_CTX_free>> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) return ThrowError(cx, "SSL_CTX_new() failed.");
  std::unique_ptr<SSL, FreeWith<SSL, SSL_free>> ssl(SSL_new(ctx.get()));
  if (!ssl) return ThrowError(cx, "SSL_new() failed.");
  std::vector<std::string> names;
  STACK_OF(SSL_CIPHER)* ciphers = SSL_get_ciphers(ssl.get());
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); i++)
    names.push_back(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i)));
  return ReturnNames(cx, args, names);
}

}  // namespace

bool DefineAlgorithmLists(JSContext* cx, JS::HandleObject target) {
  return SetMethod(cx, target, "getSSLCiphers", GetSSLCiphers) &&
         SetMethod(cx, target, "getCiphers", GetCiphers) &&
         SetMethod(cx, target, "getHashes", GetHashes);
}

}  // namespace crypto
}  // namespace kesh
