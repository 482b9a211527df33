// The TLS ClientHello parser on any bytes, arriving in two pieces split where the first byte
// says: everything it reports must lie inside the input, and it must end or wait, never read
// past what it was given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/client_hello.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  bool ended;
};

bool Inside(const Input& in, const uint8_t* p, size_t n) {
  return n == 0 || (p >= in.data && p + n <= in.data + in.size);
}

void OnHello(void* arg, const kesh::ClientHelloParser::ClientHello& hello) {
  const Input& in = *static_cast<Input*>(arg);
  if (!Inside(in, hello.session_id, hello.session_size) ||
      !Inside(in, hello.servername, hello.servername_size))
    __builtin_trap();
}

void OnEnd(void* arg) { static_cast<Input*>(arg)->ended = true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A copy of its own, so that any read past the end is one the sanitizer sees.
  std::vector<uint8_t> bytes(data + 1, data + size);
  Input in = {bytes.data(), bytes.size(), false};
  size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  kesh::ClientHelloParser parser;
  parser.Start(OnHello, OnEnd, &in);
  parser.Parse(bytes.data(), split);
  if (!parser.IsEnded() && !parser.IsPaused()) parser.Parse(bytes.data(), bytes.size());
  if (!parser.IsEnded()) parser.End();
  if (!in.ended) __builtin_trap();
  return 0;
}
