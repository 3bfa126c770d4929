// Picture signatures: SHA-256 chained from picture to picture over the
// picture's bytes, the previous chain value and the picture key.
#include <cctype>
#include <cstring>
#include <string>

#include "framework/base/debug_out_settings.h"
#include "framework/base/digests.h"
#include "framework/base/registry.h"
#include "platform/dbi/media/mpeg2_bit_stream.h"

namespace {

constexpr const char* kSignatureKey = "SOFTWARE\\Quandrel\\Plx\\DBI\\Mpeg2Signature";
constexpr const char* kDefaultPictureKey = "1cc021d0e4fb76d93220a5524a939d0db4604ee97f4dbc1cb1c934bf571c9bfc";
constexpr const char* kDefaultInitialChain = "1786d0a3901fbb3812b850051bab3b59b00a8536ce67746964778b873d3621ba";

bool IsHash(const std::string& text) {
  if (text.size() != CMpeg2BitStream::kHashChars) return false;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The registry value, or the built-in value when it is missing or malformed.
std::string ReadHashSetting(const Zantor::TWindowsRegistry& registry, const char* name, const char* builtIn) {
  std::string value;
  if (!registry.IsOpen() || registry.ReadString("", name, value) == 0) return builtIn;
  if (IsHash(value)) return value;
  Zantor::OutputDebugText(std::string("CMpeg2BitStream: registry value \"") + name +
                          "\" is not 64 hexadecimal characters and is ignored");
  return builtIn;
}

}  // namespace

void CMpeg2BitStream::ReadSignatureSettings() {
  const Zantor::TWindowsRegistry registry(Zantor::kLocalMachine, std::string_view(kSignatureKey), Zantor::kKeyRead);
  picture_key_ = ReadHashSetting(registry, "PictureKey", kDefaultPictureKey);
  initial_chain_ = ReadHashSetting(registry, "InitialChainValue", kDefaultInitialChain);
}

void CMpeg2BitStream::SignPicture(bool withCapture) {
  Align();
  Zantor::Sha256State state;
  Zantor::Sha256Init(state);
  Zantor::Sha256Update(state, OutputData(), OutputSize());
  if (withCapture) Zantor::Sha256Update(state, CaptureData(), CaptureSize());
  Zantor::Sha256Update(state, chain_, kHashChars);
  Zantor::Sha256Update(state, picture_key_.data(), kHashChars);
  Zantor::Sha256Hex(state, chain_);
  if (placeholder_pending_ && placeholder_position_ + kHashChars <= OutputSize())
    std::memcpy(OutputData() + placeholder_position_, chain_, kHashChars);
  placeholder_pending_ = false;
  HoldOutput(false);
  Flush();
}
