// A remote data set and packet: connect and log in, open a statement, fetch,
// then a script of transfer steps.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/probe/packet_print.h"
#include "platform/dbi/probe/remote_connect.h"
#include "platform/dbi/server/remote_data_packet.h"
#include "platform/dbi/server/remote_data_set.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

// An open data set that is not a remote one.
class OtherDataSet : public TPlxDataSet {
 public:
  OtherDataSet() { SetOpenHandle(1); }
  void Open(int32_t) override {}
  void CloseCursor() override {}
  int32_t Kind() const override { return kLocalKind; }
  TPlxServer* Server() const override { return nullptr; }
};

// "-" or MaxRecords,MaxBytes,MaxTime,MinRecords,MinBytes,MinTime,Step.
bool ParseParams(const std::string& text, TPlxFetchParams& params) {
  if (text == "-") return false;
  std::vector<int32_t> values;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    values.push_back(static_cast<int32_t>(ToInt(text.substr(start, comma - start))));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != 7) throw UsageError("params: MaxRecords,MaxBytes,MaxTime,MinRecords,MinBytes,MinTime,Step");
  params = {static_cast<int32_t>(sizeof params), values[0], values[1], values[2], values[3], values[4], values[5],
            values[6]};
  return true;
}

// The step's parts "name:a:b..." (at most `count`, the last keeping its
// colons), missing ones empty.
Args Parts(const std::string& step, size_t count) {
  Args parts;
  size_t start = 0;
  while (parts.size() + 1 < count) {
    const size_t colon = step.find(':', start);
    if (colon == std::string::npos) break;
    parts.push_back(step.substr(start, colon - start));
    start = colon + 1;
  }
  parts.push_back(step.substr(start));
  parts.resize(count);
  return parts;
}

// The pending handle: -1, 0 (a wait's zeroed state) or "pending".
std::string PendingText(int32_t handle) { return handle == -1 || handle == 0 ? std::to_string(handle) : "pending"; }

class Script {
 public:
  Script(TPlxRemoteDataSet& data_set, TPlxRemoteDataPacket& packet, const TPlxFetchParams* params)
      : data_set_(data_set), packet_(packet), params_(params) {}

  // Prints "error CLASS CODE MESSAGE" for a failing step and goes on.
  void Run(const std::string& step) {
    try {
      Step(step);
    } catch (const Zantor::ZantorException& e) {
      PrintError(e);
    }
  }

 private:
  // HEX bytes, "last" the packet's last record's bookmark, "-" none.
  TPlxBookmark Bookmark(const std::string& text) {
    if (text == "last") {
      Zantor::ScopedLock guard(packet_.Lock());
      const TPlxRecord record = packet_.RecordAt(-1);
      const auto* bytes = static_cast<const uint8_t*>(record.Bookmark.Bookmark);
      bookmark_.assign(bytes, bytes + record.Bookmark.Size);
    } else {
      bookmark_ = FromHex(text);
    }
    if (bookmark_.empty()) return {};
    return {static_cast<int32_t>(bookmark_.size()), bookmark_.data()};
  }

  void PrintState(const TPlxDataPacketState& state) {
    std::cout << "state\t" << state.Status << "\t" << state.RecordCount << "\t" << state.FieldCount << "\t"
              << state.Step << "\t" << PendingText(state.PendingTransfer) << "\t"
              << int(state.Backward) << std::endl;
  }

  void Started() { std::cout << "started" << std::endl; }

