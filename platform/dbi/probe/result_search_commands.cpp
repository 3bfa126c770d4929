// The time line scanner and the metadata object searches on remote servers.
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/probe/remote_connect.h"
#include "platform/dbi/probe/search_args.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Zantor::TZantorDateTime;

constexpr auto kDeadline = std::chrono::seconds(60);

uint64_t Ms(const TZantorDateTime& time) { return time.UTCMilliseconds(); }

// "-" is no server.
Zantor::ReferencePointer<TPlxRemoteServer> Connect(const Args& args) {
  if (args[0] == "-") return {};
  return ConnectRemote(args[0], args[1], args[2]);
}

// What a callback handed over: the pointer, the count and a copy of the items.
template <class Item>
struct Delivery {
  std::mutex lock;
  int calls = 0;
  const Item* first = nullptr;
  int32_t count = 0;
  std::vector<Item> items;

  static void Take(void* user, const Item* first, int32_t count) {
    auto* self = static_cast<Delivery*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    ++self->calls;
    self->first = first;
    self->count = count;
    if (first != nullptr) self->items.assign(first, first + count);
  }

  // "callback COUNT", the items, then the two releases of the pointer
  // ("release 1", then "release 0"); "no-callback" when none came.
  template <class Print>
  void Report(Print print) {
    std::lock_guard<std::mutex> guard(lock);
    if (calls == 0) {
      std::cout << "no-callback" << std::endl;
      return;
    }
    std::cout << "callback\t" << count << "\t" << (first == nullptr ? "null" : "items") << std::endl;
    for (const Item& item : items) print(item);
    if (first != nullptr) {
      std::cout << "release\t" << TDBIBufferList::Release(first) << std::endl;
      std::cout << "release\t" << TDBIBufferList::Release(first) << std::endl;
    }
  }
};

// Waits until the job holds `items` items or has ended, then stops or aborts it.
template <class Job>
void InterruptAfter(Job& job, size_t items, bool abort) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (job.ItemCount() < items && !job.Wait(0)) {
    if (std::chrono::steady_clock::now() > deadline) throw ExitCode(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (abort) {
    job.Abort();
    std::cout << "aborted" << std::endl;
  } else {
    job.Stop();
    std::cout << "stopped" << std::endl;
  }
}

// <host|-> <user> <password> [from] [to] [--channels L] [--types L] [--stop-after-chunks N] [--abort]
void TimeLine(const Args& args) {
  NeedArgs(args, 3);
  std::vector<std::string> times;
  std::vector<int64_t> channels, types;
  int chunks = -1;
  bool abort = false;
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--abort") {
      abort = true;
    } else if (a == "--channels" || a == "--types" || a == "--stop-after-chunks") {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--channels") channels = ParseIdList(value);
      if (a == "--types") types = ParseIdList(value);
      if (a == "--stop-after-chunks") chunks = int(ToInt(value));
    } else {
      times.push_back(a);
    }
  }
  if (times.size() > 2) throw UsageError("at most a from and a to time");
  times.resize(2, "-");
  if (abort && chunks < 0) chunks = 1;
  const auto server = Connect(args);
  Delivery<TTimeLineScannerItemDesc> delivery;
  Zantor::ReferencePointer<TTimeLineScanner> scanner(new TTimeLineScanner);
  scanner->Setup(server.Get(), ParseSearchTime(times[0]), ParseSearchTime(times[1]), IdData(channels),
                 IdCount(channels), IdData(types), IdCount(types),
                 &Delivery<TTimeLineScannerItemDesc>::Take, &delivery);
  std::cout << "statement\t" << scanner->Statement() << std::endl;
  if (scanner->Start() < 0) throw ExitCode(1);
  if (chunks >= 0) InterruptAfter(*scanner, size_t(chunks) * TTimeLineScanner::kChunkRows, abort);
  scanner->Wait(-1);
  delivery.Report([](const TTimeLineScannerItemDesc& item) {
    std::cout << "item\t" << item.Size << "\t" << item.EventID << "\t" << item.EventTypeID << "\t"
              << Ms(item.StartTime) << "\t" << Ms(item.StopTime) << "\t" << Ms(item.PrehistTime) << std::endl;
  });
}

void PrintRect(const TMosRectangle& r) {
  std::cout << "\t" << r.Left << "\t" << r.Top << "\t" << r.Right << "\t" << r.Bottom;
}

void PrintItem(const char* key, const TMetaDataMOSItemDesc& item) {
  std::cout << key << "\t" << item.Size << "\t" << item.ChannelID << "\t" << Ms(item.StartTime) << "\t"
            << Ms(item.EndTime);
  PrintRect(item.StartRect);
  PrintRect(item.EndRect);
  std::cout << std::endl;
}

struct ChannelDelivery {
  std::mutex lock;
  int calls = 0;
  bool null = false;
  std::vector<int64_t> channels;

  static void Take(void* user, const int64_t* channels, int32_t count) {
    auto* self = static_cast<ChannelDelivery*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    ++self->calls;
    self->null = channels == nullptr;
    if (channels != nullptr) self->channels.assign(channels, channels + count);
  }
};

