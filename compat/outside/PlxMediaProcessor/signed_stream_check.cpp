#include "signed_stream_check.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dbi/media/signed_stream_format.h"

namespace plxmedia {

namespace {

using namespace signed_stream;

constexpr int32_t kAuthentic = 0;
constexpr int32_t kChainBroken = 1;
constexpr int32_t kNotSigned = 2;
constexpr int32_t kUnknownFormat = 3;
constexpr uint32_t kReadSize = 64 * 1024;
// A longer unit ends the check (the stand-in holds each unit whole).
constexpr size_t kLargestUnit = size_t{64} << 20;
constexpr uint8_t kZeroChainValue[kChainValueLength] = {};

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;
using PublicKey = std::unique_ptr<EVP_PKEY, KeyFree>;

Digest NewDigest(const EVP_MD* algorithm) {
  Digest digest(EVP_MD_CTX_new());
  if (digest == nullptr || EVP_DigestInit_ex(digest.get(), algorithm, nullptr) != 1) abort();
  return digest;
}

// The key of HALCYRA_PLXMEDIA_PUBKEY; null when none is named or it cannot be read.
PublicKey ReadPublicKey(bool& named) {
  const char* path = getenv("HALCYRA_PLXMEDIA_PUBKEY");
  named = path != nullptr && *path != '\0';
  if (!named) return nullptr;
  FILE* file = fopen(path, "r");
  if (file == nullptr) return nullptr;
  PublicKey key(PEM_read_PUBKEY(file, nullptr, nullptr, nullptr));
  fclose(file);
  return key;
}

// The data of one of the stream's own user-data SEIs.
struct UserDataSei {
  bool hevc;
  const uint8_t* data;
  size_t length;
};

bool ParseUserDataSei(const uint8_t* unit, size_t length, UserDataSei& sei) {
  size_t at = 0;
  if (length >= 2 && unit[0] == kH264SeiHeader[0]) {
    sei.hevc = false;
    at = sizeof kH264SeiHeader;
  } else if (length >= 3 && unit[0] == kHevcSeiHeader[0] && unit[1] == kHevcSeiHeader[1]) {
    sei.hevc = true;
    at = sizeof kHevcSeiHeader;
  } else {
    return false;
  }
  if (unit[at++] != kSeiPayloadUserData) return false;
  size_t payload = 0;
  while (at < length && unit[at] == 0xFF) {
    payload += 255;
    ++at;
  }
  if (at >= length) return false;
  payload += unit[at++];
  if (payload < sizeof kUserDataUuid || payload > length - at) return false;
  if (std::memcmp(unit + at, kUserDataUuid, sizeof kUserDataUuid) != 0) return false;
  sei.data = unit + at + sizeof kUserDataUuid;
  sei.length = payload - sizeof kUserDataUuid;
  return true;
}

bool IsChainRecord(const UserDataSei& sei) {
  return sei.length == kChainRecordLength && std::memcmp(sei.data, kChainTag, sizeof kChainTag) == 0;
}

bool IsMediaTag(const UserDataSei& sei) {
  return sei.length == kMediaTagLength && std::memcmp(sei.data, kMediaTag, kMediaTagLength) == 0;
}

int HexValue(uint8_t digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Upper-case hex digits, two a byte.
bool IsSignatureText(const UserDataSei& sei) {
  if (sei.length == 0 || sei.length % 2 != 0) return false;
  for (size_t i = 0; i < sei.length; ++i) {
    if (HexValue(sei.data[i]) < 0) return false;
  }
  return true;
}

class SignedStreamCheck {
 public:
  SignedStreamCheck() : key_(ReadPublicKey(key_named_)) {
    std::memset(chain_, 0, sizeof chain_);
    RestartSequence();
  }

  // Splits the bytes at 00 00 01; false once they are not of this format.
  bool Feed(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      const uint8_t byte = data[i];
      if (!in_unit_) {
        // Before the first start code only its zeros.
        if (byte == 0) {
          if (zeros_ < 2) ++zeros_;
          continue;
        }
        if (byte != 1 || zeros_ < 2) return false;
        in_unit_ = true;
        zeros_ = 0;
        continue;
      }
      unit_.push_back(byte);
      if (byte == 0) {
        if (zeros_ < 2) ++zeros_;
        continue;
      }
      if (byte == 1 && zeros_ >= 2) {
        Unit(unit_.size() - 3);
        unit_.clear();
      } else if (unit_.size() > kLargestUnit) {
        return false;
      }
      zeros_ = 0;
    }
    return true;
  }

  int32_t Finish(std::string& text) {
    if (in_unit_) Unit(unit_.size());
    // Units after the last chain record are not covered by the chain.
    if (pending_short_ || !segment_empty_) chain_broken_ = true;
    if (sequence_records_ > 0) EndSequence(nullptr);
    if (records_ == 0) return kUnknownFormat;
    const char* signature = any_missing_ ? "missing" : !key_named_ ? "unchecked" : any_invalid_ ? "invalid" : "valid";
    text = std::string("format=") + ((tag_seen_ ? tag_hevc_ : last_record_hevc_) ? "hevc" : "h264") +
           "-signed;pictures=" + std::to_string(pictures_) + ";usertext=" + user_text_ + ";signature=" + signature;
    if (chain_broken_) return kChainBroken;
    if (key_named_ && (any_missing_ || any_invalid_)) return kNotSigned;
    return kAuthentic;
  }

 private:
  // One unit of unit_'s first raw_length bytes; raw_length counts its
  // trailing zeros, which the writer's split drops.
  void Unit(size_t raw_length) {
    const uint8_t* unit = unit_.data();
    size_t length = raw_length;
    while (length > 0 && unit[length - 1] == 0) --length;
    UserDataSei sei{};
    const bool ours = length > 0 && ParseUserDataSei(unit, length, sei);
    if (ours && IsChainRecord(sei)) {
      // A picture's data that ended within 3 bytes of its last start code:
      // the writer's split stopped before that unit.
      pending_short_ = false;
      CloseSegment(sei);
      return;
    }
    if (pending_short_) {
      Hash(pending_.data(), pending_.size());
      pending_short_ = false;
    }
    if (length == 0) return;
    if (ours && segment_empty_ && sequence_records_ > 0 && IsSignatureText(sei)) {
      EndSequence(&sei);
      return;
    }
    segment_empty_ = false;
    if (sequence_pictures_ == 0) {
      HeaderPhaseUnit(unit, length, ours ? &sei : nullptr);
    } else if (raw_length <= 3) {
      pending_.assign(unit, unit + length);
      pending_short_ = true;
      return;
    }
    Hash(unit, length);
  }

  // The parameter sets and SEIs of a picture before the sequence's first.
  void HeaderPhaseUnit(const uint8_t* unit, size_t length, const UserDataSei* sei) {
    if (IsHevcVideoParameterSet(unit, length)) sequence_hevc_ = true;
    const unsigned type = sequence_hevc_ ? (unit[0] >> 1) & 0x3F : unit[0] & 0x1F;
    if (type == (sequence_hevc_ ? 33u : 7u)) sps_seen_ = true;
    if (type == (sequence_hevc_ ? 34u : 8u)) pps_seen_ = true;
    if (sei != nullptr && IsMediaTag(*sei)) {
      if (!tag_seen_) {
        tag_seen_ = true;
        tag_hevc_ = sei->hevc;
        text_follows_ = true;
      }
      return;
    }
    // The first tag's follower is the user text, unless the text was empty;
    // the text was a C string.
    if (text_follows_ && sei != nullptr) {
      const auto* text = reinterpret_cast<const char*>(sei->data);
      user_text_.assign(text, strnlen(text, sei->length));
    }
    text_follows_ = false;
  }

  void Hash(const uint8_t* bytes, size_t length) {
    if (EVP_DigestUpdate(sha_.get(), bytes, length) != 1) abort();
  }

  // Whether the picture's hash chained from `previous` gives `value`.
  bool Chains(const uint8_t* previous, const uint8_t* value) const {
    Digest copy = NewDigest(EVP_sha256());
    uint8_t digest[32];
    if (EVP_MD_CTX_copy_ex(copy.get(), sha_.get()) != 1 || EVP_DigestUpdate(copy.get(), previous, kChainValueLength) != 1 ||
        EVP_DigestUpdate(copy.get(), kChainConstant, kChainValueLength) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest, nullptr) != 1)
      abort();
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < sizeof digest; ++i) {
      if (value[2 * i] != kDigits[digest[i] >> 4] || value[2 * i + 1] != kDigits[digest[i] & 15]) return false;
    }
    return true;
  }

