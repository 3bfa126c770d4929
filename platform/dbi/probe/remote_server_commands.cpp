// The remote server's commands of group 1 and a remote data set opened and
// fetched, each on a server that the probe connects and logs in.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/probe/packet_print.h"
#include "platform/dbi/probe/remote_connect.h"
#include "platform/dbi/server/item_callback.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

// Prints "item null" or "item HEX" of `size` bytes; size 0 takes the item's
// own size field.
struct ItemPrinter {
  size_t size = 0;

  static void Print(void* user, const void* item, int32_t) {
    const size_t size = static_cast<ItemPrinter*>(user)->size;
    if (item == nullptr) {
      std::cout << "item\tnull" << std::endl;
      return;
    }
    uint32_t own = 0;
    std::memcpy(&own, item, sizeof own);
    std::cout << "item\t" << ToHex(static_cast<const uint8_t*>(item), size != 0 ? size : own) << std::endl;
  }
};

struct Items {
  explicit Items(size_t size) : printer{size}, callback{ItemPrinter::Print, &printer} {}
  ItemPrinter printer;
  TPlxStatisticsCallback callback;
};

// "-": none; else the 16 bytes in hexadecimal.
bool ParseGuid(const std::string& text, Zantor::Guid& out) {
  if (text == "-") return false;
  const std::vector<uint8_t> bytes = FromHex(text);
  if (bytes.size() != sizeof out) throw UsageError("an identifier is 16 bytes in hexadecimal");
  std::memcpy(&out, bytes.data(), sizeof out);
  return true;
}

// "-": no list; "empty": a list of no values; else values separated by commas.
template <class T>
struct ListArgument {
  explicit ListArgument(const std::string& text) {
    if (text == "-") return;
    given = true;
    if (text == "empty") return;
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(',', start);
      values.push_back(static_cast<T>(ToInt(text.substr(start, comma - start))));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const T* Data() const { return given ? values.data() : nullptr; }
  int32_t Count() const { return static_cast<int32_t>(values.size()); }

  bool given = false;
  std::vector<T> values;
};

// A sized record of `size` bytes (at least the size field), its size field
// set and the rest 0xAB; printed as "record HEX".
struct SizedRecord {
  explicit SizedRecord(const std::string& text) : size(static_cast<uint32_t>(ToUInt(text))) {
    bytes.assign(std::max<size_t>(size, sizeof size), 0xAB);
    std::memcpy(bytes.data(), &size, sizeof size);
  }
  void Print() const { std::cout << "record\t" << ToHex(bytes) << std::endl; }

  uint32_t size;
  std::vector<uint8_t> bytes;
};

// The VCA items of `count`: item i holds Values4 = 10i+1, 10i+2, 10i+3,
// DataTime 1000000 + i, ChannelID i + 1, Values32 = 2000 + i, 3000 + i,
// Data48 bytes (i + k) & 0xFF, Values80 = 4000 + i to 7000 + i, Result -1,
// no text. Overrides "I:size=N", "I:time=V", "I:channel=V", "I:text=TEXT"
// (UTF-8; UTF-16 for text encoding 1). The items lie one after the other.
class VcaItems {
 public:
  VcaItems(size_t count, uint8_t encoding, const Args& overrides) : sizes_(count, sizeof(TPlxVCAData)) {
    std::vector<TPlxVCAData> items(count);
    for (size_t i = 0; i < count; ++i) Fill(items[i], i);
    for (const std::string& text : overrides) Override(items, text, encoding);
    size_t total = sizeof(TPlxVCAData);
    for (const size_t size : sizes_) total += size;
    memory_.assign(total / 8 + 1, 0);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
      items[i].Size = static_cast<uint32_t>(sizes_[i]);
      std::memcpy(Bytes() + at, &items[i], std::min(sizes_[i], sizeof(TPlxVCAData)));
      offsets_.push_back(at);
      at += sizes_[i];
    }
  }

  TPlxVCAData* First() { return reinterpret_cast<TPlxVCAData*>(memory_.data()); }
  // "result I VALUE" for each item that holds its result field.
  void PrintResults() {
    for (size_t i = 0; i < offsets_.size(); ++i) {
      if (sizes_[i] < offsetof(TPlxVCAData, Result) + sizeof(int64_t)) continue;
      int64_t result;
      std::memcpy(&result, Bytes() + offsets_[i] + offsetof(TPlxVCAData, Result), sizeof result);
      std::cout << "result\t" << i << "\t" << result << std::endl;
    }
  }

