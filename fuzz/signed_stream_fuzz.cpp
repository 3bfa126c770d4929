// Access units as a caller hands them to a signed export sequence (type 4);
// the stand-in's checker then reads the file: it must find every chain
// value and count the pictures that the stream counted. Pictures that carry
// SEIs with the stream's own UUID may look like its records and are only
// written.
//
// Input: a flag byte (bit 0 signed with a 1024-bit key made at start, bit 1
// an empty user text), then pictures, each a uint16 length and its bytes.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checked_file.h"
#include "compat/outside/PlxMediaProcessor/signed_stream_check.h"
#include "framework/base/exception.h"
#include "framework/base/signer.h"
#include "platform/dbi/media/mpeg_export_stream.h"
#include "platform/dbi/media/signed_stream_format.h"

namespace {

void Put(EVP_PKEY* key, const char* name, uint8_t* field, size_t size) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1 || BN_bn2binpad(number, field, static_cast<int>(size)) < 0)
    abort();
  BN_clear_free(number);
}

const Zantor::RsaPrivateKeyRecord& SigningKey() {
  static const Zantor::RsaPrivateKeyRecord record = [] {
    Zantor::RsaPrivateKeyRecord key{};
    EVP_PKEY* generated = EVP_RSA_gen(1024);
    if (generated == nullptr) abort();
    key.modulus_bits = 1024;
    Put(generated, OSSL_PKEY_PARAM_RSA_N, key.modulus, sizeof key.modulus);
    Put(generated, OSSL_PKEY_PARAM_RSA_E, key.public_exponent, sizeof key.public_exponent);
    Put(generated, OSSL_PKEY_PARAM_RSA_D, key.private_exponent, sizeof key.private_exponent);
    Put(generated, OSSL_PKEY_PARAM_RSA_FACTOR1, key.prime1, sizeof key.prime1);
    Put(generated, OSSL_PKEY_PARAM_RSA_FACTOR2, key.prime2, sizeof key.prime2);
    Put(generated, OSSL_PKEY_PARAM_RSA_EXPONENT1, key.exponent1, sizeof key.exponent1);
    Put(generated, OSSL_PKEY_PARAM_RSA_EXPONENT2, key.exponent2, sizeof key.exponent2);
    Put(generated, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, key.coefficient, sizeof key.coefficient);
    EVP_PKEY_free(generated);
    return key;
  }();
  return record;
}

// The whole descriptor's contents.
std::string Contents(int fd) {
  std::string bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
  if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int unkeyed = unsetenv("HALCYRA_PLXMEDIA_PUBKEY");  // signatures are not checked
  (void)unkeyed;
  if (size == 0) return 0;
  const bool sign = (data[0] & 1) != 0;
  const int fd = memfd_create("signed-stream", MFD_CLOEXEC);
  if (fd < 0) abort();
  CMpegExportStream stream(fd);
  TMpegExportSequenceParams params{};
  params.Size = sizeof params;
  params.ExportType = kExportTypeSigned;
  params.Authenticity = sign ? 1 : 0;
  params.SigningKey = sign ? &SigningKey() : nullptr;
  params.UserText = (data[0] & 2) != 0 ? "" : "Pforte S\xC3\xBC" "d";
  stream.StartSequence(params);
  const uint8_t* const uuid_end = signed_stream::kUserDataUuid + sizeof signed_stream::kUserDataUuid;
  const bool own_records = std::search(data, data + size, signed_stream::kUserDataUuid, uuid_end) != data + size;
  size_t at = 1;
  int64_t pictures = 0;
  bool put = false;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    TMpegExportImageParams image{};
    image.Size = sizeof image;
    image.Plane0 = data + at + 2;
    image.DataSize = static_cast<uint32_t>(length);
    const int64_t counter = stream.PutImage(image).counter;
    if (counter < pictures || counter > pictures + 1) abort();
    pictures = counter;
    put = true;
    at += 2 + length;
  }
  stream.StopSequence();
  const std::string file = Contents(fd);
  CheckedFile checked(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const TM4AStreamCallbacks callbacks = checked.Callbacks();
  plxmedia::CheckReader reader(callbacks);
  std::string text;
  const int32_t result = plxmedia::CheckSignedStream(reader, nullptr, 0, text);
  if (!put || own_records) return 0;
  const std::string signature = sign && pictures > 0 ? "unchecked" : "missing";
  if (result != 0 || text.find(";pictures=" + std::to_string(pictures) + ";") == std::string::npos ||
      text.compare(text.size() - signature.size(), signature.size(), signature) != 0)
    abort();
  return 0;
}
