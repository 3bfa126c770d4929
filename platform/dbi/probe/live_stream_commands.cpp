// The live stream client on a logged-in remote server, driven step by step:
// open, the stream commands, frames taken and acknowledged, options, generic
// data and closing.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/probe/probe.h"
#include "platform/dbi/probe/probe_server.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/plx_live_stream.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

namespace live = MRVLiveStream;
using Clock = std::chrono::steady_clock;
using Zantor::ReferencePointer;

std::mutex print_lock;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_lock);
  std::cout << line << std::endl;
}

class PrintingCallback : public Zantor::ReferenceBaseClass<live::ILiveStreamGenericDataCallback> {
 public:
  void OnGenericData(uint32_t value_a, uint32_t value_b, const uint8_t* data, uint32_t length,
                     uint32_t reserved) override {
    Print("generic\t" + std::to_string(value_a) + "\t" + std::to_string(value_b) + "\t" + ToHex(data, length) + "\t" +
          std::to_string(length) + "\t" + std::to_string(reserved));
  }
};

// "record VALUE4 MCID VALUE16 VALUE20 VALUE40 VALUE44 KIND MEDIATYPE WIDTH
// HEIGHT FRAMETYPE DATAHEX" ("-" for the block fields without a block); the
// record's packet is given back to the buffer list.
void PrintRecord(const live::TLiveStreamData& record) {
  std::string line = "record\t" + std::to_string(record.value4) + "\t" + std::to_string(record.mediaChannelId) + "\t" +
                     std::to_string(record.value16) + "\t" + std::to_string(record.value20) + "\t" +
                     std::to_string(record.value40) + "\t" + std::to_string(record.value44);
  if (record.blockHeader == nullptr) {
    Print(line + "\t-\t-\t-\t-\t-\t-");
    return;
  }
  live::TVideoFrameHeader frame{};
  const uint32_t own = record.blockHeader->headerLength > sizeof(live::TMediaBlockHeader)
                           ? record.blockHeader->headerLength - uint32_t(sizeof(live::TMediaBlockHeader))
                           : 0;
  std::memcpy(&frame, record.ownHeader, std::min<size_t>(own, sizeof frame));
  line += "\t" + std::to_string(record.blockHeader->kind) + "\t" + std::to_string(record.blockHeader->mediaType) +
          "\t" + std::to_string(frame.width) + "\t" + std::to_string(frame.height) + "\t" +
          std::to_string(frame.frameType) + "\t" + ToHex(record.data, record.dataSize);
  Print(line);
  TDBIBufferList::Release(record.blockHeader);
}

class Run {
 public:
  Run(TPlxLiveStream& stream, const Plx::TLiveStreamDescriptor& descriptor, const live::TStreamParameter* parameter)
      : stream_(stream), descriptor_(descriptor), parameter_(parameter) {}

  void Step(const std::string& step) {
    RunStep(step, [this](const std::string& name, const std::string& text) { Do(name, text); }, Print);
  }