  void CloseSegment(const UserDataSei& record) {
    const uint8_t* value = record.data + sizeof kChainTag;
    // A sequence chains from the initial value when signed, else from zeros.
    const bool chained = sequence_records_ > 0
                             ? Chains(chain_, value)
                             : Chains(reinterpret_cast<const uint8_t*>(kInitialChainValue), value) ||
                                   Chains(kZeroChainValue, value);
    if (!chained) chain_broken_ = true;
    std::memcpy(chain_, value, kChainValueLength);
    if (EVP_DigestUpdate(md5_.get(), value, kChainValueLength) != 1) abort();
    ++sequence_records_;
    ++records_;
    if (sequence_pictures_ > 0) {
      ++sequence_pictures_;
    } else if (sps_seen_ && pps_seen_) {
      sequence_pictures_ = 1;
    }
    last_record_hevc_ = record.hevc;
    RestartSegment();
  }

  void EndSequence(const UserDataSei* signature) {
    if (signature == nullptr) {
      any_missing_ = true;
    } else if (key_named_ && !Verify(*signature)) {
      any_invalid_ = true;
    }
    pictures_ += sequence_pictures_;
    RestartSequence();
  }

  bool Verify(const UserDataSei& signature) {
    if (key_ == nullptr) return false;
    std::vector<uint8_t> bytes(signature.length / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(HexValue(signature.data[2 * i]) << 4 | HexValue(signature.data[2 * i + 1]));
    uint8_t digest[16];
    unsigned digest_length = 0;
    if (EVP_DigestFinal_ex(md5_.get(), digest, &digest_length) != 1) abort();
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new(key_.get(), nullptr));
    return context != nullptr && EVP_PKEY_verify_init(context.get()) == 1 &&
           EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
           EVP_PKEY_CTX_set_signature_md(context.get(), EVP_md5()) == 1 &&
           EVP_PKEY_verify(context.get(), bytes.data(), bytes.size(), digest, digest_length) == 1;
  }