 private:
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(memory_.data()); }

  static void Fill(TPlxVCAData& item, size_t index) {
    const auto i = static_cast<int64_t>(index);
    for (int k = 0; k < 3; ++k) item.Values4[k] = static_cast<int32_t>(10 * i + k + 1);
    item.DataTime = 1000000 + i;
    item.ChannelID = i + 1;
    item.Values32[0] = 2000 + i;
    item.Values32[1] = 3000 + i;
    for (int k = 0; k < 32; ++k) item.Data48[k] = static_cast<uint8_t>((index + k) & 0xFF);
    for (int k = 0; k < 4; ++k) item.Values80[k] = 4000 + 1000 * k + i;
    item.Result = -1;
    item.Text = nullptr;
  }

  void Override(std::vector<TPlxVCAData>& items, const std::string& text, uint8_t encoding) {
    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
      throw UsageError("an item override is I:field=value");
    }
    const size_t index = static_cast<size_t>(ToUInt(text.substr(0, colon)));
    if (index >= items.size()) throw UsageError("no item " + text.substr(0, colon));
    const std::string field = text.substr(colon + 1, equals - colon - 1);
    const std::string value = text.substr(equals + 1);
    TPlxVCAData& item = items[index];
    if (field == "size") {
      sizes_[index] = static_cast<size_t>(ToUInt(value));
    } else if (field == "time") {
      item.DataTime = ToInt(value);
    } else if (field == "channel") {
      item.ChannelID = ToInt(value);
    } else if (field == "text") {
      texts_.push_back(value);
      wide_texts_.push_back(Zantor::Utf8ToWide(value));
      item.Text = encoding == 1 ? static_cast<const void*>(wide_texts_.back().c_str()) : texts_.back().c_str();
    } else {
      throw UsageError("unknown item field: " + field);
    }
  }

  std::vector<size_t> sizes_;
  std::vector<size_t> offsets_;
  std::vector<uint64_t> memory_;
  // Stable addresses for the items' texts.
  std::list<std::string> texts_;
  std::list<std::u16string> wide_texts_;
};

using Operation = std::function<void(TPlxRemoteServer&, const Args&)>;

struct ServerOperation {
  size_t arguments;
  const char* usage;
  Operation run;
};

void PrintOuts(int32_t a, int32_t b, int32_t c, int64_t d) {
  std::cout << "outs\t" << a << "\t" << b << "\t" << c << "\t" << d << std::endl;
}

