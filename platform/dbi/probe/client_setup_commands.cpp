// A client setup object driven step by step against a server that the probe
// connects and logs in ("-" as host: an offline object).
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/probe/remote_connect.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/tree_streams.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;
using Zantor::TPlxRegNode;

// "a,b,c" into its parts ("" is one empty part).
std::vector<std::string> SplitList(const std::string& text, char separator = ',') {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Requests for the paths after the first `fixed` fields of the step; none
// given: a null array.
struct Paths {
  Paths(const Args& fields, size_t fixed) {
    if (fields.size() <= fixed) return;
    texts = SplitList(fields[fixed]);
    for (const std::string& text : texts) requests.push_back({text.c_str(), 0});
  }
  std::vector<std::string> texts;
  std::vector<TPlxSetupReadRequest> requests;
  const TPlxSetupReadRequest* Data() const { return requests.empty() ? nullptr : requests.data(); }
};

void PrintNodes(TPlxRegNode* node) {
  std::cout << "node\t" << node->PathName() << "\t"
            << ToHex(reinterpret_cast<const uint8_t*>(&node->NodeGuid()), sizeof(Zantor::Guid)) << "\t"
            << (node->Modified() ? 1 : 0) << std::endl;
  for (int32_t i = 0; i < node->SubNodeCount(); ++i) PrintNodes(node->SubNode(i));
}

// "size,type,handle,channel hex,template hex" separated by ";", the elements
// the first StructSize apart (48 when that is smaller).
std::vector<uint8_t> TemplateCommands(const std::string& text) {
  std::vector<TTemplateCommand> commands;
  for (const std::string& record : SplitList(text, ';')) {
    const std::vector<std::string> fields = SplitList(record);
    if (fields.size() != 5) throw UsageError("a template command is size,type,handle,channel,template");
    TTemplateCommand command{};
    command.StructSize = static_cast<uint32_t>(ToUInt(fields[0]));
    command.TemplateType = static_cast<int32_t>(ToInt(fields[1]));
    command.Template = static_cast<uint32_t>(ToUInt(fields[2]));
    const std::vector<uint8_t> channel = FromHex(fields[3]);
    const std::vector<uint8_t> guid = FromHex(fields[4]);
    if (channel.size() != 16 || guid.size() != 16) throw UsageError("a GUID is 16 bytes in hexadecimal");
    std::memcpy(command.MediaChannel, channel.data(), 16);
    std::memcpy(command.TemplateGuid, guid.data(), 16);
    commands.push_back(command);
  }
  const size_t step = std::max<size_t>(commands[0].StructSize, sizeof(TTemplateCommand));
  std::vector<uint8_t> memory(step * commands.size());
  for (size_t i = 0; i < commands.size(); ++i) std::memcpy(memory.data() + i * step, &commands[i], sizeof commands[i]);
  return memory;
}

// The handles the export steps call with: the setup object's and the server's.
uint32_t g_registry_handle = 0;
uint32_t g_server_handle = 0;

// An export's false result: its last error as an error line.
void CheckExport(bool result) {
  if (result) return;
  TPlxDBIErrorInfo info{};
  PlxDBIGetLastError(&info);
  std::cout << "error\t" << info.ErrorClass << "\t" << info.ErrorCode << "\t" << (info.Message ? info.Message : "")
            << std::endl;
}

// The export steps: the same operations through the library's exports.
bool RunExportStep(const std::string& name, const Args& fields, const std::function<int64_t(size_t)>& field) {
  if (name == "x-read-setup") {
    CheckExport(PlxRegistry_ReadSetup(g_registry_handle, fields.size() > 1 && fields[1] == "t"));
  } else if (name == "x-read-nodes") {
    const Paths paths(fields, 2);
    CheckExport(PlxRegistry_ReadNodes(g_registry_handle, paths.Data(), static_cast<int32_t>(field(1))));
  } else if (name == "x-write-setup") {
    CheckExport(PlxRegistry_WriteSetup(g_registry_handle, field(1) != 0, field(2) != 0, field(3) != 0, field(4) != 0));
  } else if (name == "x-write-nodes-ex") {
    const Paths paths(fields, 5);
    std::vector<TPlxSetupWriteRequest> requests;
    for (const TPlxSetupReadRequest& request : paths.requests) requests.push_back({request.Path, 0});
    TPlxWriteNodesEx record{};
    record.Size = static_cast<uint32_t>(field(1));
    record.Count = static_cast<uint32_t>(field(2));
    record.Requests = requests.empty() ? nullptr : requests.data();
    record.ReadBack = static_cast<uint8_t>(field(3));
    record.WaitForAnswer = static_cast<uint8_t>(field(4));
    CheckExport(PlxRegistry_WriteNodesEx(g_registry_handle, &record));
  } else if (name == "x-dump") {
    int64_t size = 99;
    const void* data = &size;
    const bool done = PlxServer_MakeDump(g_server_handle, static_cast<int32_t>(field(1)), &size, &data);
    CheckExport(done);
    if (!done) return true;
    std::cout << "dump\t" << (data != nullptr ? ToHex(static_cast<const uint8_t*>(data), size) : "null") << "\t"
              << size << std::endl;
    if (data != nullptr) {
      const bool first = PlxDBI_ReleaseReference(data);
      std::cout << "released\t" << (first ? 1 : 0) << "\t" << (PlxDBI_ReleaseReference(data) ? 1 : 0) << std::endl;
    }
  } else {
    return false;
  }
  return true;
}

void RunStep(ReferencePointer<CPlxClientSetup>& setup, TPlxServer* server, const std::string& step) {
  const Args fields = SplitList(step, ':');
  const std::string& name = fields[0];
  auto field = [&fields](size_t index) -> int64_t {
    if (index >= fields.size()) throw UsageError("step too short: " + fields[0]);
    return ToInt(fields[index]);
  };
  if (RunExportStep(name, fields, field)) {
    return;
  } else if (name == "read-setup") {
    setup->ReadSetup(fields.size() > 1 && fields[1] == "t");
  } else if (name == "rgread") {
    const Paths paths(fields, 2);
    setup->RGRead(paths.Data(), static_cast<uint32_t>(field(1)));
  } else if (name == "write-setup") {
    setup->WriteSetup(field(1) != 0, field(2) != 0, field(3) != 0, static_cast<uint8_t>(field(4)));
  } else if (name == "write-nodes") {
    const Paths paths(fields, 7);
    std::vector<TPlxSetupWriteRequest> requests;
    for (const TPlxSetupReadRequest& request : paths.requests) requests.push_back({request.Path, 0});
    TPlxWriteNodesEx record{};
    record.Size = sizeof record;
    record.Count = static_cast<uint32_t>(field(1));
    record.Requests = requests.empty() ? nullptr : requests.data();
    record.ReadBack = static_cast<uint8_t>(field(2));
    record.WaitForAnswer = static_cast<uint8_t>(field(3));
    record.ServerOption1 = static_cast<uint8_t>(field(4));
    record.ServerOption2 = static_cast<uint8_t>(field(5));
    record.ServerOptionValue = static_cast<int32_t>(field(6));
    setup->WriteNodes(record);
  } else if (name == "hardware") {
    setup->GetHardwareInfo(static_cast<int32_t>(field(1)));
  } else if (name == "rights") {
    const std::u16string user = fields.size() > 1 ? Zantor::Utf8ToWide(fields[1]) : std::u16string();
    int32_t rights = -1;
    const int32_t result = QueryUserRights(server, fields.size() > 1 ? user.c_str() : nullptr, &rights);
    std::cout << "rights\t" << rights << "\t" << result << std::endl;
  } else if (name == "dump") {
    uint64_t size = 99;
    const void* data = RequestServerDump(server, static_cast<int32_t>(field(1)), &size);
    std::cout << "dump\t" << (data != nullptr ? ToHex(static_cast<const uint8_t*>(data), size) : "null") << "\t"
              << size << std::endl;
    if (data != nullptr) {
      std::cout << "held\t" << TDBIBufferList::Count(data) << std::endl;
      std::cout << "released\t" << (TDBIBufferList::Release(data) ? 1 : 0) << "\t" << TDBIBufferList::Count(data)
                << "\t" << (TDBIBufferList::Release(data) ? 1 : 0) << std::endl;
    }
  } else if (name == "templates") {
    const std::vector<uint8_t> memory = TemplateCommands(fields.size() > 2 ? fields[2] : "");
    const auto* commands = reinterpret_cast<const TTemplateCommand*>(memory.data());
    const uint32_t count = static_cast<uint32_t>(field(1));
    CheckTemplateCommands(commands, count);
    CPlxClientSetup* self = setup.Get();
    SendTemplateCommands(server, commands, count,
                         [self](uint32_t) -> Zantor::TPlxRegistry* { return self; });
  } else if (name == "load") {
    // A tree in the binary form merged in, the marks the load computes kept.
    const std::vector<uint8_t> bytes = FromHex(fields.size() > 1 ? fields[1] : "");
    Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(bytes.size()));
    buffer->Append(bytes.data(), bytes.size());
    CSetupTCPInStream in(buffer);
    setup->LoadFromStream(in, Zantor::kRegLoadKeepMarks);
  } else if (name == "unmark") {
    CSetupTCPOutStream out(Zantor::BufferPool::Instance()->Allocate(0));
    setup->SaveToStream(out, "", 0);
  } else if (name == "mark") {
    setup->GetNode(fields.size() > 1 ? fields[1].c_str() : "", false, true)->SetModified();
  } else if (name == "delete") {
    std::cout << "deleted\t" << (setup->DeleteNode(fields.size() > 1 ? fields[1].c_str() : "") ? 1 : 0) << std::endl;
  } else if (name == "create") {
    // The server's factory: a new object with its setup read.
    if (server == nullptr) throw UsageError("create needs a server");
    setup = server->CreateClientSetup(fields.size() > 1 ? fields[1].c_str() : nullptr);
  } else if (name == "ping") {
    // A round trip after one-way requests: they were sent before its answer.
    if (server == nullptr) throw UsageError("ping needs a server");
    server->Ping(0);
  } else if (name == "print") {
    PrintNodes(setup->Root());
    Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
    CSetupTCPOutStream tree(buffer);
    setup->SaveToStream(tree, "", Zantor::kRegSaveKeepMarks);
    std::cout << "tree\t" << ToHex(buffer->Data(), buffer->DataSize()) << std::endl;
  } else {
    throw UsageError("unknown step: " + name);
  }
}

