#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/reference.h"
#include "platform/dbi/registry/setup/hardware_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {

// A record of plain fields with every byte set to byte.
template <class Record>
Record Filled(uint8_t byte) {
  Record record;
  std::memset(&record, byte, sizeof record);
  return record;
}

// A fresh, empty setup object held by one reference.
class SetupTest : public ::testing::Test {
 protected:
  // The node of the GUID, which must exist.
  TPlxRegNode* Node(const Guid& guid) {
    TPlxRegNode* node = setup->FindNode(guid);
    EXPECT_NE(node, nullptr);
    return node;
  }

  // A new record of the list at the path (made when absent).
  Guid NewRecord(const char* path) {
    Guid guid = NewRecordGuid;
    setup->OpenRecord(guid, path);
    return guid;
  }

  ReferencePointer<CPlxSetupBase> setup{new CPlxSetupBase()};
};

}  // namespace Zantor