const std::map<std::string, ServerOperation>& Operations() {
  static const std::map<std::string, ServerOperation> operations = {
      {"ping", {1, "SIZE", [](TPlxRemoteServer& s, const Args& a) { s.Ping(static_cast<int32_t>(ToInt(a[0]))); }}},
      {"server-info", {1, "SIZE",
                       [](TPlxRemoteServer& s, const Args& a) {
                         SizedRecord record(a[0]);
                         s.GetServerInfo(reinterpret_cast<TPlxServerInfo*>(record.bytes.data()));
                         record.Print();
                       }}},
      {"date-time", {1, "SIZE",
                     [](TPlxRemoteServer& s, const Args& a) {
                       SizedRecord record(a[0]);
                       s.GetDateTimeInfo(reinterpret_cast<TPlxDateTimeInfo*>(record.bytes.data()));
                       record.Print();
                     }}},
      {"directory", {5, "SIZE REQUEST TEXT1|- TEXT2|- HEX|-",
                     [](TPlxRemoteServer& s, const Args& a) {
                       const std::u16string text1 = Zantor::Utf8ToWide(a[2]);
                       const std::u16string text2 = Zantor::Utf8ToWide(a[3]);
                       const std::vector<uint8_t> block = FromHex(a[4]);
                       TPlxDirectoryAccess record{};
                       record.Size = static_cast<uint32_t>(ToUInt(a[0]));
                       record.Request = static_cast<int32_t>(ToInt(a[1]));
                       record.Text1 = a[2] == "-" ? nullptr : text1.c_str();
                       record.Text2 = a[3] == "-" ? nullptr : text2.c_str();
                       record.Data = a[4] == "-" ? nullptr : block.data();
                       record.DataLength = static_cast<uint32_t>(block.size());
                       s.CheckDirectoryAccess(&record);
                       std::cout << "results\t" << record.Results[0] << "\t" << record.Results[1] << "\t"
                                 << record.Results[2] << "\t" << record.Results[3] << std::endl;
                     }}},
      {"dbe-file", {6, "OPERATION ID|- TEXT VALUE P1 P2",
                    [](TPlxRemoteServer& s, const Args& a) {
                      Items items(sizeof(TPlxDbeFileInfo));
                      Zantor::Guid id;
                      const bool with_id = ParseGuid(a[1], id);
                      TPlxFileOperationResult result{};
                      s.DbeFileOperation(&result, &items.callback, static_cast<int32_t>(ToInt(a[0])),
                                         with_id ? &id : nullptr, Zantor::Utf8ToWide(a[2]), ToInt(a[3]),
                                         static_cast<int32_t>(ToInt(a[4])), static_cast<int32_t>(ToInt(a[5])));
                      std::cout << "result\t" << ToHex(result.Data, sizeof result.Data) << std::endl;
                    }}},
      {"ring", {3, "P1 P2 P3",
                [](TPlxRemoteServer& s, const Args& a) {
                  Items items(sizeof(TPlxRingBufferStatistics));
                  int32_t o1 = 0, o2 = 0, o3 = 0;
                  int64_t o4 = 0;
                  s.GetRingBufferStatistics(&o1, &o2, &o3, &o4, &items.callback, static_cast<int32_t>(ToInt(a[0])),
                                            static_cast<int32_t>(ToInt(a[1])), ToInt(a[2]));
                  PrintOuts(o1, o2, o3, o4);
                }}},
      {"ring-ex", {3, "P1 LIST|-|empty P2",
                   [](TPlxRemoteServer& s, const Args& a) {
                     Items items(sizeof(TPlxRingBufferStatisticsEx));
                     const ListArgument<int32_t> list(a[1]);
                     int32_t o1 = 0, o2 = 0, o3 = 0;
                     int64_t o4 = 0;
                     s.GetRingBufferStatisticsEx(&o1, &o2, &o3, &o4, &items.callback,
                                                 static_cast<int32_t>(ToInt(a[0])), list.Count(), list.Data(),
                                                 static_cast<int32_t>(ToInt(a[2])));
                     PrintOuts(o1, o2, o3, o4);
                   }}},
      {"media", {1, "LIST|-|empty",
                 [](TPlxRemoteServer& s, const Args& a) {
                   Items items(PLXDBI_MEDIA_CHANNEL_STATISTICS_SIZE);
                   const ListArgument<int64_t> list(a[0]);
                   int64_t out = 0;
                   s.GetMediaChannelStatistics(&items.callback, &out, list.Count(), list.Data());
                   std::cout << "out\t" << out << std::endl;
                 }}},
      {"archive", {1, "HEX (32 bytes per item)",
                   [](TPlxRemoteServer& s, const Args& a) {
                     const std::vector<uint8_t> bytes = FromHex(a[0]);
                     std::vector<TDbeSetArchiveLevelDesc> items(bytes.size() / sizeof(TDbeSetArchiveLevelDesc));
                     if (!items.empty()) std::memcpy(items.data(), bytes.data(), items.size() * sizeof items[0]);
                     s.DbeSetArchiveLevel(static_cast<int32_t>(items.size()), items.data());
                   }}},
      {"machine-info", {1, "KIND",
                        [](TPlxRemoteServer& s, const Args& a) {
                          int32_t size = -1;
                          const void* data = s.GetLocalMachineInfo(static_cast<int32_t>(ToInt(a[0])), &size);
                          std::cout << "size\t" << size << std::endl;
                          std::cout << "data\t"
                                    << (data == nullptr ? "null" : ToHex(static_cast<const uint8_t*>(data), size))
                                    << std::endl;
                          std::cout << "held\t" << TDBIBufferList::Count(data) << std::endl;
                          TDBIBufferList::Release(data);
                        }}},
      {"machine-data", {2, "KIND HEX|fill:N",
                        [](TPlxRemoteServer& s, const Args& a) {
                          std::vector<uint8_t> data;
                          if (a[1].rfind("fill:", 0) == 0) {
                            data.resize(static_cast<size_t>(ToUInt(a[1].substr(5))));
                            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
                          } else {
                            data = FromHex(a[1]);
                          }
                          int32_t out = 0;
                          s.SendLocalMachineData(static_cast<int32_t>(ToInt(a[0])), static_cast<int32_t>(data.size()),
                                                 data.data(), &out);
                          std::cout << "out\t" << out << std::endl;
                        }}},
      {"vca", {3, "WANT ENCODING COUNT [I:size=N|I:time=V|I:channel=V|I:text=TEXT...]",
               [](TPlxRemoteServer& s, const Args& a) {
                 const auto encoding = static_cast<uint8_t>(ToUInt(a[1]));
                 VcaItems items(static_cast<size_t>(ToUInt(a[2])), encoding, Args(a.begin() + 3, a.end()));
                 s.StoreVCAData(items.First(), static_cast<int32_t>(ToInt(a[2])), static_cast<uint8_t>(ToUInt(a[0])),
                                encoding);
                 items.PrintResults();
               }}},
      {"query", {2, "VALUE ID|-",
                 [](TPlxRemoteServer& s, const Args& a) {
                   Items items(0);
                   Zantor::Guid id;
                   const bool with_id = ParseGuid(a[1], id);
                   s.QueryRecords(&items.callback, static_cast<int32_t>(ToInt(a[0])), with_id ? &id : nullptr);
                 }}},
      {"transfer", {3, "PATH ID NAME",
                    [](TPlxRemoteServer& s, const Args& a) {
                      Zantor::Guid id;
                      if (!ParseGuid(a[1], id)) throw UsageError("transfer needs an identifier");
                      s.TransferFile(Zantor::Utf8ToWide(a[0]), id, Zantor::Utf8ToWide(a[2]));
                    }}},
      {"file-group", {2, "ID VALUE",
                      [](TPlxRemoteServer& s, const Args& a) {
                        Zantor::Guid id;
                        if (!ParseGuid(a[0], id)) throw UsageError("file-group needs an identifier");
                        s.FileGroupOperation(id, static_cast<int32_t>(ToInt(a[1])));
                      }}},
      {"options", {1, "VALUE",
                   [](TPlxRemoteServer& s, const Args& a) { s.SetOptions(static_cast<int32_t>(ToInt(a[0]))); }}},
      {"bandwidth", {1, "VALUE",
                     [](TPlxRemoteServer& s, const Args& a) {
                       s.LimitBandwidth(static_cast<int32_t>(ToInt(a[0])));
                     }}},
  };
  return operations;
}

