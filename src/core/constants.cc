#include "core/constants.h"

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

}  // namespace

bool DefineConstants(JSContext* cx, JS::HandleObject target) {
  for (const Constant& c : kConstants)
    if (!DefineConstant(cx, target, c.name, c.value)) return false;
  return true;
}

}  // namespace kesh
