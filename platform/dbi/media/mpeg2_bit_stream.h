#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbi/media/bit_stream.h"

// One frame as the caller describes it; the writer keeps no reference.
struct TMpegFrameDesc {
  const uint8_t* y = nullptr;  // Y plane, or the data of kinds 2, 3 and 4
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  size_t dataLength = 0;  // kinds 2, 3 and 4
  uint8_t oneField = 0;   // a single field of 288 or 240 lines
  uint8_t is60Hz = 0;     // 480 or 240 lines (else 576 or 288)
  uint8_t noGapFill = 0;  // pass-through without gap filling or saved copy
  int32_t kind = 0;       // 0 raw picture, 2 intra, 3 predicted, 4 packed records
  int32_t width = 0;
  int32_t height = 0;
  int32_t quantiserScale = 1;  // 1 to 112
  int32_t pictureCount = 0;
  uint8_t sign = 0;
  int64_t time = 0;  // milliseconds
  const char* pictureText = nullptr;
  const char* streamText = nullptr;
  // Carried with the frame for its owner; the writer does not read them.
  uint8_t encoderFlag = 0;
  int32_t pictureValue = 0;
};

// Writes the frames of one video channel as one MPEG-2 video elementary
// stream (Main Profile at Main Level, 4:2:0): raw pictures as intra pictures
// stretched with skipped pictures, recorder MPEG-2 frames passed through with
// gap filling, packed media records concatenated.
class CMpeg2BitStream : public CBitStream {
 public:
  static constexpr int kMaxMacroblocks = 1584;
  static constexpr size_t kHashChars = 64;

  CMpeg2BitStream();
  ~CMpeg2BitStream() override;

  void WriteFrame(const TMpegFrameDesc& frame);
  void Finish();

  // In place on one block in natural order, q the quantiser scale.
  static void QuantiseIntraBlock(int16_t* block, int q);
  // Codes one quantised block; component 0 luminance, 1 Cb, 2 Cr.
  void CodeIntraBlock(const int16_t* block, int component);

  // True while the outside forward DCT is bound.
  bool HasOutsideDct() const { return outside_dct_ != nullptr; }
  // The values in use ("PictureKey" and "InitialChainValue" or the built-ins).
  const std::string& PictureKey() const { return picture_key_; }
  const std::string& InitialChainValue() const { return initial_chain_; }

  // quantiser_scale_code for a scale (taken into 1 to 112).
  static int QuantiserScaleCode(int scale);

 private:
  void EncodeRawPicture(const TMpegFrameDesc& frame);
  void TransformPicture();
  void WriteSequenceHeader(bool is60Hz, const char* streamText);
  void WriteGopHeader(bool closedGop);
  void WritePictureHeader(int type, bool isField, int temporalReference, const char* pictureText, bool sign);
  void WriteIntraSlices(int quantiserScale);
  void WriteCopyField(int quantiserScale, bool sign);
  void WriteSkippedPicture(const TMpegFrameDesc& frame, bool isPredicted, int temporalReference);
  void WriteSkippedPictures(const TMpegFrameDesc& frame, int count);
  void PutAddressIncrement(int increment);
  void SignPicture(bool withCapture);
  void WritePassThrough(const TMpegFrameDesc& frame);
  void FillGap(int64_t laterTime, int64_t earlierTime, const TMpegFrameDesc& frame);
  void WritePackedRecords(const TMpegFrameDesc& frame);
  void ReadSignatureSettings();

  void* library_ = nullptr;
  void (*outside_dct_)(int16_t*) = nullptr;
  std::unique_ptr<int16_t[]> coefficients_;  // macroblocks x 6 blocks x 64, made by the first raw picture
  int32_t dc_predictor_[3] = {};
  const uint8_t* plane_y_ = nullptr;
  const uint8_t* plane_cb_ = nullptr;
  const uint8_t* plane_cr_ = nullptr;
  int horizontal_size_ = 704;
  int vertical_size_ = 576;
  int luma_line_ = 704;
  int luma_rows_ = 576;
  int macroblocks_per_row_ = 44;
  int macroblock_rows_ = 36;
  int chroma_line_ = 352;
  int chroma_rows_ = 288;
  bool next_field_top_ = true;
  std::vector<uint8_t> saved_predicted_;
  int64_t last_time_ = -1;
  int64_t pending_intra_time_ = -1;
  bool pass_through_active_ = false;
  bool packed_records_active_ = false;
  size_t placeholder_position_ = 0;
  bool placeholder_pending_ = false;
  bool chain_initialised_ = false;
  bool maker_data_written_ = false;
  char chain_[kHashChars + 1] = {};
  std::string picture_key_;
  std::string initial_chain_;
};
