// Export files written from a script of sequences and pictures, as a caller
// hands them in: the export raises framework errors only, and a sequence's
// counter never goes back.
//
// Script: one operation byte after another, its arguments following.
//   0 start   type (byte), height (byte: 576, 480, 288, 240 or 16 x (1 + value % 4)), quality (int8),
//             width (byte: 16 x (1 + value % 4))
//   1 picture image kind (byte), time step, next time step (int8 each), data length (uint16), data
//   2 stop
//   3 raw     a raw picture of the fixed planes, time step, next time step (int8 each); once per input
// Encoder types run against the media processor stand-in of the main build.
// An input makes at most two sequences and three pictures, of narrow frames:
// each sequence sets up a whole encoder and each picture codes every
// macroblock of its frame (a full frame takes about 80 ms here), so longer
// scripts and wider frames only repeat the same paths slowly.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/media/mpeg_export_stream.h"

namespace {

class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int16_t Int16() {
    const uint8_t low = Byte();
    return static_cast<int16_t>(low | Byte() << 8);
  }
  int8_t Int8() { return static_cast<int8_t>(Byte()); }
  // Up to `length` bytes from the script, copied so the writer reads only them.
  std::vector<uint8_t> Bytes(size_t length) {
    length = std::min(length, size_ - at_);
    std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + length);
    at_ += length;
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Large enough for any sequence's I420 planes (704 x 576 at most).
std::vector<uint8_t>& Plane(int index) {
  static std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(704 * 576, 0x40), std::vector<uint8_t>(704 * 576, 0x80),
                                           std::vector<uint8_t>(704 * 576, 0xC0)};
  return planes[index];
}

int Prepare() {
  setenv("HALCYRA_LIB_DIR", PLXMEDIA_STANDIN_DIR, 1);
  // Held for the process, so that each sequence's load and unload of the
  // stand-in only counts references instead of mapping it anew.
  dlopen(PLXMEDIA_STANDIN_DIR "/libPlxMediaProcessor.so", RTLD_NOW);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int prepared = Prepare();
  (void)prepared;
  const int fd = memfd_create("mpeg-export", MFD_CLOEXEC);
  if (fd < 0) abort();
  CMpegExportStream stream(fd);
  Script script(data, size);
  int64_t time = 0;
  int64_t counter = 0;
  bool encoder = false;  // the running sequence feeds the encoder, which reads whole planes
  bool raw_done = false;
  int sequences = 0;
  int pictures = 0;
  constexpr int kMostSequences = 2;
  constexpr int kMostPictures = 3;
  while (script.More()) {
    const uint8_t operation = script.Byte() % 4;
    if (operation == 0 && ++sequences > kMostSequences) break;
    if ((operation == 1 || operation == 3) && ++pictures > kMostPictures) break;
    try {
      if (operation == 0) {
        TMpegExportSequenceParams params{};
        params.Size = sizeof params;
        params.ExportType = script.Byte() % 8;
        const uint8_t height = script.Byte();
        static const uint32_t kHeights[] = {576, 480, 288, 240};
        // Small pictures mostly: each line of macroblocks costs every picture.
        params.Height = height < 4 ? kHeights[height] : 16u * (1 + height % 4);
        params.Quality = static_cast<int8_t>(script.Byte());
        params.Width = 16u * (1 + script.Byte() % 4);
        params.FrameRate = 25.0;
        params.UserText = "fuzz";
        counter = 0;
        encoder = false;
        stream.StartSequence(params);
        encoder = params.ExportType != kExportTypeMpeg2 && params.ExportType != kExportTypeSigned;
      } else if (operation == 2) {
        stream.StopSequence();
      } else {
        const bool raw = operation == 3 && !raw_done;
        TMpegExportImageParams image{};
        image.Size = sizeof image;
        std::vector<uint8_t> bytes;
        if (!raw) {
          image.ImageKind = 1 + script.Byte() % 3;  // the kinds whose data the writer reads by length
        } else {
          raw_done = true;
        }
        // Steps of a few pictures at most: a gap is filled with skipped pictures.
        time += script.Int8();
        image.Time = time;
        image.NextTime = time + script.Int8();
        image.Plane0 = Plane(0).data();
        image.Plane1 = Plane(1).data();
        image.Plane2 = Plane(2).data();
        if (!raw) {
          bytes = script.Bytes(static_cast<uint16_t>(script.Int16()));
          image.DataSize = static_cast<uint32_t>(bytes.size());
          if (!encoder) image.Plane0 = bytes.data();
        }
        if (stream.SequenceRunning()) {
          const CMpegExportStream::PictureResult result = stream.PutImage(image);
          if (result.counter < counter) abort();
          counter = result.counter;
        }
      }
    } catch (const Zantor::ZantorException&) {
      // A refused record or type; the stream goes on.
    }
  }
  // The process's list of the latest exceptions frees what its oldest held for
  // each refusal it takes: emptied, an input frees what it allocated.
  Zantor::ClearGlobalExceptionList();
  return 0;
}
