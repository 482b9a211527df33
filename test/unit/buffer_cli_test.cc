// Buffer behaviour that depends on the process environment and prints on stderr.
#include <gtest/gtest.h>

#include "run_process.h"

namespace {

// The JavaScript escapes keep the command line plain ASCII and let the engine build the lone
// surrogates. The script prints three results: the hex of a string holding a lone D800 and a
// proper pair, the byte length of a string with a lone D800, and the bytes written when a lone
// DC00 and 'z' go into a three-byte buffer.
const char kLoneSurrogate[] =
    "console.log(new Buffer('a\\ud800b\\ud83d\\ude00').toString('hex'),"
    "            Buffer.byteLength('a\\ud800b'), new Buffer(3).write('\\udc00z'))";

TEST(BufferUtf8, LoneSurrogatesAreReplacedByDefault) {
  ProcessResult r = RunKesh({"-e", kLoneSurrogate});
  EXPECT_EQ(r.status, 0) << r.err;
  // D800 turns into U+FFFD, ef bf bd, while the pair becomes the four bytes f0 9f 98 80. The
  // length is 1 + 3 + 1 = 5, and the write stops at 3 because the replacement fills the buffer and
  // leaves no room for 'z'.
  EXPECT_EQ(r.out, "61efbfbd62f09f9880 5 3\n");
}

TEST(BufferUtf8, InvalidUtf8VariableKeepsThem) {
  ProcessResult r = RunKesh({"-e", kLoneSurrogate}, {"KESH_INVALID_UTF8="});
  EXPECT_EQ(r.status, 0) << r.err;
  // Here D800 is encoded as it stands, ed a0 80. That is also three bytes, so both counts stay the
  // same.
  EXPECT_EQ(r.out, "61eda08062f09f9880 5 3\n");
}

const char kOldNames[] =
    "console.log(Buffer.byteLength('ab', 'raws'), Buffer.byteLength('ab', 'RAW'))";

TEST(BufferEncodings, OldNamesWarn) {
  ProcessResult r = RunKesh({"-e", kOldNames});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2 2\n");
  EXPECT_EQ(r.err,
            "'raws' encoding has been renamed to 'binary'. Please update your code.\n"
            "'raw' (array of integers) has been removed. Use 'binary'.\n");
}

TEST(BufferEncodings, NoDeprecationSilencesOldNames) {
  ProcessResult r = RunKesh({"--no-deprecation", "-e", kOldNames});
  EXPECT_EQ(r.out, "2 2\n");
  EXPECT_EQ(r.err, "");
}

// The first write puts 61 62 at offset 1, giving 00 61 62 00. The second has length 1, so just 'c'
// lands at offset 0 and the result is 63 61 62 00.
const char kOldWriteOrder[] =
    "var b = new Buffer(4); b.fill(0); b.write('ab', 'ascii', 1, 2);"
    "b.write('cd', 'ascii', 0, 1); console.log(b.toString('hex'))";

TEST(BufferWrite, OldArgumentOrderWarnsOnce) {
  ProcessResult r = RunKesh({"-e", kOldWriteOrder});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "63616200\n");
  // Two calls use the old order, but the text is expected once.
  EXPECT_EQ(r.err,
            ".write(string, encoding, offset, length) is deprecated. "
            "Use write(string[, offset[, length]][, encoding]) instead.\n");
}

TEST(BufferWrite, NoDeprecationSilencesTheOldArgumentOrder) {
  ProcessResult r = RunKesh({"--no-deprecation", "-e", kOldWriteOrder});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "63616200\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
