// The allocation-failure run: every operation below runs once with nothing failing, to count
// the allocations the runtime's own code makes in it, then once for every N with the Nth of
// them failing. Each run must end in an error (false, a null result, a pending exception) or
// in the result it has without failures, never in a crash, and must leave none of its blocks
// allocated.
#include <gtest/gtest.h>
#include <js/GCAPI.h>
#include <sys/mman.h>
#include <unistd.h>
#include <uv.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/string_bytes.h"
#include "engine_fixture.h"
#include "failing_alloc.h"
#include "image/snapshot_image.h"
#include "image/snapshot_layout.h"

namespace kesh {
namespace {

// Runs `op` with no failure, then failing each of its allocations in turn, after a first run
// that is not counted. `op` returns whether it succeeded and describes what it made in its
// argument; a run whose failed allocation was survived must make the same. `settle` runs
// after each, outside the count (a collection, for blocks that objects own). Returns the
// number of allocations seen.
// The blocks left allocated after `settle`, which may free on another thread (the engine
// sweeps in the background): it is repeated for a while until none are left.
size_t LeftAfter(const std::function<void()>& settle) {
  for (int i = 0; i < 100; i++) {
    settle();
    if (failing_alloc::Live() == 0) return 0;
    usleep(2000);
  }
  return failing_alloc::Live();
}

long FailEachAllocation(const std::function<bool(std::string*)>& op,
                        const std::function<void()>& settle = [] {}) {
  // State made once, on first use, is not the operation's to free.
  std::string made;
  op(&made);
  settle();
  std::string expected;
  failing_alloc::Start(0);
  bool ok = op(&expected);
  long total = failing_alloc::Stop();
  EXPECT_TRUE(ok) << "without failures";
  EXPECT_EQ(LeftAfter(settle), 0u) << "without failures";
  for (long n = 1; n <= total; n++) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
    made.clear();
    failing_alloc::Start(n);
    bool result = op(&made);
    failing_alloc::Stop();
    if (result) {
      EXPECT_EQ(made, expected) << "a failed allocation changed the result";
    }
    EXPECT_EQ(LeftAfter(settle), 0u) << "blocks left behind";
  }
  return total;
}

std::vector<uint8_t> StartupImageBytes() {
  snapshot::StartupImageWriter writer;
  writer.AddScript("kesh", std::vector<uint8_t>(100, 1));
  writer.AddScript("util", std::vector<uint8_t>(30, 2));
  writer.SetSelfHostedCache(std::vector<uint8_t>(50, 3));
  return writer.Finish();
}

TEST(AllocationFailure, StartupImageLayout) {
  const std::vector<uint8_t> image = StartupImageBytes();
  const uint32_t hash = 0x12345678;
  std::vector<uint8_t> file(64, 0x7f);
  snapshot::AppendGroup(&file, image, std::vector<uint8_t>(40, 4), hash);
  int fd = memfd_create("image", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));

  EXPECT_GT(FailEachAllocation([&](std::string* made) {
              snapshot::Group group;
              if (!snapshot::ReadGroup(fd, file.size(), hash, &group)) return false;
              made->assign(reinterpret_cast<char*>(group.startup.data()), group.startup.size());
              made->append(reinterpret_cast<char*>(group.context.data()), group.context.size());
              return true;
            }),
            0);
  std::vector<uint64_t> aligned(image.size() / 8 + 1);
  memcpy(aligned.data(), image.data(), image.size());
  EXPECT_GT(FailEachAllocation([&](std::string* made) {
              snapshot::StartupImage parsed;
              if (!parsed.Parse(reinterpret_cast<const uint8_t*>(aligned.data()), image.size()))
                return false;
              *made = std::to_string(parsed.script_count()) + " " +
                      std::to_string(parsed.Script("util").size);
              return true;
            }),
            0);
  close(fd);
}

class AllocationFailureInEngine : public EngineFixture {
 protected:
  // An operation of the engine's: a failure leaves an exception, which is taken.
  bool Failed(bool ok) {
    if (ok) return false;
    EXPECT_TRUE(JS_IsExceptionPending(cx())) << "failed without an exception";
    JS_ClearPendingException(cx());
    return true;
  }

  // Blocks that objects own are released by a collection (and the loop, for some).
  void Collect() {
    JS::PrepareForFullGC(cx());
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
    uv_run(uv_default_loop(), UV_RUN_NOWAIT);
  }
};

TEST_F(AllocationFailureInEngine, Buffers) {
  auto collect = [this] { Collect(); };
  EXPECT_GT(FailEachAllocation([&](std::string* made) {
              JS::RootedObject b(cx(), Buffer::New(env_.get(), 1000));
              if (Failed(b != nullptr)) return false;
              *made = std::to_string(Buffer::Length(b));
              return true;
            }, collect), 0);
  EXPECT_GT(FailEachAllocation([&](std::string* made) {
              JS::RootedObject b(cx(), Buffer::Copy(env_.get(), "some bytes", 10));
              if (Failed(b != nullptr)) return false;
              made->assign(Buffer::Data(b), Buffer::Length(b));
              return true;
            }, collect), 0);
}

TEST_F(AllocationFailureInEngine, StringEncoders) {
  auto collect = [this] { Collect(); };
  const std::string bytes = "h\xc3\xa9llo \xe2\x82\xac w\xf0\x9f\x98\x80rld \xff\xfe";
  for (encoding enc : {UTF8, UCS2, BASE64, HEX, BINARY, ASCII, BUFFER}) {
    SCOPED_TRACE("encoding " + std::to_string(enc));
    FailEachAllocation([&](std::string* made) {
      JS::RootedValue text(cx());
      if (Failed(StringBytes::Encode(cx(), bytes.data(), bytes.size(), enc, &text))) return false;
      // And back into bytes.
      char out[256];
      size_t size = StringBytes::StorageSize(cx(), text, enc);
      EXPECT_LE(size, sizeof out);
      made->assign(out, StringBytes::Write(cx(), out, sizeof out, text, enc));
      return true;
    }, collect);
  }
}

}  // namespace
}  // namespace kesh