  void RestartSegment() {
    sha_ = NewDigest(EVP_sha256());
    sps_seen_ = false;
    pps_seen_ = false;
    segment_empty_ = true;
  }

  void RestartSequence() {
    md5_ = NewDigest(EVP_md5());
    sequence_records_ = 0;
    sequence_pictures_ = 0;
    sequence_hevc_ = false;
    RestartSegment();
  }

  bool key_named_ = false;
  PublicKey key_;
  // The split.
  std::vector<uint8_t> unit_;
  bool in_unit_ = false;
  int zeros_ = 0;
  // The running sequence and its current picture (segment).
  Digest sha_;
  Digest md5_;
  uint8_t chain_[kChainValueLength];
  uint64_t sequence_records_ = 0;
  uint64_t sequence_pictures_ = 0;
  bool sequence_hevc_ = false;
  bool sps_seen_ = false;
  bool pps_seen_ = false;
  bool segment_empty_ = true;
  std::vector<uint8_t> pending_;  // a short last unit of a picture, hashed unless a chain record follows
  bool pending_short_ = false;
  // The file.
  uint64_t records_ = 0;
  uint64_t pictures_ = 0;
  bool chain_broken_ = false;
  bool any_missing_ = false;
  bool any_invalid_ = false;
  bool tag_seen_ = false;
  bool tag_hevc_ = false;
  bool last_record_hevc_ = false;
  bool text_follows_ = false;
  std::string user_text_;
};

}  // namespace

int32_t CheckSignedStream(CheckReader& reader, const uint8_t* start, size_t start_length, std::string& text) {
  SignedStreamCheck check;
  if (!check.Feed(start, start_length)) return kUnknownFormat;
  std::vector<uint8_t> chunk(kReadSize);
  for (;;) {
    const uint32_t n = reader.ReadSome(chunk.data(), kReadSize);
    if (n == 0) break;
    if (!check.Feed(chunk.data(), n)) return kUnknownFormat;
  }
  if (reader.Stopped()) return kUnknownFormat;
  return check.Finish(text);
}

}  // namespace plxmedia
