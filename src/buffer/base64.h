// Base64 text from bytes and bytes from text: the portable codec and the vector codecs that
// the processor may run.
#ifndef KESH_BUFFER_BASE64_H_
#define KESH_BUFFER_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesh {
namespace base64 {

// How far a decoding step got: characters read, bytes written.
struct Progress {
  size_t read;
  size_t written;
};

// One implementation. Its bulk steps take long runs; the common code does the ends, padding and
// the characters outside the alphabet, so every codec gives the same bytes and text.
struct Codec {
  const char* name;
  bool (*supported)();
  // Encodes whole three-byte groups from the start of src; returns the bytes consumed.
  size_t (*encode_bulk)(const uint8_t* src, size_t n, char* dst);
  // Decodes whole groups of four alphabet characters from the start of src while they fit in
  // dstlen bytes; stops before the first group holding any other character.
  Progress (*decode_bulk)(const uint8_t* src, size_t srclen, char* dst, size_t dstlen);
  Progress (*decode_bulk_two_byte)(const char16_t* src, size_t srclen, char* dst, size_t dstlen);
};

// Every codec built in, the portable one first. Not all of them may run on this processor.
const std::vector<const Codec*>& Codecs();

// The fastest codec that this processor runs.
const Codec& BestCodec();

// 4 characters for each 3 bytes or part of them.
inline size_t EncodedLength(size_t n) { return (n + 2) / 3 * 4; }

// The bytes that `chars` alphabet characters decode to.
size_t DecodedSize(size_t chars);

// Writes the EncodedLength(n) characters of src, padded with '='.
void Encode(const uint8_t* src, size_t n, char* dst, const Codec& codec = BestCodec());

// Decodes the characters of both alphabets ('+' '/' and '-' '_'), skipping every other one
// (padding included), into at most dstlen bytes; returns the bytes written. A last group of
// two or three characters gives one or two bytes.
size_t Decode(char* dst, size_t dstlen, const uint8_t* src, size_t srclen,
              const Codec& codec = BestCodec());
size_t Decode(char* dst, size_t dstlen, const char16_t* src, size_t srclen,
              const Codec& codec = BestCodec());

}  // namespace base64
}  // namespace kesh

#endif  // KESH_BUFFER_BASE64_H_
