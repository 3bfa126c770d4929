// The framework's clients open plug-in passwords once the library is loaded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/comm/http_support.h"
#include "platform/dbi/server/passwords.h"

namespace {

// Encodes a UTF-8 password as a plug-in record of kind 0 and of kind 1 and expects the framework's
// credential reader to return it as UTF-16. Bytes that are no such record give an empty text, not
// an exception.
TEST(PasswordDecoderTest, CredentialPasswordTextOpensPluginRecords) {
  compat::testing::TempDir temp;
  compat::testing::ScopedEnv registry("HALCYRA_REGISTRY", temp.path());
  const std::string text = "Kamera-P\xc3\xa4sswort";
  for (int32_t kind : {0, 1}) {
    const std::vector<uint8_t> record = MrvSecrets::EncodePluginPassword(text.data(), text.size(), kind);
    EXPECT_EQ(Zantor::CredentialPasswordText(record), u"Kamera-P\u00e4sswort");
  }
  EXPECT_EQ(Zantor::CredentialPasswordText({'p', 'w'}), u"");
}

}  // namespace