// --cached CLASS TIME CHANNEL MAX STEP...; steps: start, next, prior,
// at:MS:forward|backward, current, avail, index.
void Cached(const Zantor::ReferencePointer<TPlxRemoteServer>& server, const Args& args) {
  NeedArgs(args, 4);
  TCachedMetaDataMOSParams params;
  params.DataClass = uint32_t(ToUInt(args[0]));
  params.Time = ParseSearchTime(args[1]);
  params.ChannelID = ToInt(args[2]);
  params.MaxItems = int32_t(ToInt(args[3]));
  Zantor::ReferencePointer<TCachedMetaDataMOS> search(new TCachedMetaDataMOS);
  search->Setup(server.Get(), params);
  const auto report = [&](const char* step, int handle) {
    if (handle < 0) {
      std::cout << step << "\theld" << std::endl;
    } else {
      search->Wait(-1);
      std::cout << step << "\tsearched" << std::endl;
    }
  };
  for (size_t i = 4; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step == "start") {
      if (search->Start() < 0) throw ExitCode(1);
      search->Wait(-1);
      std::cout << "start" << std::endl;
    } else if (step == "next" || step == "prior") {
      report(step.c_str(), search->StartScan(step == "next"));
    } else if (step.rfind("at:", 0) == 0) {
      const Args parts = SplitStep(step, 3);
      report("at", search->StartScanByDateTime(ParseSearchTime(parts[1]), parts[2] == "forward"));
    } else if (step == "current") {
      TMetaDataMOSItemDesc item;
      if (search->GetCurrentItem(item, -1)) {
        PrintItem("current", item);
      } else {
        std::cout << "current\tnone" << std::endl;
      }
    } else if (step == "avail") {
      bool available = false;
      const bool ready = search->GetAvailCheckResult(available, -1);
      std::cout << "avail\t" << ready << "\t" << available << std::endl;
    } else if (step == "index") {
      std::cout << "index\t" << search->CurrentIndex() << "\t" << (search->Forward() ? "forward" : "backward")
                << "\t" << search->ItemCount() << std::endl;
    } else {
      throw UsageError("unknown step: " + step);
    }
  }
}

// <host|-> <user> <password> CLASS FROM TO CHANNELS L:T:R:B|- MAX MERGE MIN SENSITIVITY [backward]
// [like|exist:NAME=VALUE]... [--channel-only] [--stop-after-items N] [--abort]
// | <host|-> <user> <password> --cached ...
void Mos(const Args& args) {
  NeedArgs(args, 4);
  const auto server = Connect(args);
  if (args[3] == "--cached") {
    Cached(server, Args(args.begin() + 4, args.end()));
    return;
  }
  NeedArgs(args, 12);
  TMetaDataMOSParams params;
  params.DataClass = uint32_t(ToUInt(args[3]));
  params.From = ParseSearchTime(args[4]);
  params.To = ParseSearchTime(args[5]);
  const std::vector<int64_t> channels = ParseIdList(args[6]);
  params.Channels = IdData(channels);
  params.ChannelCount = IdCount(channels);
  if (args[7] == "-") {
    params.Left = params.Top = params.Right = params.Bottom = std::numeric_limits<double>::quiet_NaN();
  } else {
    ParseRectangle(args[7], params.Left, params.Top, params.Right, params.Bottom);
  }
  params.MaxItems = int32_t(ToInt(args[8]));
  params.MergeGap = ToInt(args[9]);
  params.MinDuration = ToInt(args[10]);
  params.Sensitivity = std::stod(args[11]);
  bool channel_only = false;
  bool abort = false;
  int stop_after = -1;
  EntryFilterArgs filters;
  for (size_t i = 12; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "backward") {
      params.Backward = 1;
    } else if (option == "--channel-only") {
      channel_only = true;
    } else if (option == "--abort") {
      abort = true;
    } else if (option == "--stop-after-items" && i + 1 < args.size()) {
      stop_after = int(ToInt(args[++i]));
    } else if (!filters.Add(option)) {
      throw UsageError("unknown option: " + option);
    }
  }
  params.Filters = filters.Data();
  params.FilterCount = filters.Count();
  if (abort && stop_after < 0) stop_after = 0;

  Delivery<TMetaDataMOSItemDesc> delivery;
  ChannelDelivery channel_delivery;
  Zantor::ReferencePointer<TMetaDataMOS> search(new TMetaDataMOS);
  search->Setup(server.Get(), params, channel_only, &Delivery<TMetaDataMOSItemDesc>::Take, &delivery,
                &ChannelDelivery::Take, &channel_delivery);
  const TMosRules rules = search->Rules();
  std::cout << "rules\t" << rules.Search.Left << "\t" << rules.Search.Top << "\t" << rules.Search.Right << "\t"
            << rules.Search.Bottom << "\t" << rules.MaxItems << "\t" << rules.MergeGap << "\t" << rules.MinDuration
            << std::endl;
  if (search->Start() < 0) throw ExitCode(1);
  if (stop_after >= 0) InterruptAfter(*search, size_t(stop_after), abort);
  search->Wait(-1);
  if (channel_only) {
    std::lock_guard<std::mutex> guard(channel_delivery.lock);
    if (channel_delivery.calls == 0) {
      std::cout << "no-callback" << std::endl;
      return;
    }
    std::cout << "channels\t" << channel_delivery.channels.size() << "\t" << (channel_delivery.null ? "null" : "ids");
    for (int64_t id : channel_delivery.channels) std::cout << "\t" << id;
    std::cout << std::endl;
    return;
  }
  delivery.Report([](const TMetaDataMOSItemDesc& item) { PrintItem("item", item); });
}

const Command kCommands[] = {
    {"timeline", "<host|-> <user> <password> [from] [to] [--channels L] [--types L] [--stop-after-chunks N] [--abort]",
     TimeLine},
    {"mos", "<host|-> <user> <password> <class> <from> <to> <channels> <l:t:r:b|-> <max> <merge> <min> <sensitivity> "
            "[backward] [like|exist:NAME=VALUE]... [--channel-only] [--stop-after-items N] [--abort] | "
            "<host|-> <user> <password> --cached <class> <time> <channel> <max> "
            "<start|next|prior|at:MS:forward|backward|current|avail|index>...",
     Mos},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
