#include "platform/dbi/media/mpeg2_bit_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/library_loader.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "platform/dbi/media/forward_dct.h"
#include "platform/dbi/media/mpeg2_tables.h"

using namespace plxdbi::mpeg2;

namespace {

constexpr int kBlockSize = 64;
constexpr int kBlocksPerMacroblock = 6;
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kUserDataStartCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kGroupStartCode = 0xB8;
constexpr int kIntraPicture = 1;
constexpr int kPredictedPicture = 2;
constexpr int kBidirectionalPicture = 3;

// The largest scale each quantiser_scale_code stands for when it is chosen.
constexpr uint8_t kScaleCodeLimit[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  11, 13,  15,  17,  19,  21,  23,
                                         26, 29, 33, 37, 41, 45, 49, 53, 60, 67, 75, 83, 90, 100, 107, 112};

int GopLimit(bool is60Hz) { return is60Hz ? 18 : 15; }

[[noreturn]] void RaiseCoderError(const char* format, int first, int second = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, first, second);
  Zantor::OutputDebugText(text);
  throw Zantor::ZantorException(text, 0, 0);
}

}  // namespace

CMpeg2BitStream::CMpeg2BitStream() {
  library_ = compat::LoadLibrary("libPlxMediaProcessor.so");
  if (library_ != nullptr && !compat::BindSymbol(library_, "fdct_mm32", outside_dct_)) {
    compat::UnloadLibrary(library_);
    library_ = nullptr;
  }
  ReadSignatureSettings();
}

CMpeg2BitStream::~CMpeg2BitStream() {
  outside_dct_ = nullptr;
  compat::UnloadLibrary(library_);
}

int CMpeg2BitStream::QuantiserScaleCode(int scale) {
  scale = std::clamp(scale, 1, 112);
  int code = 1;
  while (kScaleCodeLimit[code] < scale) ++code;
  return code;
}

void CMpeg2BitStream::WriteFrame(const TMpegFrameDesc& frame) {
  if (frame.kind == 4) {
    WritePackedRecords(frame);
    return;
  }
  if (frame.pictureCount <= 0) return;
  if (frame.kind == 2 || frame.kind == 3) {
    WritePassThrough(frame);
    return;
  }
  if (frame.kind != 0 || pass_through_active_ || packed_records_active_) return;
  EncodeRawPicture(frame);
}

void CMpeg2BitStream::EncodeRawPicture(const TMpegFrameDesc& frame) {
  if (!chain_initialised_) {
    std::memcpy(chain_, initial_chain_.data(), kHashChars);
    chain_initialised_ = true;
  }
  const bool one_field = frame.oneField != 0;
  const bool is60Hz = frame.is60Hz != 0;
  const bool sign = frame.sign != 0;
  next_field_top_ = true;
  horizontal_size_ = 704;
  macroblocks_per_row_ = 44;
  luma_line_ = 704;
  chroma_line_ = 352;
  vertical_size_ = is60Hz ? 480 : 576;
  macroblock_rows_ = (vertical_size_ + 31) / 32 * (one_field ? 1 : 2);
  luma_rows_ = 16 * macroblock_rows_;
  chroma_rows_ = luma_rows_ / 2;
  plane_y_ = frame.y;
  plane_cb_ = frame.cb;
  plane_cr_ = frame.cr;
  TransformPicture();

  WriteSequenceHeader(is60Hz, frame.streamText);
  WriteGopHeader(true);
  Align();
  Flush();
  WritePictureHeader(kIntraPicture, one_field, 0, frame.pictureText, sign);
  const int limit = GopLimit(is60Hz);
  const int count = frame.pictureCount;
  const bool capture = count > limit;
  if (capture) StartCapture();
  WriteIntraSlices(frame.quantiserScale);
  if (capture) {
    Align();
    StopCapture();
  }
  if (sign) SignPicture(false);
  if (one_field) WriteCopyField(frame.quantiserScale, sign);
  WriteSkippedPictures(frame, std::min(count - 1, limit - 1));

  // Further GOPs repeat the captured intra picture.
  int rest = count > limit ? count - limit : 0;
  while (rest > 0) {
    next_field_top_ = true;
    WriteSequenceHeader(is60Hz, frame.streamText);
    Align();
    WriteGopHeader(true);
    Align();
    Flush();
    WritePictureHeader(kIntraPicture, one_field, 0, frame.pictureText, sign);
    Align();
    if (sign) SignPicture(true);
    Flush();
    Write(CaptureData(), CaptureSize());
    if (one_field) WriteCopyField(frame.quantiserScale, sign);
    const int skipped = std::min(rest - 1, limit - 1);
    rest = rest - 1 > limit - 1 ? rest - limit : 0;
    WriteSkippedPictures(frame, skipped);
  }
  Flush();
}

