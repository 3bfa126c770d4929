// The registry exports that move trees between a registry object and the
// server it is bound to, and the server dump.
#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/held_templates.h"
#include "platform/dbi/exports/last_error.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/setup/exports_nodes.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using SetupPointer = Zantor::ReferencePointer<CPlxClientSetup>;

constexpr const char* kTextWriteNodesExSize = "PlxRegistry_WriteNodesEx: Invalid structure size of TPlxWriteNodesEx.";

bool WriteNodes(const char* export_name, uint32_t handle, const TPlxWriteNodesEx& record) {
  return ExportGuard(export_name, [&] {
    const SetupPointer setup = FindRegistry(handle);
    const HeldTemplates templates(record.Templates, record.TemplateCount);
    setup->WriteNodes(record, templates.ObjectOf());
  });
}

TPlxWriteNodesEx WriteRecord(const TPlxSetupWriteRequest* requests, int32_t count, bool read_back) {
  TPlxWriteNodesEx record{};
  record.Size = sizeof record;
  record.Count = static_cast<uint32_t>(count);
  record.Requests = requests;
  record.ReadBack = read_back;
  return record;
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_ReadSetup(uint32_t handle, bool with_templates) {
  return ExportGuard("PlxRegistry_ReadSetup", [&] { FindRegistry(handle)->ReadSetup(with_templates); });
}

PLXDBI_API bool PlxRegistry_WriteSetup(uint32_t handle, bool with_templates, bool read_back, bool wait_for_answer,
                                       bool server_option1) {
  return ExportGuard("PlxRegistry_WriteSetup", [&] {
    FindRegistry(handle)->WriteSetup(with_templates, read_back, wait_for_answer, server_option1 ? 1 : 0);
  });
}

PLXDBI_API bool PlxRegistry_ReadNodes(uint32_t handle, const TPlxSetupReadRequest* requests, int32_t count) {
  return ExportGuard("PlxRegistry_ReadNodes",
                     [&] { FindRegistry(handle)->RGRead(requests, static_cast<uint32_t>(count < 0 ? 0 : count)); });
}

PLXDBI_API bool PlxRegistry_WriteNodes(uint32_t handle, const TPlxSetupWriteRequest* requests, int32_t count,
                                       bool read_back) {
  return WriteNodes("PlxRegistry_WriteNodes", handle, WriteRecord(requests, count < 0 ? 0 : count, read_back));
}

PLXDBI_API bool PlxRegistry_WriteNodesAndTemplates(uint32_t handle, const TPlxSetupWriteRequest* requests,
                                                   int32_t count, bool read_back, const TTemplateCommand* templates,
                                                   int32_t template_count) {
  TPlxWriteNodesEx record = WriteRecord(requests, count < 0 ? 0 : count, read_back);
  record.Templates = templates;
  record.TemplateCount = static_cast<uint32_t>(template_count < 0 ? 0 : template_count);
  return WriteNodes("PlxRegistry_WriteNodesAndTemplates", handle, record);
}

PLXDBI_API bool PlxRegistry_WriteNodesEx(uint32_t handle, const TPlxWriteNodesEx* parameters) {
  if (parameters == nullptr || parameters->Size < sizeof(TPlxWriteNodesEx)) {
    return SetLastErrorFromText(kTextWriteNodesExSize);
  }
  return WriteNodes("PlxRegistry_WriteNodesEx", handle, *parameters);
}

PLXDBI_API bool PlxRegistry_GetHardwareInfo(uint32_t handle, int32_t flags) {
  return ExportGuard("PlxRegistry_GetHardwareInfo", [&] { FindRegistry(handle)->GetHardwareInfo(flags); });
}

PLXDBI_API bool PlxServer_MakeDump(uint32_t server, int32_t kind, int64_t* size, const void** data) {
  return ExportGuard("PlxServer_MakeDump", [&](const ExportCall& call) {
    const Zantor::ReferencePointer<TPlxServer> found = ServerHandles().FindAs<TPlxServer>(server);
    TPlxServer* remote = found->GetRemoteServer(0);
    RequireDestination(call, size != nullptr && data != nullptr);
    uint64_t length = 0;
    const void* bytes = RequestServerDump(remote, kind, &length);
    if (size != nullptr) *size = static_cast<int64_t>(length);
    if (data != nullptr) *data = bytes;
  });
}

}  // extern "C"
