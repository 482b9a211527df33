// Each base64 codec that this processor runs, on 64 MiB in memory: MB/s of bytes encoded and of
// text decoded (one-byte and two-byte text), best of five passes.
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "buffer/base64.h"

namespace {

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// MB/s of `bytes` over the best of five runs of fn.
template <typename Fn>
double Rate(size_t bytes, Fn fn) {
  double best = 1e9;
  for (int k = 0; k < 5; k++) {
    double start = Seconds();
    fn();
    best = std::min(best, Seconds() - start);
  }
  return static_cast<double>(bytes) / best / 1e6;
}

}  // namespace

int main() {
  using namespace kesh::base64;
  const size_t kBytes = 64 << 20;
  std::vector<uint8_t> bytes(kBytes);
  std::mt19937 random(1);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  std::string text(EncodedLength(kBytes), '\0');
  Encode(bytes.data(), kBytes, &text[0], *Codecs()[0]);
  std::u16string wide(text.begin(), text.end());
  std::vector<char> out(kBytes);
  const uint8_t* chars = reinterpret_cast<const uint8_t*>(text.data());
  for (const Codec* codec : Codecs()) {
    if (!codec->supported()) continue;
    double encode = Rate(kBytes, [&] { Encode(bytes.data(), kBytes, &text[0], *codec); });
    double decode = Rate(text.size(), [&] { Decode(out.data(), kBytes, chars, text.size(), *codec); });
    double decode_wide =
        Rate(text.size(), [&] { Decode(out.data(), kBytes, wide.data(), wide.size(), *codec); });
    printf("%-8s encode %6.0f MB/s, decode %6.0f MB/s, two-byte text %6.0f MB/s\n", codec->name,
           encode, decode, decode_wide);
  }
  return 0;
}
