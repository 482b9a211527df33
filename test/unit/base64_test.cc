// The vector base64 codecs against the portable one, called directly: the same text and bytes
// for every length, alignment and placement of characters outside the alphabet, every limit
// on the bytes written, and nothing read or written outside the buffers.
#include "buffer/base64.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace kesh {
namespace base64 {
namespace {

const Codec& Portable() { return *Codecs()[0]; }

// Memory whose last usable byte comes right before an inaccessible page: a read past the end
// of what is placed there faults.
class PageEnd {
 public:
  explicit PageEnd(size_t capacity) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (capacity + page_ - 1) / page_ * page_ + page_;
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    EXPECT_EQ(mprotect(base_ + size_ - page_, page_, PROT_NONE), 0);
  }
  ~PageEnd() { munmap(base_, size_); }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  // A copy of `text` ending `slack` bytes before the inaccessible page.
  template <typename CharT>
  const CharT* Place(const std::basic_string<CharT>& text, size_t slack = 0) {
    size_t bytes = text.size() * sizeof(CharT);
    char* at = base_ + size_ - page_ - slack * sizeof(CharT) - bytes;
    memcpy(at, text.data(), bytes);
    return reinterpret_cast<const CharT*>(at);
  }

 private:
  size_t page_, size_;
  char* base_;
};

// A destination of `length` bytes at `align` bytes past a boundary, with guard bytes on both
// sides; the destination itself starts filled with the guard byte too.
class Guarded {
 public:
  static constexpr char kGuard = static_cast<char>(0xEE);
  static constexpr size_t kGuardBytes = 64;

  Guarded(size_t length, size_t align)
      : block_(kGuardBytes + align + length + kGuardBytes, kGuard),
        start_(kGuardBytes + align),
        length_(length) {}

  char* data() { return &block_[start_]; }
  std::string contents() const { return block_.substr(start_, length_); }
  bool guards_intact() const {
    return block_.substr(0, start_) == std::string(start_, kGuard) &&
           block_.substr(start_ + length_) == std::string(kGuardBytes, kGuard);
  }

 private:
  std::string block_;
  size_t start_, length_;
};

std::string RandomBytes(std::mt19937* random, size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>((*random)() & 0xFF);
  return bytes;
}

std::string PortableText(const std::string& bytes) {
  std::string text(EncodedLength(bytes.size()), '\0');
  Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &text[0], Portable());
  return text;
}

std::u16string Widen(const std::string& text) {
  std::u16string wide;
  for (char c : text) wide.push_back(static_cast<uint8_t>(c));
  return wide;
}

template <typename CharT>
std::string Printable(const std::basic_string<CharT>& text) {
  std::string out;
  for (CharT signed_c : text) {
    unsigned c = static_cast<std::make_unsigned_t<CharT>>(signed_c);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[12];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out;
}

const uint8_t* Bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// Decodes `text` (placed against the inaccessible page) with both codecs into guarded
// destinations of `dstlen` bytes and compares the counts and every byte.
template <typename CharT>
testing::AssertionResult SameDecode(const Codec& codec, PageEnd* page,
                                    const std::basic_string<CharT>& text, size_t dstlen,
                                    size_t align) {
  const CharT* src = page->Place(text);
  Guarded want(dstlen, align), got(dstlen, align);
  size_t want_count, got_count;
  if constexpr (sizeof(CharT) == 1) {
    want_count = Decode(want.data(), dstlen, Bytes(src), text.size(), Portable());
    got_count = Decode(got.data(), dstlen, Bytes(src), text.size(), codec);
  } else {
    want_count = Decode(want.data(), dstlen, src, text.size(), Portable());
    got_count = Decode(got.data(), dstlen, src, text.size(), codec);
  }
  if (got_count == want_count && got.contents() == want.contents() && got.guards_intact())
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "text \"" << Printable(text) << "\" (" << text.size() << " characters), room "
         << dstlen << ", alignment " << align << ": " << got_count << " bytes against "
         << want_count << (got.guards_intact() ? "" : ", guard bytes overwritten");
}

// Decodes `text` in both widths with room for everything, exactly enough, and a few bytes less.
testing::AssertionResult SameDecodeEverywhere(const Codec& codec, PageEnd* page,
                                              const std::string& text, size_t align) {
  Guarded all(DecodedSize(text.size()), 0);
  size_t full = Decode(all.data(), DecodedSize(text.size()), Bytes(text.data()), text.size(),
                       Portable());
  std::u16string wide = Widen(text);
  for (size_t room : {full + 8, full, full - std::min<size_t>(full, 1),
                      full - std::min<size_t>(full, 5), full - std::min<size_t>(full, 13)}) {
    testing::AssertionResult narrow_result = SameDecode(codec, page, text, room, align);
    if (!narrow_result) return narrow_result;
    testing::AssertionResult wide_result = SameDecode(codec, page, wide, room, align);
    if (!wide_result) return wide_result << " (two-byte)";
  }
  return testing::AssertionSuccess();
}

class VectorCodec : public testing::TestWithParam<const Codec*> {
 protected:
  void SetUp() override {
    if (!codec().supported()) GTEST_SKIP() << "the processor does not run " << codec().name;
  }
  const Codec& codec() const { return *GetParam(); }

  std::mt19937 random_{20270105};
  PageEnd page_{1 << 16};
};

TEST_P(VectorCodec, EncodesLikeThePortableCodec) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; n++) lengths.push_back(n);
  for (int k = 0; k < 40; k++) lengths.push_back(301 + random_() % 20000);
  for (size_t n : lengths) {
    std::string bytes = RandomBytes(&random_, n);
    std::string want = PortableText(bytes);
    for (size_t align = 0; align < 32; align++) {
      const char* src = page_.Place(bytes, align);
      Guarded got(want.size(), (align * 7) % 32);
      Encode(Bytes(src), n, got.data(), codec());
      ASSERT_EQ(got.contents(), want) << n << " bytes, alignment " << align;
      ASSERT_TRUE(got.guards_intact()) << n << " bytes, alignment " << align;
    }
  }
}