void CMpeg2BitStream::TransformPicture() {
  // Made at the first raw picture: pass-through and packed streams need none.
  if (!coefficients_) coefficients_.reset(new int16_t[size_t{kMaxMacroblocks} * kBlocksPerMacroblock * kBlockSize]());
  int16_t* block = coefficients_.get();
  for (int row = 0; row < macroblock_rows_; ++row) {
    for (int column = 0; column < macroblocks_per_row_; ++column) {
      const int x = 16 * column;
      const int y = 16 * row;
      for (int b = 0; b < kBlocksPerMacroblock; ++b, block += kBlockSize) {
        const uint8_t* source;
        int line;
        if (b < 4) {
          source = plane_y_ + static_cast<size_t>(y + (b / 2) * 8) * luma_line_ + x + (b % 2) * 8;
          line = luma_line_;
        } else {
          source = (b == 4 ? plane_cb_ : plane_cr_) + static_cast<size_t>(y / 2) * chroma_line_ + x / 2;
          line = chroma_line_;
        }
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) block[8 * i + j] = static_cast<int16_t>(source[i * line + j] - 128);
        if (outside_dct_ != nullptr)
          outside_dct_(block);
        else
          ForwardDct(block);
      }
    }
  }
}

void CMpeg2BitStream::WriteSequenceHeader(bool is60Hz, const char* streamText) {
  PutStartCode(kSequenceHeaderCode);
  PutBits(horizontal_size_ & 0xFFF, 12);
  PutBits(vertical_size_ & 0xFFF, 12);
  PutBits(2, 4);  // 4:3
  PutBits(is60Hz ? 5 : 3, 4);
  PutBits(2500, 18);
  PutBits(1, 1);
  PutBits(112, 10);
  PutBits(0, 3);  // constrained parameters, no matrices

  PutStartCode(kExtensionStartCode);
  PutBits(1, 4);
  PutBits(0x48, 8);  // Main Profile at Main Level
  PutBits(0, 1);     // interlaced
  PutBits(1, 2);     // 4:2:0
  PutBits((horizontal_size_ >> 12) & 3, 2);
  PutBits((vertical_size_ >> 12) & 3, 2);
  PutBits(0, 12);
  PutBits(1, 1);
  PutBits(0, 8);
  PutBits(0, 1);
  PutBits(0, 2);
  PutBits(0, 5);

  PutStartCode(kExtensionStartCode);
  PutBits(2, 4);
  PutBits(is60Hz ? 2 : 1, 3);  // NTSC or PAL
  PutBits(1, 1);
  PutBits(5, 8);
  PutBits(5, 8);
  PutBits(5, 8);
  PutBits(horizontal_size_ & 0x3FFF, 14);
  PutBits(1, 1);
  PutBits(vertical_size_ & 0x3FFF, 14);

  if (maker_data_written_) return;
  maker_data_written_ = true;
  PutStartCode(kUserDataStartCode);
  PutText("QUANDREL");
  PutStartCode(kUserDataStartCode);
  PutBits(0x80, 8);
  for (int i = 0; i < 256; ++i) PutBits('0', 8);
  if (streamText != nullptr) {
    PutStartCode(kUserDataStartCode);
    PutText(streamText);
  }
}

