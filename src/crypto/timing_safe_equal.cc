// timingSafeEqual: a comparison whose time does not depend on where the bytes differ.
#include <openssl/crypto.h>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"

namespace kesh {
namespace crypto {

namespace {

// timingSafeEqual(a, b) -> boolean; a and b are Uint8Arrays of the same length
bool TimingSafeEqual(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!Buffer::HasInstance(args.get(0)) || !Buffer::HasInstance(args.get(1)))
    return ThrowTypeError(cx, "Arguments must be Buffers, typed arrays or DataViews");
  size_t length = Buffer::Length(args[0]);
  if (Buffer::Length(args[1]) != length)
    return ThrowRangeError(cx, "Input buffers must have the same byte length");
  args.rval().setBoolean(CRYPTO_memcmp(Buffer::Data(args[0]), Buffer::Data(args[1]), length) == 0);
  return true;
}

}  // namespace

bool DefineTimingSafeEqual(JSContext* cx, JS::HandleObject target) {
  return SetMethod(cx, target, "timingSafeEqual", TimingSafeEqual, 2);
}

}  // namespace crypto
}  // namespace kesh
