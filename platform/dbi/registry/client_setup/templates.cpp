// The template store under "Templates": filled from the server when the setup
// is read with templates, turned into template commands when it is written.
//
//   /Templates/<type node>            "CPA" 0, "NPR" 2, "CamCheck" 100, "KARUSEN" 110
//             /<nnnn>                 one per media channel; "MediaChannel" links
//                                     to its node (deleting it deletes this one)
//                    /<nnnn>|Default  one per template, the node GUID the
//                                     template's root GUID
#include <array>
#include <cstring>
#include <map>
#include <utility>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/server/command_request.h"

using Zantor::Buffer;
using Zantor::Guid;
using Zantor::ReferencePointer;
using Zantor::TPlxRegNode;
using Zantor::Client::CommandRequest;

namespace {

struct TemplateType {
  int32_t type;
  const char* node_name;
  uint32_t list_command;
  uint32_t read_command;
};

constexpr TemplateType kTemplateTypes[] = {
    {0, "CPA", 7, 8},
    {2, "NPR", 14, 15},
    {100, "CamCheck", 22, 23},
    {110, "KARUSEN", 24, 25},
};

const TemplateType* FindType(int32_t type) {
  for (const TemplateType& entry : kTemplateTypes) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

constexpr const char* kAutoName = "%04d";
constexpr const char* kMediaChannelLink = "MediaChannel";
constexpr const char* kTemplateName = "Name";
constexpr const char* kDefaultTemplate = "Default";
constexpr const char* kMediaChannelsPath = "/System/MediaChannels";

using GuidBytes = std::array<uint8_t, sizeof(Guid)>;

GuidBytes BytesOf(const Guid& guid) {
  GuidBytes bytes;
  std::memcpy(bytes.data(), &guid, bytes.size());
  return bytes;
}

// A template's "Name", or false when it cannot be read.
bool ReadTemplateName(const TPlxRegNode& root, std::u16string& name) {
  try {
    const std::u16string none;
    name = root.ReadWideStringValue(kTemplateName, &none);
    return true;
  } catch (const Zantor::ZantorException&) {
    return false;
  }
}

TTemplateCommand Command(int32_t type, uint32_t handle, const Guid& channel, const Guid& template_guid) {
  TTemplateCommand command{};
  command.StructSize = sizeof command;
  command.TemplateType = type;
  command.Template = handle;
  std::memcpy(command.MediaChannel, &channel, sizeof command.MediaChannel);
  std::memcpy(command.TemplateGuid, &template_guid, sizeof command.TemplateGuid);
  return command;
}

bool SameCommand(const TTemplateCommand& command, int32_t type, const Guid& channel, const Guid& template_guid) {
  return command.TemplateType == type && std::memcmp(command.MediaChannel, &channel, sizeof channel) == 0 &&
         std::memcmp(command.TemplateGuid, &template_guid, sizeof template_guid) == 0;
}

}  // namespace

const char* TemplateNodeName(int32_t type) {
  const TemplateType* entry = FindType(type);
  return entry != nullptr ? entry->node_name : nullptr;
}

bool TemplateCommandsOf(int32_t type, uint32_t& list_command, uint32_t& read_command) {
  const TemplateType* entry = FindType(type);
  if (entry == nullptr) return false;
  list_command = entry->list_command;
  read_command = entry->read_command;
  return true;
}

std::vector<ReferencePointer<CPlxClientSetup>> EnumServerTemplates(TPlxServer* server, int32_t type,
                                                                   const Guid& media_channel, uint8_t flag) {
  std::vector<ReferencePointer<CPlxClientSetup>> templates;
  const TemplateType* entry = FindType(type);
  if (entry == nullptr) return templates;
  if (server == nullptr) RaiseServerConnectionRequired();
  CommandRequest request(server->GetConnection(), kSetupCommandGroup, entry->list_command);
  request.Request().AppendGuid(media_channel);
  request.Request().AppendUInt8(flag);
  const Buffer::PtrType answer = request.Send();
  while (answer->Remaining() > 0) {
    ReferencePointer<CPlxClientSetup> setup(new CPlxClientSetup(server));
    LoadChain(answer, *setup);
    templates.push_back(setup);
  }
  return templates;
}

void CPlxClientSetup::ReadTemplate(int32_t type, const Guid& first, const Guid& second) {
  const TemplateType* entry = FindType(type);
  if (entry == nullptr) return;
  const auto guard = LockSetup();
  RequireServer();
  CommandRequest request(GetConnection(), kSetupCommandGroup, entry->read_command);
  request.Request().AppendGuid(first);
  request.Request().AppendGuid(second);
  LoadChain(request.Send(), *this);
}

void CPlxClientSetup::ReadTemplates() {
  RequireServer();
  TPlxRegNode* root = Root();
  if (root->FindSubNode(kTemplatesNodeName) != nullptr) root->DeleteSubNode(kTemplatesNodeName);
  TPlxRegNode* store = root->CreateSubNode(kTemplatesNodeName);
  for (const TemplateType& entry : kTemplateTypes) store->CreateSubNode(entry.node_name);
  std::vector<Guid> channels;
  CollectMediaChannelGuids(channels);
  for (const Guid& channel : channels) {
    TPlxRegNode* channel_node = FindNode(channel);
    for (const TemplateType& entry : kTemplateTypes) {
      const auto templates = EnumServerTemplates(Server(), entry.type, channel, 0);
      if (templates.empty()) continue;
      TPlxRegNode* holder = store->FindSubNode(entry.node_name)->CreateSubNodeAutoName(kAutoName);
      holder->CreateLink(kMediaChannelLink, channel_node, Zantor::pliDeleteNode);
      bool have_default = false;
      for (const auto& found : templates) {
        TPlxRegNode* template_root = found->Root();
        const Guid id = template_root->NodeGuid();
        std::u16string name;
        if (FindNode(id) != nullptr || !ReadTemplateName(*template_root, name)) continue;
        TPlxRegNode* node = nullptr;
        if (!name.empty()) {
          node = holder->CreateSubNodeAutoName(kAutoName, &id);
        } else if (!have_default) {
          node = holder->CreateSubNode(kDefaultTemplate, &id);
          have_default = true;
        } else {
          continue;
        }
        node->TakeOverItems(template_root);
      }
    }
  }
}

void CPlxClientSetup::WriteWithTemplates(const TPlxWriteNodesEx& record) {
  Zantor::TPlxRegistry copy;
  CopyTreeByPath(copy, "");
  // Template objects by type, then channel GUID bytes, in the order found.
  std::map<std::pair<int32_t, GuidBytes>, std::vector<ReferencePointer<CPlxClientSetup>>> filed;
  TPlxRegNode* store = copy.Root()->FindSubNode(kTemplatesNodeName);
  for (const TemplateType& entry : kTemplateTypes) {
    TPlxRegNode* type_node = store->FindSubNode(entry.node_name);
    if (type_node == nullptr) continue;
    for (int32_t i = 0; i < type_node->SubNodeCount(); ++i) {
      TPlxRegNode* holder = type_node->SubNode(i);
      TPlxRegNode* channel = holder->ReadLink(kMediaChannelLink);
      if (channel == nullptr) continue;
      for (int32_t k = 0; k < holder->SubNodeCount(); ++k) {
        TPlxRegNode* node = holder->SubNode(k);
        if (node->ValueCount() == 0 && node->SubNodeCount() == 0) continue;
        const Guid id = node->NodeGuid();
        ReferencePointer<CPlxClientSetup> object(new CPlxClientSetup(Server(), &id));
        object->Root()->TakeOverItems(node);
        filed[{entry.type, BytesOf(channel->NodeGuid())}].push_back(object);
      }
    }
  }
  copy.Root()->DeleteSubNode(kTemplatesNodeName);

  std::vector<ReferencePointer<CPlxClientSetup>> objects;
  std::vector<TTemplateCommand> commands;
  for (const auto& [key, list] : filed) {
    Guid channel;
    std::memcpy(&channel, key.second.data(), sizeof channel);
    for (const auto& object : list) {
      objects.push_back(object);
      commands.push_back(Command(key.first, static_cast<uint32_t>(objects.size()), channel, object->Root()->NodeGuid()));
    }
  }
  // The server's own templates that the store does not hold go as commands
  // without a template.
  ReferencePointer<CPlxClientSetup> server_channels(new CPlxClientSetup(Server()));
  const TPlxSetupReadRequest channels_request{kMediaChannelsPath, 0};
  server_channels->RGRead(&channels_request, 1);
  std::vector<Guid> channels;
  server_channels->CollectMediaChannelGuids(channels);
  for (const Guid& channel : channels) {
    for (const TemplateType& entry : kTemplateTypes) {
      for (const auto& found : EnumServerTemplates(Server(), entry.type, channel, 1)) {
        const Guid id = found->Root()->NodeGuid();
        bool known = false;
        for (const TTemplateCommand& command : commands) known = known || SameCommand(command, entry.type, channel, id);
        if (!known) commands.push_back(Command(entry.type, 0, channel, id));
      }
    }
  }

  TPlxWriteNodesEx with_commands = record;
  with_commands.TemplateCount = static_cast<uint32_t>(commands.size());
  with_commands.Templates = commands.data();
  const TemplateObjectOf objects_of = [&objects](uint32_t handle) -> Zantor::TPlxRegistry* {
    return handle >= 1 && handle <= objects.size() ? objects[handle - 1].Get() : nullptr;
  };
  WriteCopy(with_commands, copy, objects_of);
}
