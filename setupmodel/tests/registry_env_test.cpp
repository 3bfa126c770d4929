// Every test of this program reads the server settings from a private, empty
// registry folder unless it sets values there itself.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
class PrivateRegistry : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-setupmodel-reg-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
      setenv("HALCYRA_REGISTRY", folder_.c_str(), 1);
    }
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

[[maybe_unused]] testing::Environment* const kRegistry = testing::AddGlobalTestEnvironment(new PrivateRegistry);
}  // namespace