// client-setup <host|-> <user> <password> STEP...: one setup object (on the
// logged-in server, or offline for "-") through the steps, each printing its
// outputs and "ok STEP" or "error CLASS CODE MESSAGE". Steps: read-setup[:t],
// rgread:N[:PATHS], write-setup:T:R:W:O1, write-nodes:N:R:W:O1:O2:V[:PATHS],
// hardware:F, rights[:USER], dump:K, templates:N:SPECS, load:HEX, unmark,
// mark:PATH, delete:PATH, create[:NAME], ping, print. PATHS separated by ",".
// Through the exports (a false result prints the last error as the error
// line): x-read-setup[:t], x-read-nodes:N[:PATHS], x-write-setup:T:R:W:O1,
// x-write-nodes-ex:SIZE:N:R:W[:PATHS], x-dump:K.
void ClientSetup(const Args& args) {
  NeedArgs(args, 4);
  ReferencePointer<TPlxRemoteServer> server;
  if (args[0] != "-") server = ConnectRemote(args[0], args[1], args[2]);
  ReferencePointer<CPlxClientSetup> setup(new CPlxClientSetup(server.Get()));
  g_registry_handle = ConfigurationTreeHandles().Add(DBIObjectPointer(setup.Get()));
  if (server) g_server_handle = ServerHandles().Add(DBIObjectPointer(server.Get()));
  for (size_t i = 3; i < args.size(); ++i) {
    try {
      RunStep(setup, server.Get(), args[i]);
      std::cout << "ok\t" << SplitList(args[i], ':')[0] << std::endl;
    } catch (const Zantor::ZantorException& e) {
      PrintError(e);
    }
  }
  ConfigurationTreeHandles().Remove(g_registry_handle);
  if (server) {
    ServerHandles().Remove(g_server_handle);
    server->Disconnect(2000);
  }
}

const Command kCommands[] = {
    {"client-setup", "<host[:port]|-> <user> <encoded password|-> STEP...", ClientSetup},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