  void Step(const std::string& step) {
    const std::string name = step.substr(0, step.find(':'));
    if (name == "wait") {
      const Args a = Parts(step, 2);
      TPlxDataPacketState state{};
      const bool accepted = packet_.WaitForTransfer(state, a[1].empty() ? -1 : static_cast<int32_t>(ToInt(a[1])));
      std::cout << "wait\t" << (accepted ? 1 : 0) << std::endl;
      PrintState(state);
      if (accepted) PrintRecords(packet_);
    } else if (name == "state") {
      TPlxDataPacketState state{};
      packet_.State(state);
      PrintState(state);
    } else if (name == "fetch") {
      const Args a = Parts(step, 3);
      packet_.Fetch(data_set_, kStatementUtf8, nullptr, static_cast<int32_t>(ToInt(a[1])), params_, Bookmark(a[2]));
      Started();
    } else if (name == "fetch-other") {
      const Args a = Parts(step, 2);
      const ReferencePointer<OtherDataSet> other(new OtherDataSet);
      packet_.Fetch(*other, kStatementUtf8, nullptr, static_cast<int32_t>(ToInt(a[1])), params_, {});
      Started();
    } else if (name == "locate") {
      const Args a = Parts(step, 3);
      packet_.LocateBookmark(data_set_, Bookmark(a[2]), static_cast<int32_t>(ToInt(a[1])), params_);
      Started();
    } else if (name == "where") {
      const Args a = Parts(step, 4);
      const TPlxBookmark position = Bookmark(a[2]);
      packet_.LocateWhere(data_set_, kStatementUtf8, a[3].c_str(), static_cast<int32_t>(ToInt(a[1])), params_,
                          position);
      Started();
    } else if (name == "execute") {
      const Args a = Parts(step, 3);
      packet_.ExecuteSql(kStatementUtf8, a[2].c_str(), static_cast<int32_t>(ToInt(a[1])), params_, {});
      Started();
    } else if (name == "abort") {
      const Args a = Parts(step, 3);
      Zantor::ScopedLock guard(packet_.Lock());
      if (packet_.PendingTransfer() != TPlxDataPacket::kNoTransfer) {
        packet_.Abort(a[1] == "soft", a[2].empty() ? 0 : static_cast<int32_t>(ToInt(a[2])));
      }
      std::cout << "aborted" << std::endl;
    } else if (name == "reset") {
      const Args a = Parts(step, 2);
      packet_.Reset(a[1].empty() ? 0 : static_cast<int32_t>(ToInt(a[1])));
      std::cout << "reset" << std::endl;
    } else if (name == "close") {
      data_set_.DoClose();
      std::cout << "closed" << std::endl;
    } else {
      throw UsageError("unknown step: " + step);
    }
  }

  TPlxRemoteDataSet& data_set_;
  TPlxRemoteDataPacket& packet_;
  const TPlxFetchParams* params_;
  std::vector<uint8_t> bookmark_;
};

// packet-remote <host> <user> <password> <statement|-> <kind|-> [params|-]
// [step...]: connects and logs in ("connect RESULT"; the password encoded,
// "-" none), opens the statement on a remote data set ("open HANDLE FIELDS"),
// fetches with the kind and the params, then runs the steps (by default
// "wait"): wait[:MS] ("wait 0|1", "state STATUS COUNT FIELDS STEP
// -1|pending BACKWARD", then the rows when accepted), state, fetch:KIND[:HEX|last],
// fetch-other:KIND (a data set that is not remote), locate:MODE:HEX|last,
// where:TYPE:HEX|last|-:CONDITION, execute:KIND:SQL, abort:soft|hard[:WAIT],
// reset[:WAIT], close. A failing step prints "error CLASS CODE MESSAGE". At
// the end the packet is reset and the data set closed before the disconnect.
void PacketRemote(const Args& args) {
  NeedArgs(args, 5);
  TPlxFetchParams given{};
  const TPlxFetchParams* params = args.size() > 5 && ParseParams(args[5], given) ? &given : nullptr;
  const ReferencePointer<TPlxRemoteServer> server = ConnectRemote(args[0], args[1], args[2]);

  const ReferencePointer<TPlxRemoteDataSet> data_set(new TPlxRemoteDataSet(server.Get()));
  const ReferencePointer<TPlxRemoteDataPacket> packet(new TPlxRemoteDataPacket(server.Get()));
  Script script(*data_set, *packet, params);
  if (args[3] != "-") {
    data_set->OpenStatement(args[3], 0);
    std::cout << "open\t" << data_set->OpenHandle() << "\t" << data_set->Count() << std::endl;
  }
  if (args[4] != "-") script.Run("fetch:" + args[4] + ":-");
  if (args.size() <= 6) {
    script.Run("wait");
  } else {
    for (size_t i = 6; i < args.size(); ++i) script.Run(args[i]);
  }
  packet->Reset(0);
  data_set->DoClose();
  server->Disconnect(2000);
}

const Command kCommands[] = {
    {"packet-remote",
     "<host[:port]> <user> <encoded password|-> <statement|-> <kind|-> [params|-] [step...] "
     "(steps: wait[:ms] state fetch:kind[:hex|last] fetch-other:kind locate:mode:hex|last where:type:hex|last|-:condition "
     "execute:kind:sql abort:soft|hard[:wait] reset[:wait] close)",
     PacketRemote},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
