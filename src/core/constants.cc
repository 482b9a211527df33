// The constants binding: errno, signal, file, OpenSSL and libuv numbers of this platform.
#include <openssl/dh.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <uv.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/binding.h"
#include "core/util.h"

namespace kesh {

namespace {

struct Constant {
  const char* name;
  double value;
};

const Constant kConstants[] = {
#include "constants_table.inc"
};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  for (const Constant& c : kConstants)
    if (!DefineConstant(cx, target, c.name, c.value)) return false;
  return true;
}

BuiltinBinding binding("constants", Initialize);

}  // namespace

}  // namespace kesh
