// The statements of the searches and the concurrent sample search on remote servers.
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/queries.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/probe/remote_connect.h"
#include "platform/dbi/probe/search_args.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

constexpr auto kFinishWait = std::chrono::seconds(60);

// events FROM TO CHANNELS TYPES | samples FROM TO CHANNELS MEDIA DIFF |
// vca CLASS FROM TO CHANNELS RECT [channels-only] [backward] [like:NAME=VALUE|exist:NAME=VALUE]...
void Statement(const Args& args) {
  NeedArgs(args, 1);
  const std::string& kind = args[0];
  if (kind == "events") {
    NeedArgs(args, 5);
    const auto channels = ParseIdList(args[3]);
    const auto types = ParseIdList(args[4]);
    std::cout << EventsStatement(ParseSearchTime(args[1]), ParseSearchTime(args[2]), IdData(channels),
                                 IdCount(channels), IdData(types), IdCount(types))
              << std::endl;
  } else if (kind == "samples") {
    NeedArgs(args, 6);
    const auto channels = ParseIdList(args[3]);
    std::cout << SamplesStatement(ParseSearchTime(args[1]), ParseSearchTime(args[2]), IdData(channels),
                                  IdCount(channels), uint32_t(ToUInt(args[4])), uint32_t(ToUInt(args[5])))
              << std::endl;
  } else if (kind == "vca") {
    NeedArgs(args, 6);
    TVcaQuery query;
    query.DataClass = uint32_t(ToUInt(args[1]));
    query.From = ParseSearchTime(args[2]);
    query.To = ParseSearchTime(args[3]);
    const auto channels = ParseIdList(args[4]);
    query.Channels = IdData(channels);
    query.ChannelCount = IdCount(channels);
    if (args[5] != "-") {
      query.UseRectangle = true;
      ParseRectangle(args[5], query.Left, query.Top, query.Right, query.Bottom);
    }
    bool channel_only = false;
    EntryFilterArgs filters;
    for (size_t i = 6; i < args.size(); ++i) {
      const std::string& option = args[i];
      if (option == "channels-only") {
        channel_only = true;
      } else if (option == "backward") {
        query.Backward = true;
      } else if (!filters.Add(option)) {
        throw UsageError("filter: like:NAME=VALUE or exist:NAME=VALUE");
      }
    }
    query.Filters = filters.Data();
    query.FilterCount = filters.Count();
    std::cout << VcaStatement(query, channel_only) << std::endl;
  } else {
    throw UsageError("statement: events, samples or vca");
  }
}

struct ItemArgs {
  TConcurrentSearchItem item;
  std::vector<int64_t> channels;
  std::string host;
};

// FROM:TO:TAG:CHANNELS:MEDIA:DIFF:MAX:COMPLETE:BACKWARD[@HOST]
ItemArgs ParseItem(const std::string& text, const std::string& host) {
  ItemArgs out;
  const size_t at = text.find('@');
  out.host = at == std::string::npos ? host : text.substr(at + 1);
  const Args parts = SplitStep(text.substr(0, at), 9);
  out.item.From = ParseSearchTime(parts[0]);
  out.item.To = ParseSearchTime(parts[1]);
  out.item.Tag = int32_t(ToInt(parts[2]));
  out.channels = ParseIdList(parts[3]);
  out.item.MediaClassMask = uint32_t(ToUInt(parts[4]));
  out.item.DifferentialTypeMask = uint32_t(ToUInt(parts[5]));
  out.item.MaxRecords = int32_t(ToInt(parts[6]));
  out.item.CompleteCount = int32_t(ToInt(parts[7]));
  out.item.Backward = uint8_t(ToInt(parts[8]));
  return out;
}

// Prints "done FINISHED COMPLETE" when the done event comes, then, once every
// item finished, "result INDEX TAG COUNT STATUS BACKWARD FIRST_ID LAST_ID
// FIRST_MS LAST_MS" per item.
void Concurrent(const Args& args) {
  NeedArgs(args, 5);
  std::vector<ItemArgs> items;
  for (size_t i = 4; i < args.size(); ++i) items.push_back(ParseItem(args[i], args[0]));
  std::map<std::string, Zantor::ReferencePointer<TPlxRemoteServer>> servers;
  Zantor::ReferencePointer<TConcurrentSearch> search(new TConcurrentSearch);
  for (ItemArgs& item : items) {
    auto& server = servers[item.host];
    if (!server) server = ConnectRemote(item.host, args[1], args[2]);
    item.item.Channels = IdData(item.channels);
    item.item.ChannelCount = IdCount(item.channels);
    std::cout << "item\t" << search->AddSearchItem(server.Get(), item.item) << std::endl;
  }
  compat::Event& done = search->Start(int32_t(ToInt(args[3])));
  done.Wait(compat::kInfinite);
  std::cout << "done\t" << search->FinishedCount() << "\t" << search->CompletedCount() << std::endl;
  const auto deadline = std::chrono::steady_clock::now() + kFinishWait;
  while (search->FinishedCount() < static_cast<int32_t>(items.size())) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::cout << "unfinished" << std::endl;
      throw ExitCode(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const TConcurrentSearchResult& r : search->Results()) {
    std::cout << "result\t" << r.Index << "\t" << r.Tag << "\t" << r.Count << "\t" << r.Status << "\t"
              << int(r.Backward) << "\t" << r.FirstSampleID << "\t" << r.LastSampleID << "\t"
              << r.FirstTime.UTCMilliseconds() << "\t" << r.LastTime.UTCMilliseconds() << std::endl;
  }
  search->Clear();
}

const Command kCommands[] = {
    {"statement", "events <from> <to> <channels> <types> | samples <from> <to> <channels> <media> <diff> | "
                  "vca <class> <from> <to> <channels> <l:t:r:b|-> [channels-only] [backward] [like|exist:NAME=VALUE]...",
     Statement},
    {"concurrent", "<host> <user> <password> <needed> <from:to:tag:channels:media:diff:max:complete:backward[@host]>...",
     Concurrent},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