void CMpeg2BitStream::WriteGopHeader(bool closedGop) {
  PutStartCode(kGroupStartCode);
  PutBits(0x1000, 25);  // time code 0, marker bit
  PutBits(closedGop ? 1 : 0, 1);
  PutBits(0, 1);
}

void CMpeg2BitStream::WritePictureHeader(int type, bool isField, int temporalReference, const char* pictureText,
                                         bool sign) {
  PutStartCode(kPictureStartCode);
  PutBits(static_cast<uint32_t>(temporalReference) & 0x3FF, 10);
  PutBits(type, 3);
  PutBits(0xFFFF, 16);
  if (type == kPredictedPicture || type == kBidirectionalPicture) PutBits(7, 4);
  if (type == kBidirectionalPicture) PutBits(7, 4);
  PutBits(0, 1);

  PutStartCode(kExtensionStartCode);
  PutBits(8, 4);
  const int forward = type == kIntraPicture ? 15 : 2;
  PutBits(forward, 4);
  PutBits(forward, 4);
  PutBits(15, 4);
  PutBits(15, 4);
  PutBits(0, 2);  // intra_dc_precision 8 bits
  int structure = 3;
  if (isField) {
    structure = next_field_top_ ? 1 : 2;
    next_field_top_ = !next_field_top_;
  }
  PutBits(structure, 2);
  PutBits(isField ? 0 : 1, 1);  // top_field_first
  PutBits(isField ? 0 : 1, 1);  // frame_pred_frame_dct
  PutBits(0, 1);
  PutBits(1, 1);  // q_scale_type
  PutBits(type == kIntraPicture ? 1 : 0, 1);
  PutBits(0, 1);
  PutBits(0, 1);
  PutBits(1, 1);  // chroma_420_type
  PutBits(0, 1);
  PutBits(0, 1);

  PutStartCode(kUserDataStartCode);
  if (sign) {
    HoldOutput(true);
    placeholder_position_ = OutputSize();
    placeholder_pending_ = true;
    for (size_t i = 0; i < kHashChars; ++i) PutBits(0xFF, 8);
  }
  PutStartCode(kUserDataStartCode);
  PutText(pictureText);
}

void CMpeg2BitStream::PutAddressIncrement(int increment) {
  while (increment > 33) {
    const VlcCode& escape = kMacroblockAddressIncrement[kMacroblockEscape];
    PutBits(escape.bits, escape.length);
    increment -= 33;
  }
  const VlcCode& code = kMacroblockAddressIncrement[increment - 1];
  PutBits(code.bits, code.length);
}

void CMpeg2BitStream::WriteIntraSlices(int quantiserScale) {
  const int code = QuantiserScaleCode(quantiserScale);
  // The scale the code stands for is the one a decoder multiplies by.
  const int q = kNonLinearScale[code];
  int16_t* macroblock = coefficients_.get();
  for (int row = 0; row < macroblock_rows_; ++row) {
    PutStartCode(static_cast<uint8_t>(1 + row));
    PutBits(code, 5);
    PutBits(0, 1);
    dc_predictor_[0] = dc_predictor_[1] = dc_predictor_[2] = 0;
    for (int column = 0; column < macroblocks_per_row_; ++column) {
      for (int b = 0; b < kBlocksPerMacroblock; ++b) QuantiseIntraBlock(macroblock + b * kBlockSize, q);
      PutAddressIncrement(1);
      PutBits(1, 1);  // intra
      for (int b = 0; b < kBlocksPerMacroblock; ++b, macroblock += kBlockSize)
        CodeIntraBlock(macroblock, b < 4 ? 0 : b - 3);
    }
  }
}

void CMpeg2BitStream::QuantiseIntraBlock(int16_t* block, int q) {
  const int dc = block[0];
  block[0] = static_cast<int16_t>(dc >= 0 ? (dc + 4) / 8 : -((-dc + 4) / 8));
  const int rounding = (3 * q + 2) / 4;
  for (int k = 1; k < kBlockSize; ++k) {
    const int f = block[k];
    const int w = kDefaultIntraMatrix[k];
    const int level = std::min(((32 * std::abs(f) + w / 2) / w + rounding) / (2 * q), 2047);
    block[k] = static_cast<int16_t>(f < 0 ? -level : level);
  }
}

