// One zlib stream in one of the seven formats, stepped over caller-supplied windows. Knows
// nothing of the engine, so that a step can run on a worker thread.
#ifndef KESH_ZLIB_ZLIB_STREAM_H_
#define KESH_ZLIB_ZLIB_STREAM_H_

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kesh {
namespace zlib {

enum Mode { NONE, DEFLATE, INFLATE, GZIP, GUNZIP, DEFLATERAW, INFLATERAW, UNZIP };

class ZStream {
 public:
  // What went wrong: zlib's code, and zlib's message for the stream or else our own text.
  struct Failure {
    int code = Z_OK;
    const char* message = nullptr;
  };

  explicit ZStream(Mode mode) : mode_(mode) {}
  ~ZStream() { Close(); }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  Mode mode() const { return mode_; }
  bool compressing() const { return mode_ == DEFLATE || mode_ == GZIP || mode_ == DEFLATERAW; }
  bool initialized() const { return initialized_; }
  bool closed() const { return mode_ == NONE; }

  // The ranges were checked by the caller. False with failure() set; the stream is then
  // still usable to report the failure and to close.
  bool Init(int window_bits, int level, int mem_level, int strategy,
            std::vector<uint8_t> dictionary);
  bool Params(int level, int strategy);
  bool Reset();
  // Ends the zlib stream and releases the dictionary; the mode becomes NONE.
  void Close();

  // The windows and flush value of the next Step.
  void SetWindows(int flush, const uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_len);
  // One deflate or inflate call (with the dictionary and the next gzip member where the data
  // asks for them). Touches only the stream and the windows: any thread.
  void Step();
  // After Step: false with failure() set when its result is an error.
  bool StepSucceeded();

  uint32_t avail_in() const { return strm_.avail_in; }
  uint32_t avail_out() const { return strm_.avail_out; }
  const Failure& failure() const { return failure_; }

 private:
  bool Fail(int code, const char* text);
  bool ApplyDictionary();
  void InflateWithDictionary();

  Mode mode_;
  bool initialized_ = false;
  bool trailing_ = false;  // the last gzip member has ended; the rest is not data
  int flush_ = Z_NO_FLUSH;
  int result_ = Z_OK;
  std::vector<uint8_t> dictionary_;
  Failure failure_;
  z_stream strm_ = {};
};

}  // namespace zlib
}  // namespace kesh

#endif  // KESH_ZLIB_ZLIB_STREAM_H_
