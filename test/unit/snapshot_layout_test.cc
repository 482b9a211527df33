// The reader of the images appended to an executable: only a sound group at the very end of
// the file, made by this build, is taken; anything else reads as absent without touching
// bytes outside the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "image/snapshot_image.h"
#include "image/snapshot_images.h"
#include "image/snapshot_layout.h"

namespace {

using kesh::snapshot::AppendGroup;
using kesh::snapshot::Group;
using kesh::snapshot::ReadGroup;
using Bytes = std::vector<uint8_t>;

// Builds image groups as byte vectors in memory, damages some of them, and checks what the readers
// make of each. The group tests send their bytes through Read, which puts them in a temporary file
// and calls ReadGroup with kBuild as the expected build, so a group made with another number has
// to be refused. The table-driven suites share kStartup, kContext and kExecutable, and their
// damage offsets are counted back from the end of the file. The later tests do the same one level
// down, for the script table inside a startup image, which StartupImageWriter produces and
// StartupImage parses from memory.
constexpr uint32_t kBuild = 0x1234abcd;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The build defaults to the number Read expects, so a caller passes one just to make a group that
// must be refused.
Bytes MakeGroup(const Bytes& startup, const Bytes& context, uint32_t build = kBuild) {
  Bytes out;
  AppendGroup(&out, startup, context, build);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Overwrites four existing bytes with v, low byte first, so 9 becomes 09 00 00 00. The vector does
// not grow: at + 4 must not exceed its size.
void StoreWord(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads `file` through a real descriptor, as the runtime does.
bool Read(const Bytes& file, Group* out, const kesh::snapshot::KnownImage* known = nullptr) {
  char path[] = "/tmp/kesh-layout-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) ADD_FAILURE() << "mkstemp";
  // The open descriptor keeps the file alive, so it vanishes at close whatever the result.
  unlink(path);
  if (!file.empty() && write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
    ADD_FAILURE() << "write";
  // The descriptor still stands at the end of the written bytes here; nothing rewinds it, and the
  // size is passed separately.
  bool ok = ReadGroup(fd, file.size(), kBuild, out, known);
  close(fd);
  return ok;
}

Bytes Of(const kesh::snapshot::Bytes& b) { return Bytes(b.data(), b.data() + b.size()); }

const Bytes kStartup = Text("startup image bytes");
const Bytes kContext = Text("context!");
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the E
// of ELF would become part of it.
const Bytes kExecutable = Text("\x7f" "ELF pretend executable with some length");

struct Found {
  const char* name;
  Bytes file;
  Bytes startup, context;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes.
void PrintTo(const Found& c, std::ostream* os) { *os << c.name; }

class SoundGroups : public ::testing::TestWithParam<Found> {};

TEST_P(SoundGroups, AreRead) {
  Group g;
  ASSERT_TRUE(Read(GetParam().file, &g));
  EXPECT_EQ(Of(g.startup), GetParam().startup);
  EXPECT_EQ(Of(g.context), GetParam().context);
}

// What lies before the group must not matter: nothing, an executable, three bytes that put the
// group at an odd offset, or an older group. With two groups, the one that ends the file wins.
INSTANTIATE_TEST_SUITE_P(
    Layout, SoundGroups,
    ::testing::Values(
        Found{"group_alone", MakeGroup(kStartup, kContext), kStartup, kContext},
        Found{"after_executable", Concat({kExecutable, MakeGroup(kStartup, kContext)}), kStartup,
              kContext},
        Found{"odd_offset", Concat({Text("abc"), MakeGroup(kStartup, kContext)}), kStartup,
              kContext},
        Found{"empty_context", Concat({kExecutable, MakeGroup(kStartup, {})}), kStartup, {}},
        Found{"last_of_two_groups",
              Concat({kExecutable, MakeGroup(Text("old startup"), Text("old context")),
                      Text("x"), MakeGroup(kStartup, kContext)}),
              kStartup, kContext}));

// Changes a sound group `kExecutable + group` and expects it to read as absent.
struct Broken {
  const char* name;
  // Edits the complete file in place, and may shorten it or replace it altogether.
  std::function<void(Bytes*)> damage;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class BrokenGroups : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenGroups, ReadAsAbsent) {
  Bytes file = Concat({kExecutable, MakeGroup(kStartup, kContext)});
  GetParam().damage(&file);
  Group g;
  EXPECT_FALSE(Read(file, &g));
  // A refused group must also leave no startup buffer behind in the result, beyond returning
  // false.
  EXPECT_EQ(g.startup.data(), nullptr);
}

// Offsets from the end of the file of the pieces of the group.
const size_t kStartupLength = 4;
// Each offset builds on the one before: the image starts 4 + 19 = 23 bytes from the end, its words
// at 51, the context length at 55 and the context at 63. The sizes 19 and 8 are written out, so
// they must change together with kStartup and kContext.
const size_t kStartupBegin = kStartupLength + 19;         // kStartup.size()
const size_t kStartupWords = kStartupBegin + 28;
const size_t kContextLength = kStartupWords + 4;
const size_t kContextBegin = kContextLength + 8;           // kContext.size()

size_t FromEnd(const Bytes& f, size_t back) { return f.size() - back; }

// Each case breaks one thing and leaves the rest sound, so that a single check has to catch it.
// The file is 131 bytes long. Subtracting 4 + 27 from that gives a startup length that leaves 27
// bytes before the image, one short of the 28 its words take. Dropping the last byte makes the
// final four read as 's', 19, 0, 0, a length of 4979, far beyond the file.
INSTANTIATE_TEST_SUITE_P(
    Layout, BrokenGroups,
    ::testing::Values(
        Broken{"no_group", [](Bytes* f) { *f = kExecutable; }},
        Broken{"empty_file", [](Bytes* f) { f->clear(); }},
        Broken{"shorter_than_a_length", [](Bytes* f) { f->resize(3); }},
        Broken{"truncated_by_one", [](Bytes* f) { f->pop_back(); }},
        Broken{"only_the_startup_half",
               [](Bytes* f) { f->erase(f->begin(), f->begin() + FromEnd(*f, kStartupWords)); }},
        Broken{"startup_length_beyond_file",
               [](Bytes* f) { StoreWord(f, FromEnd(*f, kStartupLength), 0xfffffff0u); }},
        Broken{"startup_length_leaves_no_room_for_words",
               [](Bytes* f) { StoreWord(f, FromEnd(*f, kStartupLength), f->size() - 4 - 27); }},
        Broken{"context_length_beyond_file",
               [](Bytes* f) { StoreWord(f, FromEnd(*f, kContextLength), 0x7fffffffu); }},
        Broken{"context_length_off_by_one",
               [](Bytes* f) { StoreWord(f, FromEnd(*f, kContextLength), 9); }},
        Broken{"startup_crc", [](Bytes* f) { (*f)[FromEnd(*f, kStartupBegin)] ^= 1; }},
        Broken{"context_crc", [](Bytes* f) { (*f)[FromEnd(*f, kContextBegin)] ^= 0x80; }},
        Broken{"startup_magic", [](Bytes* f) { (*f)[FromEnd(*f, kStartupBegin + 4)] ^= 1; }},
        Broken{"reserved_word_set", [](Bytes* f) { (*f)[FromEnd(*f, kStartupWords)] = 1; }},
        Broken{"context_from_another_build",
               [](Bytes* f) {
                 Bytes other = MakeGroup(kStartup, kContext, kBuild + 1);
                 // Replaces the context's words, bytes and length (28 + 8 + 4) with those of a
                 // group that differs in the build number alone. The startup half stays sound, so
                 // the context's own words have to be checked too.
                 std::copy(other.begin(), other.begin() + 28 + 8 + 4, f->begin() + FromEnd(*f, other.size()));
               }},
        Broken{"group_from_another_build",
               [](Bytes* f) { *f = Concat({kExecutable, MakeGroup(kStartup, kContext, kBuild + 1)}); }},
        Broken{"sound_group_followed_by_bytes", [](Bytes* f) { f->push_back(0); }}));

// A startup image the reader already holds (the built-in one) is compared with it instead of
// copied; a damaged byte anywhere in it still makes the group absent.
TEST(Layout, KnownStartupImageIsComparedNotCopied) {
  Bytes big(200 * 1024 + 3);  // more than one piece of the comparison
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
  // 1. Blocks compared at the wrong offset would therefore differ.
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  for (const Bytes* image : std::vector<const Bytes*>{&kStartup, &big}) {
    SCOPED_TRACE(image->size());
    kesh::snapshot::KnownImage known{image->data(), image->size(),
                                     kesh::snapshot::Crc32(image->data(), image->size())};
    Bytes file = Concat({kExecutable, MakeGroup(*image, kContext)});
    Group g;
    ASSERT_TRUE(Read(file, &g, &known));
    EXPECT_TRUE(g.startup_is_known);
    // A match is reported through the flag, with no bytes handed over; the caller uses the image
    // it already holds.
    EXPECT_EQ(g.startup.size(), 0u);
    EXPECT_EQ(Of(g.context), kContext);
    // Counted from the end, past the 4 length bytes: the last, a middle and the first byte of the
    // image. The words are untouched and still describe the known image, so matching them alone
    // would miss the damage.
    for (size_t back : {size_t{5}, 4 + image->size() / 2, 4 + image->size()}) {
      Bytes damaged = file;
      damaged[damaged.size() - back] ^= 0x10;
      Group d;
      EXPECT_FALSE(Read(damaged, &d, &known)) << back;
    }
  }
  // Another image of the same size is read and checked as usual.
  Bytes other = Text("another image bytes");
  // With equal sizes, the length cannot be what tells the two images apart.
  ASSERT_EQ(other.size(), kStartup.size());
  kesh::snapshot::KnownImage known{kStartup.data(), kStartup.size(),
                                   kesh::snapshot::Crc32(kStartup.data(), kStartup.size())};
  Group g;
  ASSERT_TRUE(Read(Concat({kExecutable, MakeGroup(other, kContext)}), &g, &known));
  EXPECT_FALSE(g.startup_is_known);
  EXPECT_EQ(Of(g.startup), other);
}

// A group may name the known startup image by its words alone, carrying none of its bytes;
// the words must be those of the very image the reader holds.
TEST(Layout, KnownStartupImageMayBeLeftOut) {
  Bytes file = Concat({kExecutable, MakeGroup(kStartup, kContext)});
  // Cuts out the image bytes but keeps the words before them and the length after them, which is
  // then set to 0.
  file.erase(file.end() - 4 - kStartup.size(), file.end() - 4);
  StoreWord(&file, file.size() - 4, 0);
  // Words are stored in reverse, word 0 nearest the image, so word i starts 4 * (i + 1) bytes
  // before it. With the image gone, that point is where the length field starts.
  const size_t crc_word = file.size() - 4 - 4 * (kesh::snapshot::kWordCrc + 1);
  Bytes other = Text("another image bytes");
  auto known_of = [](const Bytes& image) {
    return kesh::snapshot::KnownImage{image.data(), image.size(),
                                      kesh::snapshot::Crc32(image.data(), image.size())};
  };
  kesh::snapshot::KnownImage known = known_of(kStartup), another = known_of(other);
  Group g;
  ASSERT_TRUE(Read(file, &g, &known));
  EXPECT_TRUE(g.startup_is_known);
  EXPECT_EQ(g.startup.size(), 0u);
  EXPECT_EQ(Of(g.context), kContext);

  Bytes damaged = file;
  damaged[crc_word] ^= 0x01;
  struct {
    const char* name;
    const Bytes* file;
    const kesh::snapshot::KnownImage* known;
  } absent[] = {{"no_known_image", &file, nullptr},
                {"another_known_image", &file, &another},
                {"damaged_crc_word", &damaged, &known}};
  for (const auto& c : absent) {
    Group d;
    EXPECT_FALSE(Read(*c.file, &d, c.known)) << c.name;
  }
}

TEST(Layout, WordsNameTheImage) {
  kesh::snapshot::Words w = kesh::snapshot::WordsFor(kStartup.data(), kStartup.size(), kBuild);
  EXPECT_EQ(w[kesh::snapshot::kWordMagic], kesh::snapshot::kMagic);
  EXPECT_EQ(w[kesh::snapshot::kWordVersion], kesh::snapshot::kFormatVersion);
  EXPECT_EQ(w[kesh::snapshot::kWordBuild], kBuild);
  // The CRC-32 of zlib and of common tools: "123456789" gives 0xcbf43926.
  Bytes check = Text("123456789");
  EXPECT_EQ(kesh::snapshot::Crc32(check.data(), check.size()), 0xcbf43926u);
  EXPECT_EQ(w[kesh::snapshot::kWordCrc], kesh::snapshot::Crc32(kStartup.data(), kStartup.size()));
  // The words after the CRC are reserved as zero; the reserved_word_set case expects a group with
  // one of them set to be refused.
  for (size_t i = kesh::snapshot::kWordCrc + 1; i < kesh::snapshot::kWordCount; i++) EXPECT_EQ(w[i], 0u);
}

TEST(Layout, GroupBytesInOrder) {
  Bytes g = MakeGroup(Text("S"), Text("CC"));
  // Context first, then startup, each as 28 bytes of words, the image and a 4-byte length: 67
  // bytes in all.
  ASSERT_EQ(g.size(), 28u + 2 + 4 + 28 + 1 + 4);
  // Word 0 (the magic) lies right before each image; the lengths follow the images.
  EXPECT_EQ(Bytes(g.begin() + 24, g.begin() + 30), Concat({Text("kshi"), Text("CC")}));
  EXPECT_EQ(Bytes(g.begin() + 30, g.begin() + 34), Bytes({2, 0, 0, 0}));
  EXPECT_EQ(Bytes(g.end() - 9, g.end()), Concat({Text("kshiS"), Bytes({1, 0, 0, 0})}));
}

// The startup image's own table of scripts.
using kesh::snapshot::StartupImage;
using kesh::snapshot::StartupImageWriter;

// Parses a copy in 8-aligned memory, as images are held.
struct Aligned {
  // Rounds up to whole 8-byte words and adds a spare one, so 11 bytes get 3 words and an empty
  // input still has storage.
  explicit Aligned(const Bytes& b) : words((b.size() + 7) / 8 + 1) {
    memcpy(words.data(), b.data(), b.size());
    // Keeps the exact byte count, not the rounded one, so that Parse sees truncated images as
    // truncated.
    size = b.size();
  }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words.data()); }
  std::vector<uint64_t> words;
  size_t size;
};

Bytes SampleImage() {
  StartupImageWriter w;
  w.AddScript("kesh", Text("bootstrap code"));
  w.AddScript("fs", Text("f"));
  w.AddScript("events", {});
  w.SetSelfHostedCache(Text("cache bytes"));
  return w.Finish();
}

std::string At(kesh::snapshot::Span s) { return std::string(reinterpret_cast<const char*>(s.data), s.size); }

TEST(StartupImage, RoundTrip) {
  Aligned bytes(SampleImage());
  StartupImage image;
  ASSERT_TRUE(image.Parse(bytes.data(), bytes.size));
  EXPECT_EQ(image.script_count(), 3u);
  EXPECT_EQ(At(image.Script("kesh")), "bootstrap code");
  EXPECT_EQ(At(image.Script("fs")), "f");
  // An empty script and an unknown name both give an empty span; the count of 3 is what shows that
  // "events" was stored.
  EXPECT_TRUE(image.Script("events").empty());
  EXPECT_TRUE(image.Script("net").empty());
  // A prefix of the stored name "fs" must not match it.
  EXPECT_TRUE(image.Script("f").empty());
  EXPECT_EQ(At(image.self_hosted_cache()), "cache bytes");
  for (const char* name : {"kesh", "fs"})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.Script(name).data) % 8, 0u) << name;
}

TEST(StartupImage, RefusesDamagedTables) {
  const Bytes good = SampleImage();
  // The header is 12 bytes: the script count, then the offset and size of the cache. The first
  // script's entry follows at 12. The wrapping case uses 0xfffffff8, a multiple of 8, so alignment
  // cannot reject it; adding the 11 cache bytes in 32 bits would give 3, which looks like a place
  // inside the image.
  std::vector<std::pair<const char*, std::function<void(Bytes*)>>> damages = {
      {"truncated_header", [](Bytes* b) { b->resize(11); }},
      {"count_beyond_image", [](Bytes* b) { StoreWord(b, 0, 0x10000000); }},
      {"cache_beyond_image", [](Bytes* b) { StoreWord(b, 8, static_cast<uint32_t>(b->size())); }},
      {"cache_offset_wraps", [](Bytes* b) { StoreWord(b, 4, 0xfffffff8u); }},
      {"name_beyond_image", [](Bytes* b) { StoreWord(b, 12 + 4, 0x7fffffff); }},
      {"data_beyond_image", [](Bytes* b) { StoreWord(b, 12 + 12, static_cast<uint32_t>(b->size())); }},
      {"data_misaligned", [](Bytes* b) { StoreWord(b, 12 + 8, 13); }},
      {"cut_through_the_cache", [](Bytes* b) { b->pop_back(); }},
  };
  for (auto& d : damages) {
    Bytes b = good;
    d.second(&b);
    Aligned bytes(b);
    StartupImage image;
    EXPECT_FALSE(image.Parse(bytes.data(), bytes.size)) << d.first;
    // A refused image must not serve scripts, even where the damage lies elsewhere in the table.
    EXPECT_TRUE(image.Script("kesh").empty()) << d.first;
  }
  Aligned bytes(good);
  StartupImage image;
  EXPECT_FALSE(image.Parse(bytes.data() + 4, bytes.size - 4)) << "misaligned buffer";
}

}  // namespace

namespace {

// Images are only used by the build that made them, and that build includes the engine
// library: its GNU build id is part of the identity.
TEST(BuildIdentity, NamesTheEngineLibrary) {
  const std::string& id = kesh::EngineBuildId();
  // The id has to end in the engine's build id, at least 16 lowercase hex digits.
  EXPECT_TRUE(std::regex_search(id, std::regex("-mozjs-[0-9a-f]{16,}$"))) << id;
  EXPECT_EQ(kesh::EngineBuildHash(),
            kesh::snapshot::Crc32(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
}

}  // namespace