TEST_P(VectorCodec, DecodesWholeAndUnpaddedTextOfEveryLength) {
  for (size_t n = 0; n <= 225; n++) {
    std::string text = PortableText(RandomBytes(&random_, n));
    std::string unpadded = text.substr(0, text.find('='));
    for (size_t shortfall = 0; shortfall <= 13; shortfall++) {
      size_t room = n - std::min(n, shortfall);
      ASSERT_TRUE(SameDecode(codec(), &page_, text, room, n % 32));
      ASSERT_TRUE(SameDecode(codec(), &page_, unpadded, room, (n + shortfall) % 32));
      ASSERT_TRUE(SameDecode(codec(), &page_, Widen(unpadded), room, shortfall));
    }
    ASSERT_TRUE(SameDecode(codec(), &page_, text, n + 8, 0));
  }
}

// Each character outside the alphabet is skipped wherever it stands; '-' and '_' count as the
// characters of the other alphabet and shift the groups after them.
TEST_P(VectorCodec, SkipsOtherCharactersAtEveryPosition) {
  const std::vector<std::string> others = {"\n", " ",  "=",    "\r\n", "\t", "*",  std::string(1, '\0'),
                                           "\x80", "\xff", "-", "_", "@", "[", "`", "{", ":", ".",
                                           "==", "Zg=="};
  size_t which = 0;
  for (size_t n = 0; n <= 225; n++) {
    std::string text = PortableText(RandomBytes(&random_, n));
    for (size_t at = 0; at <= text.size(); at++) {
      std::string changed = text.substr(0, at) + others[which++ % others.size()] + text.substr(at);
      ASSERT_TRUE(SameDecodeEverywhere(codec(), &page_, changed, at % 32));
    }
  }
}

// Every byte value in every place of four registers' worth of text, and in two-byte text the
// units whose low byte is an alphabet character.
TEST_P(VectorCodec, TellsEveryCharacterInEveryPlace) {
  std::string text = PortableText(RandomBytes(&random_, 96));
  for (size_t at = 0; at < text.size(); at++) {
    for (int c = 0; c < 256; c++) {
      std::string changed = text;
      changed[at] = static_cast<char>(c);
      ASSERT_TRUE(SameDecode(codec(), &page_, changed, 96, at % 32));
    }
    for (char16_t unit : {0x0100, 0x0141, 0x017A, 0x012B, 0x015F, 0x8041, 0xFF30, 0xFFFF}) {
      std::u16string changed = Widen(text);
      changed[at] = unit;
      ASSERT_TRUE(SameDecode(codec(), &page_, changed, 96, at % 32));
    }
  }
}

// Long text with lines, stray padding and noise at random places.
TEST_P(VectorCodec, DecodesLongTextWithOtherCharactersMixedIn) {
  const char kNoise[] = "\n\r \t=*-_.";
  for (int k = 0; k < 200; k++) {
    std::string text = PortableText(RandomBytes(&random_, random_() % 6000));
    std::string mixed;
    size_t line = 16 + random_() % 80, density = 1 + random_() % 400;
    for (size_t i = 0; i < text.size(); i++) {
      if (i % line == 0) mixed += '\n';
      if (random_() % density == 0) mixed += kNoise[random_() % (sizeof kNoise - 1)];
      mixed += text[i];
    }
    ASSERT_TRUE(SameDecodeEverywhere(codec(), &page_, mixed, k % 32));
  }
}

std::vector<const Codec*> VectorCodecs() {
  return std::vector<const Codec*>(Codecs().begin() + 1, Codecs().end());
}

INSTANTIATE_TEST_SUITE_P(Base64, VectorCodec, testing::ValuesIn(VectorCodecs()),
                         [](const testing::TestParamInfo<const Codec*>& info) {
                           return std::string(info.param->name);
                         });

// The portable codec on its own: fixed text, and the edges of its writes.
TEST(PortableBase64, KnownTextAndBytes) {
  const struct {
    const char* bytes;
    const char* text;
  } kCases[] = {{"", ""},
                {"f", "Zg=="},
                {"fo", "Zm8="},
                {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="},
                {"fooba", "Zm9vYmE="},
                {"foobar", "Zm9vYmFy"},
                {"\xfb\xff\xbf", "+/+/"}};
  for (const auto& c : kCases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(PortableText(bytes), c.text);
    std::string out(bytes.size() + 4, '?');
    size_t n = Decode(&out[0], out.size(), Bytes(c.text), strlen(c.text), Portable());
    EXPECT_EQ(out.substr(0, n), bytes) << c.text;
  }
  std::string out(3, '?');
  EXPECT_EQ(Decode(&out[0], 3, Bytes("-_-_"), 4, Portable()), 3u);
  EXPECT_EQ(out, "\xfb\xff\xbf");
}

}  // namespace
}  // namespace base64
}  // namespace kesh
