// The setup transfer exports on registry objects without a server, their
// record checks, and the dump of a server that is not remote.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dbi/exports/tests/registry_handles.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"

namespace {

class SetupTransferExportsTest : public RegistryHandlesTest {};

TEST_F(SetupTransferExportsTest, AnUnboundRegistryNeedsTheServerAndKeepsItsTree) {
  SetupPointer setup;
  const uint32_t handle = NewRegistry(&setup);
  setup->GetNode("/Keep", true)->WriteInt32("X", 1);
  const std::string before = Zantor::TreeBytes(*setup);
  const TPlxSetupReadRequest read{"", 0};
  const TPlxSetupWriteRequest write{"", 0};
  TPlxWriteNodesEx record{};
  record.Size = sizeof record;
  record.Count = 1;
  record.Requests = &write;
  const struct {
    const char* name;
    bool result;
  } calls[] = {
      {"ReadSetup", PlxRegistry_ReadSetup(handle, false)},
      {"ReadSetup templates", PlxRegistry_ReadSetup(handle, true)},
      {"WriteSetup", PlxRegistry_WriteSetup(handle, false, true, true, false)},
      {"ReadNodes", PlxRegistry_ReadNodes(handle, &read, 1)},
      {"WriteNodes", PlxRegistry_WriteNodes(handle, &write, 1, true)},
      {"WriteNodesAndTemplates", PlxRegistry_WriteNodesAndTemplates(handle, &write, 1, false, nullptr, 0)},
      {"WriteNodesEx", PlxRegistry_WriteNodesEx(handle, &record)},
      {"GetHardwareInfo", PlxRegistry_GetHardwareInfo(handle, 0x100)},
  };
  // Each result was taken right after its call; the last error is the last call's.
  for (const auto& call : calls) EXPECT_FALSE(call.result) << call.name;
  const ExportLastError error = LastExportError();
  EXPECT_EQ(error.error_class, 1003);
  EXPECT_EQ(error.message, "Server connection required for this operation.");
  EXPECT_EQ(Zantor::TreeBytes(*setup), before);
  EXPECT_FALSE(PlxRegistry_ReadSetup(handle, false));
  EXPECT_EQ(LastExportError().error_class, 1003);
  EXPECT_EQ(Zantor::TreeBytes(*setup), before);
}

TEST_F(SetupTransferExportsTest, WriteNodesExChecksItsRecordFirst) {
  const uint32_t handle = NewRegistry();
  const TPlxSetupWriteRequest write{"", 0};
  TPlxWriteNodesEx record{};
  record.Count = 1;
  record.Requests = &write;
  for (const uint32_t size : {0u, 28u, 32u, 39u}) {
    SCOPED_TRACE(size);
    record.Size = size;
    EXPECT_FALSE(PlxRegistry_WriteNodesEx(handle, &record));
    const ExportLastError error = LastExportError();
    EXPECT_EQ(error.message, "PlxRegistry_WriteNodesEx: Invalid structure size of TPlxWriteNodesEx.");
    EXPECT_EQ(error.class_name, "Zantor::GenericException");
    EXPECT_EQ(error.code, 0);
  }
  EXPECT_FALSE(PlxRegistry_WriteNodesEx(handle, nullptr));
  EXPECT_EQ(LastExportError().message, "PlxRegistry_WriteNodesEx: Invalid structure size of TPlxWriteNodesEx.");

  // Template records: sizes checked, then their registry handles looked up.
  record.Size = sizeof record;
  TTemplateCommand commands[2]{};
  commands[0].StructSize = sizeof(TTemplateCommand);
  commands[1].StructSize = sizeof(TTemplateCommand) + 8;
  record.Templates = commands;
  record.TemplateCount = 2;
  EXPECT_FALSE(PlxRegistry_WriteNodesEx(handle, &record));
  EXPECT_EQ(LastExportError().message, "Invalid TTemplateCommand.StructSize.");
  commands[1].StructSize = sizeof(TTemplateCommand);
  commands[1].Template = 0x7FFF0010;
  EXPECT_FALSE(PlxRegistry_WriteNodesEx(handle, &record));
  EXPECT_EQ(LastExportError().message, "Invalid handle value");
  // Known template handles: the write itself then needs the server.
  commands[1].Template = NewRegistry();
  EXPECT_FALSE(PlxRegistry_WriteNodesEx(handle, &record));
  EXPECT_EQ(LastExportError().message, "Server connection required for this operation.");
  // No requests: the write's own check.
  EXPECT_FALSE(PlxRegistry_WriteNodes(handle, nullptr, 0, false));
  EXPECT_NE(LastExportError().message, "");
}

TEST_F(SetupTransferExportsTest, TheDumpNeedsARemoteServer) {
  uint32_t server = 0;
  ASSERT_TRUE(PlxDBI_CreateLocalFileW(&server, u"/nonexistent/backup.file"));
  int64_t size = -1;
  const void* data = &size;
  EXPECT_FALSE(PlxServer_MakeDump(server, 1, &size, &data));
  EXPECT_NE(LastExportError().message.find("Remote database required."), std::string::npos);
  EXPECT_FALSE(PlxServer_MakeDump(0x7FFF0011, 1, &size, &data));
  EXPECT_EQ(LastExportError().message, "Invalid handle value");
  EXPECT_TRUE(PlxServer_Destroy(server));
}

}  // namespace