void CMpeg2BitStream::CodeIntraBlock(const int16_t* block, int component) {
  const int difference = block[0] - dc_predictor_[component];
  dc_predictor_[component] = block[0];
  if (std::abs(difference) >= 2048) RaiseCoderError("DC value out of range (%d)\n", difference);
  int size = 0;
  for (int magnitude = std::abs(difference); magnitude != 0; magnitude >>= 1) ++size;
  const VlcCode& dc_size = component == 0 ? kDctDcSizeLuminance[size] : kDctDcSizeChrominance[size];
  PutBits(dc_size.bits, dc_size.length);
  if (size > 0) PutBits(difference >= 0 ? difference : difference + (1 << size) - 1, size);

  int run = 0;
  for (int i = 1; i < kBlockSize; ++i) {
    const int level = block[kZigzag[i]];
    if (level == 0) {
      ++run;
      continue;
    }
    const int magnitude = std::abs(level);
    if (magnitude > 2047) RaiseCoderError("AC value out of range (run=%d, signed_level=%d)\n", run, level);
    const VlcCode* code = run < 32 && magnitude <= 40 ? &kDctCoefficients[run][magnitude] : nullptr;
    if (code != nullptr && code->length != 0) {
      PutBits(code->bits, code->length);
      PutBits(level < 0 ? 1 : 0, 1);
    } else {
      PutBits(kDctEscape.bits, kDctEscape.length);
      PutBits(run, 6);
      PutBits(static_cast<uint32_t>(level) & 0xFFF, 12);
    }
    run = 0;
  }
  PutBits(kDctEndOfBlock.bits, kDctEndOfBlock.length);
}

void CMpeg2BitStream::WriteCopyField(int quantiserScale, bool sign) {
  WritePictureHeader(kPredictedPicture, true, 0, nullptr, sign);
  const int code = QuantiserScaleCode(quantiserScale);
  for (int row = 0; row < macroblock_rows_; ++row) {
    PutStartCode(static_cast<uint8_t>(1 + row));
    PutBits(code, 5);
    PutBits(0, 1);
    for (int column = 0; column < macroblocks_per_row_; ++column) {
      PutAddressIncrement(1);
      PutBits(0b001, 3);  // motion compensated, not coded
      PutBits(0b01, 2);   // field prediction
      PutBits(0, 1);      // from the top field
      PutBits(0b11, 2);   // zero vector
    }
  }
  Align();
  if (sign) SignPicture(false);
}

void CMpeg2BitStream::WriteSkippedPicture(const TMpegFrameDesc& frame, bool isPredicted, int temporalReference) {
  const bool sign = frame.sign != 0;
  WritePictureHeader(isPredicted ? kPredictedPicture : kBidirectionalPicture, false, temporalReference,
                     frame.pictureText, sign);
  const int code = QuantiserScaleCode(frame.quantiserScale);
  const int rows = frame.oneField != 0 ? 2 * macroblock_rows_ : macroblock_rows_;
  for (int row = 0; row < rows; ++row) {
    PutStartCode(static_cast<uint8_t>(1 + row));
    PutBits(code, 5);
    PutBits(0, 1);
    for (int increment : {1, 43}) {
      PutAddressIncrement(increment);
      if (isPredicted)
        PutBits(0b001, 3);  // forward, not coded
      else
        PutBits(0b0010, 4);
      PutBits(0b11, 2);  // zero vector
    }
  }
  Align();
  if (sign) SignPicture(false);
}

void CMpeg2BitStream::WriteSkippedPictures(const TMpegFrameDesc& frame, int count) {
  if (count <= 0) return;
  WriteSkippedPicture(frame, true, count);
  for (int reference = 1; reference < count; ++reference) WriteSkippedPicture(frame, false, reference);
}
