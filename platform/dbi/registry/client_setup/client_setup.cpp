// The setup object's own operations and the two server commands of group 3
// that need no tree.
#include "platform/dbi/registry/client_setup/client_setup.h"

#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/server/command_request.h"

using Zantor::Client::CommandRequest;

CPlxClientSetup::CPlxClientSetup(TPlxServer* server) : TPlxClientBaseObject(server) {}

CPlxClientSetup::CPlxClientSetup(TPlxServer* server, const Zantor::Guid* root_guid)
    : CPlxSetupBase(root_guid), TPlxClientBaseObject(server) {}

void CPlxClientSetup::RequireServer() const {
  if (Server() == nullptr) RaiseServerConnectionRequired();
}

void CPlxClientSetup::ReadSetup(bool with_templates) { ReadSetupAt("", with_templates); }

void CPlxClientSetup::ReadSetupAt(const char* path, bool with_templates) {
  const auto guard = LockSetup();
  RequireServer();
  const TPlxSetupReadRequest request{path != nullptr ? path : "", 0};
  RGRead(&request, 1);
  if (with_templates) ReadTemplates();
}

void CPlxClientSetup::WriteNodes(const TPlxWriteNodesEx& record, const TemplateObjectOf& objects_of) {
  const auto guard = LockSetup();
  if (record.Count == 0 || record.Requests == nullptr) {
    throw Zantor::EMrvRegistry(kTextWriteRequestRequired, kSetupTransferError);
  }
  if (Root()->FindSubNode(kTemplatesNodeName) == nullptr) {
    RGWrite(record, *this, objects_of);
    return;
  }
  Zantor::TPlxRegistry copy;
  CopyTreeByPath(copy, "");
  WriteCopy(record, copy, objects_of);
}

void CPlxClientSetup::WriteCopy(const TPlxWriteNodesEx& record, Zantor::TPlxRegistry& copy,
                                const TemplateObjectOf& objects_of) {
  if (copy.Root()->FindSubNode(kTemplatesNodeName) != nullptr) copy.Root()->DeleteSubNode(kTemplatesNodeName);
  RGWrite(record, copy, objects_of);
  if (record.ReadBack == 0) return;
  // The server's tree with the own template store; then the trees change places.
  Zantor::TPlxRegNode* own = Root()->FindSubNode(kTemplatesNodeName);
  if (own != nullptr) {
    if (copy.Root()->FindSubNode(kTemplatesNodeName) != nullptr) copy.Root()->DeleteSubNode(kTemplatesNodeName);
    const Zantor::Guid guid = own->NodeGuid();
    Zantor::TPlxRegNode* moved = copy.Root()->CreateSubNode(kTemplatesNodeName, &guid);
    moved->TakeOverItems(own);
  }
  const Zantor::Guid root = copy.Root()->NodeGuid();
  Clear(&root);
  Root()->TakeOverItems(copy.Root());
}

void CPlxClientSetup::WriteSetup(bool with_templates, bool read_back, bool wait_for_answer,
                                 uint8_t server_option1) {
  const auto guard = LockSetup();
  const TPlxSetupWriteRequest request{"", 0};
  TPlxWriteNodesEx record{};
  record.Size = sizeof record;
  record.Count = 1;
  record.Requests = &request;
  record.ReadBack = read_back ? 1 : 0;
  record.WaitForAnswer = wait_for_answer ? 1 : 0;
  record.ServerOption1 = server_option1;
  if (with_templates) {
    RequireServer();
    if (Root()->FindSubNode(kTemplatesNodeName) != nullptr) {
      WriteWithTemplates(record);
      return;
    }
  }
  WriteNodes(record);
}

int32_t QueryUserRights(TPlxServer* server, const char16_t* user_name, int32_t* rights) {
  if (server == nullptr) RaiseServerConnectionRequired();
  CommandRequest request(server->GetConnection(), kSetupCommandGroup, kSetupUserRightsCommand);
  request.Request().WriteWideString(user_name != nullptr ? std::u16string(user_name) : std::u16string());
  return ReadUserRightsAnswer(*request.Send(), rights);
}

const void* RequestServerDump(TPlxServer* server, int32_t kind, uint64_t* size) {
  if (server == nullptr) RaiseServerConnectionRequired();
  CommandRequest request(server->GetConnection(), kSetupCommandGroup, kSetupDumpCommand, kSetupDumpCapacity);
  request.Request().AppendInt32(kind);
  uint32_t length = 0;
  const void* bytes = TDBIBufferList::HandOutUnread(request.Send(), length);
  if (size != nullptr) *size = length;
  return bytes;
}
