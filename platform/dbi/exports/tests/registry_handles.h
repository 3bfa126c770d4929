#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

// Registry objects entered in the configuration tree handle list for the
// tests of the registry exports, removed again with the fixture.

struct ExportLastError {
  int32_t error_class = 0;
  int32_t code = 0;
  std::string class_name;
  std::string message;
};

inline ExportLastError LastExportError() {
  TPlxDBIErrorInfo info{};
  if (!PlxDBIGetLastError(&info)) return {};
  return {info.ErrorClass, info.ErrorCode, info.ClassName != nullptr ? info.ClassName : "",
          info.Message != nullptr ? info.Message : ""};
}

class RegistryHandlesTest : public ::testing::Test {
 protected:
  using SetupPointer = Zantor::ReferencePointer<CPlxClientSetup>;

  ~RegistryHandlesTest() override {
    for (const uint32_t handle : handles_) ConfigurationTreeHandles().Remove(handle);
  }

  // A registry object without a server.
  uint32_t NewRegistry(SetupPointer* out = nullptr) {
    const SetupPointer setup(new CPlxClientSetup(nullptr));
    const uint32_t handle = ConfigurationTreeHandles().Add(DBIObjectPointer(setup.Get()));
    handles_.push_back(handle);
    if (out != nullptr) *out = setup;
    return handle;
  }

 private:
  std::vector<uint32_t> handles_;
};