 private:
  void Do(const std::string& name, const std::string& step) {
    if (name == "open") {
      compat::Event* event = nullptr;
      uint32_t task_value = 0;
      stream_.Open(descriptor_, 0, event, task_value, parameter_);
      Print("open\t" + std::to_string(task_value) + "\t" + (event != nullptr ? "event" : "-"));
    } else if (name == "start") {
      stream_.Start();
      Print("start");
    } else if (name == "stop") {
      stream_.Stop();
      Print("stop");
    } else if (name == "restart") {
      stream_.RestartStream();
      Print("restart");
    } else if (name == "peek") {
      stream_.PeekPicture();
      Print("peek");
    } else if (name == "get") {
      Get();
    } else if (name == "done") {
      const Args parts = SplitStep(step, 4);
      stream_.DoneData(uint8_t(ToInt(parts[1])), int32_t(ToInt(parts[2])), uint64_t(ToInt(parts[3])));
      Print("done");
    } else if (name == "option") {
      const Args parts = SplitStep(step, 3);
      stream_.SetOptions(int32_t(ToInt(parts[1])), uintptr_t(ToInt(parts[2])));
      Print("option\t" + parts[1]);
    } else if (name == "dsp") {
      const std::vector<uint8_t> bytes = FromHex(SplitStep(step, 2)[1]);
      Zantor::Buffer::PtrType answer;
      if (stream_.SendSynchDSPCommand(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), answer)) {
        Print("dsp\t" + ToHex(answer->Data() + answer->ReadOffset(), answer->Remaining()));
      } else {
        Print("dsp\tfalse");
      }
    } else if (name == "config") {
      stream_.SetDSPConfigMode(int32_t(ToInt(SplitStep(step, 2)[1])));
      Print("config");
    } else if (name == "modify") {
      const std::vector<uint8_t> bytes = FromHex(SplitStep(step, 2)[1]);
      live::TStreamParameter parameter{};
      std::memcpy(&parameter, bytes.data(), std::min(bytes.size(), sizeof parameter));
      stream_.ModifyStreamParameter(parameter);
      Print("modify");
    } else if (name == "send-task") {
      std::vector<uint8_t> bytes = FromHex(SplitStep(step, 2)[1]);
      bytes.resize(48);
      stream_.SetOptions(TPlxLiveStream::kOptionSendTask, reinterpret_cast<uintptr_t>(bytes.data()));
      Print("send-task\t" + ToHex(TaskBytes()));
    } else if (name == "refresh-task") {
      stream_.SetOptions(TPlxLiveStream::kOptionRefreshTask, 0);
      Print("refresh-task\t" + ToHex(TaskBytes()));
    } else if (name == "generic") {
      const bool on = SplitStep(step, 2)[1] == "ON";
      stream_.SetGenericDataCallback(on ? live::kGenericRegister : live::kGenericUnregister, callback_);
      Print(std::string("generic\t") + (on ? "ON" : "OFF"));
    } else if (name == "expect") {
      const Args parts = SplitStep(step, 3);
      Expect(uint64_t(ToInt(parts[1])), Clock::now() + std::chrono::milliseconds(ToInt(parts[2])));
    } else if (name == "close") {
      stream_.Close(true);
      Print("close");
    } else {
      throw UsageError("unknown step: " + step);
    }
  }

  // Every record until GetData answers false; then "nodata BLOCK FRAME
  // REGISTERED": whether the record's block and frame header pointers are set
  // and whether the packet of the block before the frame header is still
  // registered.
  void Get() {
    for (;;) {
      live::TLiveStreamData record;
      std::memset(&record, 0, sizeof record);
      if (!stream_.GetData(record)) {
        const void* block = record.ownHeader != nullptr ? record.ownHeader - sizeof(live::TMediaBlockHeader) : nullptr;
        Print(std::string("nodata\t") + (record.blockHeader != nullptr ? "block" : "-") + "\t" +
              (record.ownHeader != nullptr ? "frame" : "-") + "\t" +
              (block != nullptr && TDBIBufferList::Contains(block) ? "1" : "0"));
        return;
      }
      PrintRecord(record);
    }
  }

  std::vector<uint8_t> TaskBytes() {
    const live::TLiveStreamTask task = stream_.Client()->Task();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&task);
    return std::vector<uint8_t>(bytes, bytes + sizeof task);
  }

  // Until the client's admission has seen `count` packets: "admitted COUNT".
  void Expect(uint64_t count, Clock::time_point deadline) {
    const ReferencePointer<live::MRVLiveStreamClientTCP> client = stream_.Client();
    uint64_t seen = client ? client->AdmittedPackets() : 0;
    while (client && seen < count && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = client->AdmittedPackets();
    }
    Print("admitted\t" + std::to_string(seen));
  }

  TPlxLiveStream& stream_;
  const Plx::TLiveStreamDescriptor descriptor_;
  const live::TStreamParameter* parameter_;
  ReferencePointer<live::ILiveStreamGenericDataCallback> callback_{new PrintingCallback};
};

// Prints "connect RESULT", then per step: "open TASKVALUE event", the step's
// name ("option N", "send-task TASKHEX", "refresh-task TASKHEX", "generic
// ON|OFF"), a "record ..." line per frame of get and "nodata BLOCK
// FRAME REGISTERED" after them, "dsp ANSWERHEX|false", "admitted COUNT" after
// expect, a "generic A B DATAHEX LENGTH 0" line per generic data call, and
// "error STEP CLASS CODE MESSAGE" for a failed step. The stream's last
// reference goes at the end, closed or not.
void Live(const Args& args) {
  NeedArgs(args, 4);
  const std::vector<uint8_t> descriptor_bytes = FromHex(args[3]);
  Plx::TLiveStreamDescriptor descriptor{};
  std::memcpy(&descriptor, descriptor_bytes.data(), std::min(descriptor_bytes.size(), sizeof descriptor));
  size_t first_step = 4;
  live::TStreamParameter parameter{};
  const live::TStreamParameter* given = nullptr;
  if (args.size() > 5 && args[4] == "--param") {
    const std::vector<uint8_t> bytes = FromHex(args[5]);
    std::memcpy(&parameter, bytes.data(), std::min(bytes.size(), sizeof parameter));
    given = &parameter;
    first_step = 6;
  }
  const ReferencePointer<TPlxRemoteServer> server = NewProbeServer(args[0], args[1], args[2]);
  Print("connect\t" + std::to_string(server->Connect(nullptr, nullptr)));
  {
    ReferencePointer<TPlxLiveStream> stream(new TPlxLiveStream(server.Get()));
    Run run(*stream, descriptor, given);
    for (size_t i = first_step; i < args.size(); ++i) run.Step(args[i]);
  }
  Print("released");
  server->Disconnect(2000);
}

const Command kCommands[] = {
    {"live",
     "<host[:port]> <user> <encoded password> <descriptor hex> [--param HEX] "
     "[open|start|stop|restart|peek|get|done:KIND:MODE:VALUE|option:N:V|dsp:HEX|config:M|modify:HEX|"
     "send-task:HEX|refresh-task|generic:ON|OFF|expect:N:MS|close]...",
     Live},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
