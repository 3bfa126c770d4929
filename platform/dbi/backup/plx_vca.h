#pragma once

#include <cstdint>
#include <string>

// The privacy transcoder of the video analysis library libPlxVCA.so, shared
// with its stand-in. The object is COM-shaped: its virtual slots are, in this
// order, 0 query (never called here), 1 add reference, 2 release, 3 Init,
// 4 Transcode, 5 DecompressOnly. No exception crosses the library boundary:
// failures travel as results.

// A media chunk: the payload, the 24-byte media header and the codec part
// that follows it (header + 24). Transcode replaces the contents by the
// transcoder's own output buffers, valid until its next call.
struct TPlxVcaMedia {
  uint32_t PayloadLength;
  const uint8_t* Payload;
  const uint8_t* Header;
  const uint8_t* Codec;
};

class IPlxPrivacyTranscoder {
 public:
  virtual int32_t QueryInterface(const void* interface_id, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // The privacy masking settings as UTF-16 text; false when refused.
  virtual bool Init(const char16_t* settings) = 0;
  // 0 on success.
  virtual int32_t Transcode(TPlxVcaMedia* media) = 0;
  // Feeds a reference picture to the decoder only; 0 on success.
  virtual int32_t DecompressOnly(TPlxVcaMedia* media) = 0;

 protected:
  ~IPlxPrivacyTranscoder() = default;
};

// CreateSimplePrivacyTranscoder (out object, quality): 0 with an object that
// holds one reference for the caller.
using TCreateSimplePrivacyTranscoder = int32_t (*)(IPlxPrivacyTranscoder** out, int32_t quality);

inline constexpr const char* kPlxVcaLibraryFile = "libPlxVCA.so";
inline constexpr const char* kCreateSimplePrivacyTranscoderName = "CreateSimplePrivacyTranscoder";

// Where the library is looked for: HALCYRA_LIB_DIR, else the program's folder.
std::string PlxVcaLibraryPath();
// The factory bound when the library was loaded (a static initialiser binds
// it); null without the library or its export.
TCreateSimplePrivacyTranscoder PlxVcaTranscoderFactory();
// Looks the library up again (for a process whose HALCYRA_LIB_DIR changed
// after it loaded); returns the factory.
TCreateSimplePrivacyTranscoder BindPlxVca();
