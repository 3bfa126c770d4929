#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "platform/dbi/server/password_secrets.h"

// A private registry folder (with the machine key of the protected forms) and
// user data folder (with the user key) for each test.
class PasswordTest : public ::testing::Test {
 protected:
  compat::RegistryKey SecretsKey() {
    compat::RegistryKey key;
    EXPECT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kPasswordSecretsPath, &key),
              compat::RegistryStatus::kOk);
    return key;
  }
  void SetBinary(std::string_view name, std::string_view bytes) {
    EXPECT_EQ(SecretsKey().WriteBinary(name, bytes), compat::RegistryStatus::kOk);
  }
  void SetDword(std::string_view name, uint32_t value) {
    EXPECT_EQ(SecretsKey().WriteDword(name, value), compat::RegistryStatus::kOk);
  }
  void SetString(std::string_view name, std::string_view text) {
    EXPECT_EQ(SecretsKey().WriteString(name, text), compat::RegistryStatus::kOk);
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  compat::testing::ScopedEnv user_data_{"XDG_DATA_HOME", temp_ / "data"};
};
