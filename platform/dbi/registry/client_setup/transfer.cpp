// Node chains between the client's tree and the server: read, write and the
// hardware information.
#include <string>

#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/tree_streams.h"
#include "platform/dbi/server/command_request.h"

using Zantor::Buffer;
using Zantor::EMrvRegistry;
using Zantor::Client::CommandRequest;

namespace {

constexpr const char* kTextReadRequestsNull = "CPlxClientSetup::RGRead: TPlxSetupReadRequest* is NULL.";
constexpr const char* kTextWriteCount = "CPlxClientSetup::RGWrite: ReadCount not as expected.";

std::string PathOf(const char* path) { return path != nullptr ? path : ""; }

}  // namespace

void CPlxClientSetup::RGRead(const TPlxSetupReadRequest* requests, uint32_t count) {
  const auto guard = LockSetup();
  if (count != 0 && requests == nullptr) throw EMrvRegistry(kTextReadRequestsNull, kSetupTransferError);
  CommandRequest request(GetConnection(), kSetupCommandGroup, kSetupReadCommand);
  Buffer& out = request.Request();
  out.AppendUInt32(count);
  for (uint32_t i = 0; i < count; ++i) out.WriteString(PathOf(requests[i].Path));
  LoadReadAnswer(request.Send(), count, *this);
}

void CPlxClientSetup::RGWrite(const TPlxWriteNodesEx& record, Zantor::TPlxRegistry& registry,
                              const TemplateObjectOf& objects_of) {
  const auto guard = LockSetup();
  if (record.Count != 0 && record.Requests == nullptr) throw EMrvRegistry(kTextWriteRequestRequired, kSetupTransferError);
  const bool options = record.ServerOption1 != 0 || record.ServerOption2 != 0 || record.ServerOptionValue != 0;
  CommandRequest request(GetConnection(), kSetupCommandGroup, options ? kSetupWriteOptionsCommand : kSetupWriteCommand);
  Buffer& out = request.Request();
  out.AppendUInt32(record.Count);
  out.AppendUInt8(record.ReadBack);
  if (options) {
    out.AppendUInt8(record.ServerOption1);
    out.AppendUInt8(record.ServerOption2);
    out.AppendInt32(record.ServerOptionValue);
  }
  CSetupTCPOutStream stream(request.RequestBuffer());
  for (uint32_t i = 0; i < record.Count; ++i) {
    const std::string path = PathOf(record.Requests[i].Path);
    out.WriteString(path);
    registry.SaveToStream(stream, path.c_str(), 0);
  }
  WriteTemplateCommands(request.RequestBuffer(), record.Templates, record.TemplateCount, objects_of);
  if (record.ReadBack == 0 && record.WaitForAnswer == 0) {
    request.SendOneWay();
    return;
  }
  const Buffer::PtrType answer = request.Send();
  if (record.ReadBack == 0) return;
  if (static_cast<uint32_t>(answer->ReadRawInt32()) != record.Count) {
    throw EMrvRegistry(kTextWriteCount, kSetupTransferError);
  }
  registry.Clear();
  LoadChain(answer, registry);
}

void CPlxClientSetup::GetHardwareInfo(int32_t flags) {
  const auto guard = LockSetup();
  RequireServer();
  CommandRequest request(GetConnection(), kSetupCommandGroup, kSetupHardwareCommand);
  request.Request().AppendInt32(flags);
  LoadHardwareAnswer(request.Send(), flags, *this);
}
