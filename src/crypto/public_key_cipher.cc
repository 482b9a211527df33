// publicEncrypt and privateDecrypt: RSA encryption with a PEM key.
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

using Init = int (*)(EVP_PKEY_CTX*);
using Run = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

// Chooses at compile time how Cipher reads the PEM text; the init and run functions passed beside
// it must belong to the same direction.
enum class KeyKind { kPublic, kPrivate };

// publicEncrypt(key, data, padding, passphrase), privateDecrypt(...) -> Buffer
template <KeyKind kind, Init init, Run run>
bool Cipher(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!Buffer::HasInstance(args.get(0)) || !Buffer::HasInstance(args.get(1)))
    return ThrowTypeError(cx, "Not a buffer");
  uint32_t padding = 0;
  // The conversion can call a script's valueOf, so it comes before pointers into the Buffers are
  // taken.
  if (!JS::ToUint32(cx, args.get(2), &padding)) return false;
  bool has_passphrase = !args.get(3).isNullOrUndefined();
  Utf8Value passphrase(cx, args.get(3));
  if (has_passphrase && !passphrase.ok()) return false;
  ClearErrorOnReturn clear;
  const char* pem = Buffer::Data(args[0]);
  size_t pem_length = Buffer::Length(args[0]);
  // Null tells the reader that no pass phrase was given, which differs from an empty one.
  const char* pass = has_passphrase ? passphrase.get() : nullptr;
  // Encryption also accepts a private key, because the fallback flag is true and such a key holds
  // the public part.
  EVPKeyPointer key = kind == KeyKind::kPublic ? ReadPublicKey(pem, pem_length, pass, true)
                                               : ReadPrivateKey(pem, pem_length, pass);
  if (!key) return ThrowCryptoError(cx, ERR_get_error());
  EVPKeyCtxPointer ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  const auto* data = reinterpret_cast<const unsigned char*>(Buffer::Data(args[1]));
  size_t data_length = Buffer::Length(args[1]);
  size_t out_length = 0;
  // Padding can be set only after init. The run with a null output writes nothing and stores the
  // largest possible result size in out_length: 256 for a 2048-bit RSA key.
  if (!ctx || init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), static_cast<int>(padding)) <= 0 ||
      run(ctx.get(), nullptr, &out_length, data, data_length) <= 0)
    return ThrowCryptoError(cx, ERR_get_error());
  char* out = static_cast<char*>(malloc(out_length ? out_length : 1));
  if (!out) return ThrowRangeError(cx, "Out of memory");
  // out_length goes in as the room available and comes back as the bytes written, so decrypting a
  // 5-byte PKCS#1-padded message with a 2048-bit key turns 256 into 5.
  if (run(ctx.get(), reinterpret_cast<unsigned char*>(out), &out_length, data, data_length) <= 0) {
    free(out);
    return ThrowCryptoError(cx, ERR_get_error());
  }
  return ReturnOwned(cx, args, out, out_length);
}

}  // namespace

bool DefinePublicKeyCipher(JSContext* cx, JS::HandleObject target) {
  return SetMethod(cx, target, "publicEncrypt",
                   Cipher<KeyKind::kPublic, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt>, 4) &&
         SetMethod(cx, target, "privateDecrypt",
                   Cipher<KeyKind::kPrivate, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt>, 4);
}

}  // namespace crypto
}  // namespace kesh
