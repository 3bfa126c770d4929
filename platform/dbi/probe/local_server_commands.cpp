// The local server over a backup or recorder-card file: connect, a statement
// through a data set and a packet, the two machine records and the metadata.
#include <iostream>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/fetch_command.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/probe/packet_print.h"
#include "platform/dbi/server/local_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

// Requests the thread's stop after `stop_after` progress reports.
class StoppingThread : public TLocalConnectThread {
 public:
  StoppingThread(TPlxLocalServer& server, int64_t stop_after) : TLocalConnectThread(server), stop_after_(stop_after) {}
  void SetProgressPosition(uint64_t position) override {
    TLocalConnectThread::SetProgressPosition(position);
    if (++reports_ == stop_after_) Thread::Stop();
  }

 private:
  int64_t reports_ = 0;
  int64_t stop_after_;
};

class ProbeLocalServer : public TPlxLocalServer {
 public:
  ProbeLocalServer(int64_t stop_after)
      : TPlxLocalServer(u"local", stop_after >= 0 ? new StoppingThread(*this, stop_after) : nullptr) {}
};

// A record of `size` bytes in a larger buffer of 0xEE bytes; prints the
// record's bytes and 16 more.
template <class Record, class Fill>
void PrintRecord(const char* name, uint32_t size, Fill fill) {
  std::vector<uint8_t> bytes(size_t(size) + 16 + sizeof(uint32_t), 0xEE);
  auto* record = reinterpret_cast<Record*>(bytes.data());
  record->Size = size;
  fill(record);
  bytes.resize(std::max<size_t>(size, sizeof(uint32_t)) + 16);
  std::cout << name << " " << ToHex(bytes) << "\n";
}

// One fetch of the statement's first rows through a data set and a packet.
void RunStatement(TPlxLocalServer& server, const std::string& statement, int32_t max_records) {
  const ReferencePointer<TPlxDataSet> data_set = server.CreateDataSet();
  data_set->OpenStatement(statement, 0);
  const ReferencePointer<TPlxDataPacket> packet = server.CreateDataPacket();
  TPlxFetchParams params{};
  params.Size = sizeof params;
  params.MaxRecords = max_records;
  packet->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
  TPlxDataPacketState state{};
  const bool accepted = packet->WaitForTransfer(state, -1);
  std::cout << "accepted " << (accepted ? 1 : 0) << "\n";
  PrintRecords(*packet);
  data_set->DoClose();
}

// local FILE [--key HEX] [--sql STATEMENT] [--sql-file PATH] [--max N] [--info SIZE]
// [--time SIZE] [--metadata KIND] [--stop-after N]: "connect R", "connected
// C reason -1", then what the options ask for; an EDBI error ends with
// "error CLASS CODE TEXT" and exit code 1.
void Local(const Args& args) {
  NeedArgs(args, 1);
  std::vector<uint8_t> key;
  bool with_key = false;
  std::string statement;
  int32_t max_records = 1000;
  int64_t stop_after = -1;
  std::vector<std::pair<std::string, int64_t>> steps;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--key") {
      key = FromHex(value);
      with_key = true;
    } else if (option == "--sql") {
      statement = value;
    } else if (option == "--sql-file") {
      // A statement longer than a command line argument may be.
      const std::vector<uint8_t> bytes = ReadFileBytes(value);
      statement.assign(bytes.begin(), bytes.end());
    } else if (option == "--max") {
      max_records = static_cast<int32_t>(ToInt(value));
    } else if (option == "--stop-after") {
      stop_after = ToInt(value);
    } else if (option == "--info" || option == "--time" || option == "--metadata") {
      steps.emplace_back(option, ToInt(value));
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  const ReferencePointer<ProbeLocalServer> server(new ProbeLocalServer(stop_after));
  server->SetFileParams(Zantor::Utf8ToWide(args[0]), with_key ? key.data() : nullptr,
                        static_cast<int32_t>(key.size()));
  std::cout << "connect " << server->Connect(nullptr, nullptr) << "\n";
  int32_t reason = 0;
  const bool connected = server->Connected(&reason);
  std::cout << "connected " << (connected ? 1 : 0) << " reason " << reason << "\n";
  try {
    if (!statement.empty()) RunStatement(*server, statement, max_records);
    for (const auto& [step, value] : steps) {
      if (step == "--info") {
        PrintRecord<TPlxServerInfo>("info", uint32_t(value), [&](TPlxServerInfo* r) { server->GetServerInfo(r); });
      } else if (step == "--time") {
        PrintRecord<TPlxDateTimeInfo>("time", uint32_t(value),
                                      [&](TPlxDateTimeInfo* r) { server->GetDateTimeInfo(r); });
      } else {
        uint8_t information[32];
        std::fill(std::begin(information), std::end(information), 0xEE);
        int32_t valid = 0;
        const Zantor::Buffer::PtrType block = server->ReadMetaData(static_cast<int32_t>(value), information, &valid);
        std::cout << "metadata valid " << valid << " information " << ToHex(information, sizeof information)
                  << " size " << (block ? block->DataSize() : 0) << " data "
                  << (block ? ToHex(block->Data(), block->DataSize()) : std::string("-")) << "\n";
      }
    }
  } catch (const Zantor::ZantorException& e) {
    std::cout << "error " << e.ClassValue() << " " << e.ErrorCode() << " " << e.Message() << "\n";
    server->Disconnect(-1);
    throw ExitCode(1);
  }
  server->Disconnect(-1);
}

const Command kCommands[] = {
    {"local",
     "<file> [--key <hex>] [--sql <statement>] [--sql-file <path>] [--max <records>] [--info <size>] [--time <size>] "
     "[--metadata <kind>] [--stop-after <reports>]",
     Local},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
