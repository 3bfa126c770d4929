// Template commands: the kind GUIDs, the StructSize checks and their wire form
// inside setup requests.
#include <cstring>

#include "framework/base/handle_list.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/tree_streams.h"
#include "platform/dbi/server/command_request.h"

using Zantor::Guid;

namespace {

constexpr const char* kTextStructSize = "Invalid TTemplateCommand.StructSize.";

struct TemplateKinds {
  int32_t type;
  Guid with_template;
  Guid without_template;
};

constexpr TemplateKinds kTemplateKinds[] = {
    {0,
     {0xFC41D7C6, 0x072C, 0x4287, {0x9C, 0x3C, 0x0E, 0xDA, 0x6F, 0x13, 0x2F, 0xD0}},
     {0x7710E2A8, 0x62AF, 0x4D96, {0xBF, 0x27, 0x67, 0x8E, 0x7B, 0xF0, 0x0D, 0xCD}}},
    {2,
     {0xCC9A9041, 0xBC6E, 0x4AF8, {0xA8, 0xD5, 0x62, 0x51, 0xE4, 0xE8, 0xCE, 0x77}},
     {0xE5B06ECD, 0xF099, 0x404D, {0xAD, 0x16, 0x7D, 0x4C, 0x3C, 0xAE, 0xC6, 0x6D}}},
    {100,
     {0x30AE4FBC, 0x59AF, 0x469E, {0xAB, 0x40, 0x08, 0x1D, 0x9B, 0x89, 0xDE, 0x84}},
     {0x8487ED03, 0xA0EE, 0x40FE, {0x94, 0x66, 0x48, 0xFC, 0x41, 0xEA, 0x1C, 0x40}}},
    {110,
     {0xCA4F32E5, 0xE1F9, 0x4EC5, {0x84, 0x3D, 0x54, 0xD0, 0xD8, 0x3C, 0xCE, 0x2D}},
     {0xFECAC556, 0xD56D, 0x44BB, {0xA4, 0x78, 0xE5, 0x6A, 0xCF, 0xFD, 0xC1, 0x7A}}},
};

[[noreturn]] void RaiseStructSize() { throw Zantor::EMrvRegistry(kTextStructSize, kSetupTransferError); }

// The element at the index, stepped by the first element's StructSize.
const TTemplateCommand& Element(const TTemplateCommand* commands, uint32_t step, uint32_t index) {
  return *reinterpret_cast<const TTemplateCommand*>(reinterpret_cast<const uint8_t*>(commands) +
                                                    static_cast<size_t>(step) * index);
}

}  // namespace

Guid TemplateCommandKind(int32_t type, bool with_template) {
  for (const TemplateKinds& kinds : kTemplateKinds) {
    if (kinds.type == type) return with_template ? kinds.with_template : kinds.without_template;
  }
  return Guid{};
}

void CheckTemplateCommands(const TTemplateCommand* commands, uint32_t count) {
  if (commands == nullptr || count == 0) return;
  const uint32_t step = commands->StructSize;
  if (step < sizeof(TTemplateCommand)) RaiseStructSize();
  for (uint32_t i = 1; i < count; ++i) {
    if (Element(commands, step, i).StructSize != step) RaiseStructSize();
  }
}

void WriteTemplateCommands(const Zantor::Buffer::PtrType& buffer, const TTemplateCommand* commands, uint32_t count,
                           const TemplateObjectOf& objects_of) {
  if (commands == nullptr || count == 0 || commands->StructSize < sizeof(TTemplateCommand)) return;
  const uint32_t step = commands->StructSize;
  Zantor::Buffer& request = *buffer;
  CSetupTCPOutStream stream(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    const TTemplateCommand& command = Element(commands, step, i);
    if (command.StructSize != step) RaiseStructSize();
    Zantor::TPlxRegistry* object = nullptr;
    if (command.Template != 0) {
      object = objects_of ? objects_of(command.Template) : nullptr;
      if (object == nullptr) throw Zantor::ZantorInvalidHandleException();
    }
    request.AppendGuid(TemplateCommandKind(command.TemplateType, object != nullptr));
    request.Append(command.MediaChannel, sizeof command.MediaChannel);
    request.Append(command.TemplateGuid, sizeof command.TemplateGuid);
    if (object != nullptr) object->SaveToStream(stream, "", 0);
  }
}

void SendTemplateCommands(TPlxServer* server, const TTemplateCommand* commands, uint32_t count,
                          const TemplateObjectOf& objects_of) {
  if (server == nullptr) RaiseServerConnectionRequired();
  Zantor::Client::CommandRequest request(server->GetConnection(), kSetupCommandGroup, kSetupTemplateCommands);
  WriteTemplateCommands(request.RequestBuffer(), commands, count, objects_of);
  request.SendOneWay();
}