// server-command <host> <user> <password> <name> [args]: connects and logs
// in, runs the command and prints its items ("item null" before the request,
// then "item HEX"), its outputs and "done", or "error CLASS CODE MESSAGE".
void ServerCommand(const Args& args) {
  NeedArgs(args, 4);
  const auto found = Operations().find(args[3]);
  if (found == Operations().end()) throw UsageError("unknown server command: " + args[3]);
  const Args arguments(args.begin() + 4, args.end());
  if (arguments.size() < found->second.arguments) {
    throw UsageError(args[3] + " " + found->second.usage);
  }
  const ReferencePointer<TPlxRemoteServer> server = ConnectRemote(args[0], args[1], args[2]);
  try {
    found->second.run(*server, arguments);
    std::cout << "done" << std::endl;
  } catch (const Zantor::ZantorException& e) {
    PrintError(e);
  }
  server->Disconnect(2000);
}

// dataset <host> <user> <password> <statement> [--async]: a data set of the
// server opened with mode 0 ("open HANDLE COUNT", "field I TABLE.FIELD TYPE
// ATTRIBUTE1 ATTRIBUTE2"), its first rows fetched with a packet of the server
// and printed, then "closed". --async requires the server's asynchronous
// requests, so that the data set opens on a channel of its own.
void DataSet(const Args& args) {
  NeedArgs(args, 4);
  bool async = false;
  for (size_t i = 4; i < args.size(); ++i) {
    if (args[i] != "--async") throw UsageError("unknown option: " + args[i]);
    async = true;
  }
  const ReferencePointer<TPlxRemoteServer> server = ConnectRemote(args[0], args[1], args[2]);
  std::cout << "async\t" << (server->AsyncRequests() ? 1 : 0) << std::endl;
  if (async && !server->AsyncRequests()) {
    std::cout << "the server takes no asynchronous requests" << std::endl;
    server->Disconnect(2000);
    throw ExitCode(1);
  }
  try {
    const ReferencePointer<TPlxDataSet> data_set = server->CreateDataSet();
    const ReferencePointer<TPlxDataPacket> packet = server->CreateDataPacket();
    data_set->OpenStatement(args[3], 0);
    std::cout << "open\t" << data_set->OpenHandle() << "\t" << data_set->Count() << std::endl;
    {
      Zantor::ScopedLock guard(data_set->Lock());
      for (size_t i = 0; i < data_set->Count(); ++i) {
        const TSQLFieldDef& field = data_set->Field(i);
        std::cout << "field\t" << i << "\t" << field.TableName << "." << field.FieldName << "\t" << field.Type
                  << "\t" << field.Attribute1 << "\t" << field.Attribute2 << std::endl;
      }
    }
    constexpr int32_t kFirstRows = 2;
    packet->Fetch(*data_set, kStatementUtf8, nullptr, kFirstRows, nullptr, {});
    TPlxDataPacketState state{};
    std::cout << "wait\t" << (packet->WaitForTransfer(state, -1) ? 1 : 0) << std::endl;
    PrintRecords(*packet);
    packet->Reset(0);
    data_set->DoClose();
    std::cout << "closed" << std::endl;
  } catch (const Zantor::ZantorException& e) {
    PrintError(e);
  }
  server->Disconnect(2000);
}

std::string ServerCommandUsage() {
  std::string usage = "<host[:port]> <user> <encoded password|-> <name> [args] (";
  bool first = true;
  for (const auto& [name, operation] : Operations()) {
    usage += (first ? "" : ", ") + name + " " + operation.usage;
    first = false;
  }
  return usage + ")";
}

const std::string kServerCommandUsage = ServerCommandUsage();

const Command kCommands[] = {
    {"server-command", kServerCommandUsage.c_str(), ServerCommand},
    {"dataset", "<host[:port]> <user> <encoded password|-> <statement> [--async]", DataSet},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
