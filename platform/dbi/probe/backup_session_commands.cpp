// backup-write: one backup writer through the whole sequence over a local
// server of a backup file as data source.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/encrypter.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/session.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/server/local_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

constexpr auto kHandOverLimit = std::chrono::seconds(60);

// A second thread that calls Abort when the sample callback asks for it and
// hands back once Abort returned (--abort-from-thread).
class TAbortThread {
 public:
  explicit TAbortThread(TZBKBackupWriter& writer)
      : thread_([this, &writer] {
          std::unique_lock<std::mutex> hold(lock_);
          changed_.wait(hold, [this] { return wanted_ || quit_; });
          if (!wanted_) return;
          hold.unlock();
          writer.Abort();
          hold.lock();
          done_ = true;
          changed_.notify_all();
        }) {}
  ~TAbortThread() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // Called from the sample callback: back when the other thread's Abort returned.
  void AbortAndWait() {
    std::unique_lock<std::mutex> hold(lock_);
    wanted_ = true;
    changed_.notify_all();
    changed_.wait_for(hold, kHandOverLimit, [this] { return done_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool wanted_ = false, done_ = false, quit_ = false;
  std::thread thread_;
};

// A second thread that reads GetLastProgressInfo in a loop while a samples
// call runs (--watch) and keeps every change of (size, samples, during the
// call); "during" is read after the block came back.
class TProgressWatch {
 public:
  TProgressWatch(TZBKBackupWriter& writer, const std::atomic<bool>& in_call)
      : thread_([this, &writer, &in_call] {
          uint32_t size = ~0u;
          uint64_t samples = ~0ull;
          bool during = false;
          while (!quit_.load()) {
            started_.fetch_add(1);
            const TBackupProgress p = writer.GetLastProgressInfo();
            const bool now = in_call.load();
            finished_.fetch_add(1);
            if (p.Size != size || p.SamplesWritten != samples || now != during) {
              size = p.Size;
              samples = p.SamplesWritten;
              during = now;
              lines_.push_back("watch size " + std::to_string(size) + " samples " + std::to_string(samples) +
                               " during " + (during ? "1" : "0"));
            }
            std::this_thread::yield();
          }
        }) {}
  // Called from the sample callback, which holds the writer's limits lock:
  // back once a read of the watch is under way (it waits for that lock, so
  // it returns during the samples call).
  void AwaitRead() {
    const auto deadline = std::chrono::steady_clock::now() + kHandOverLimit;
    while (started_.load() == finished_.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
  // Stops the thread and prints the changes it saw and its count of reads.
  void Finish() {
    quit_.store(true);
    thread_.join();
    for (const std::string& line : lines_) std::cout << line << "\n";
    std::cout << "watch-reads " << finished_.load() << "\n";
  }

 private:
  std::atomic<bool> quit_{false};
  std::atomic<uint64_t> started_{0}, finished_{0};
  std::vector<std::string> lines_;
  std::thread thread_;
};

struct TWriteRun {
  ReferencePointer<TZBKBackupWriter> Writer;
  int64_t AbortAfter = -1;
  int64_t AbortFromThread = -1;
  int64_t FalseAfter = -1;
  int64_t Samples = 0;
  TAbortThread* Aborter = nullptr;
  TProgressWatch* Watch = nullptr;
};

void PrintProgress(const char* prefix, const TBackupProgress& p) {
  std::cout << prefix << " size " << p.Size << " class " << int(p.MediaClass) << " sub " << int(p.MediaSubClass)
            << " diff " << int(p.DifferentialType) << " flags " << int(p.MediaFlags) << " position " << p.Position
            << " samples " << p.SamplesWritten << " sample " << p.SampleID << " channel " << p.ChannelID
            << " timestamp " << p.TimeStamp << " time " << p.Time << "\n";
}

bool OnSample(void* user_data, uint32_t, const TBackupProgress* progress) {
  auto* run = static_cast<TWriteRun*>(user_data);
  PrintProgress("progress", *progress);
  ++run->Samples;
  if (run->AbortAfter >= 0 && run->Samples >= run->AbortAfter) run->Writer->Abort();
  if (run->Aborter != nullptr && run->Samples == run->AbortFromThread) run->Aborter->AbortAndWait();
  if (run->Watch != nullptr && run->Samples == 1) run->Watch->AwaitRead();
  return run->FalseAfter < 0 || run->Samples < run->FalseAfter;
}

bool OnCluster(void*, const TClusterProgress* record) {
  std::cout << "cluster size " << record->Size << " position " << record->Position << " samples "
            << record->SamplesWritten << " sample " << record->SampleID << " time " << record->Time << "\n";
  return true;
}

// backup-write OUT SOURCE-BACKUP [options]: "connect R", "open 0",
// "session 1", a "progress ..." line per sample and a "cluster ..." line per
// cluster, "result R", "last ..." (GetLastProgressInfo), "resume HEX" (or
// "-"); with --continue the same again for a second call from that resume
// point in the same session; --watch: "watch size S samples N during D" for
// each change a second thread saw and "watch-reads N" after the call;
// "closed POSITION". A framework error ends with
// "error CLASS CODE TEXT" and exit code 1.
void BackupWrite(const Args& args) {
  NeedArgs(args, 2);
  std::vector<uint8_t> source_key, key, user_block, resume;
  bool with_source_key = false, with_user_block = false, with_id = false, with_key_id = false;
  std::string statement;
  uint32_t cipher = 0, flags = 0;
  uint8_t key_id[16] = {}, identifier[16] = {};
  uint64_t max_size = 0, rate = 0;
  TBackupPrivacyOptions options;
  options.PrivacyMode = kPrivacyNever;
  std::vector<std::vector<int64_t>> shrinks;
  TWriteRun run;
  bool other_server = false, again = false, watch = false;
  auto guid_bytes = [](const std::string& text, uint8_t out[16]) {
    Zantor::Guid guid;
    try {
      Zantor::StrToGuid(text.c_str(), guid);
    } catch (const Zantor::GuidConversionException&) {
      throw UsageError("not a GUID: " + text);
    }
    std::memcpy(out, &guid, 16);
  };
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    if (option == "--source-key") {
      source_key = FromHex(value());
      with_source_key = true;
    } else if (option == "--statement") {
      statement = value();
    } else if (option == "--cipher") {
      cipher = uint32_t(ToUInt(value()));
    } else if (option == "--key") {
      key = FromHex(value());
    } else if (option == "--key-id") {
      guid_bytes(value(), key_id);
      with_key_id = true;
    } else if (option == "--flags") {
      flags = uint32_t(ToUInt(value()));
    } else if (option == "--user-block") {
      user_block = FromHex(value());
      with_user_block = true;
    } else if (option == "--id") {
      guid_bytes(value(), identifier);
      with_id = true;
    } else if (option == "--limits") {
      max_size = ToUInt(value());
      rate = ToUInt(value());
    } else if (option == "--reencode") {
      options.ReencodeEnabled = 1;
      options.Quality = uint8_t(ToUInt(value()));
    } else if (option == "--privacy") {
      options.PrivacyMode = uint32_t(ToUInt(value()));
    } else if (option == "--shrink") {
      const int64_t channel = ToInt(value());
      const int64_t mode = ToInt(value());
      shrinks.push_back({channel, mode, ToInt(value())});
    } else if (option == "--abort-after") {
      run.AbortAfter = ToInt(value());
    } else if (option == "--false-after") {
      run.FalseAfter = ToInt(value());
    } else if (option == "--other-server") {
      other_server = true;
    } else if (option == "--continue") {
      again = true;
    } else if (option == "--abort-from-thread") {
      run.AbortFromThread = ToInt(value());
    } else if (option == "--watch") {
      watch = true;
    } else if (option == "--resume") {
      resume = FromHex(value());
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  const ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"local"));
  server->SetFileParams(Zantor::Utf8ToWide(args[1]), with_source_key ? source_key.data() : nullptr,
                        int32_t(source_key.size()));
  std::cout << "connect " << server->Connect(nullptr, nullptr) << "\n";
  run.Writer = new TZBKBackupWriter;
  TZBKBackupWriter& writer = *run.Writer;
  writer.ClusterCallback = {OnCluster, nullptr};
  for (const auto& shrink : shrinks) writer.ShrinkModes.EnableShrinkMode(int32_t(shrink[1]), int32_t(shrink[2]), shrink[0]);
  try {
    struct stat before {};
    const bool existed = lstat(args[0].c_str(), &before) == 0;
    CreatePrivateFile(args[0]);
    ReferencePointer<TDBIBackupFile> stream(new TDBIBackupFile(Zantor::Utf8ToWide(args[0]),
                                                               Zantor::kGenericRead | Zantor::kGenericWrite, 0,
                                                               Zantor::kCreateAlways, 0));
    ReferencePointer<TDBIEncrypter> encrypter;
    if (cipher != 0) {
      encrypter = CreateEncrypter(key.data(), uint32_t(key.size()), cipher, with_key_id ? key_id : nullptr);
    }
    std::cout << "open ";
    try {
      std::cout << writer.OpenDevice(stream.Get(), max_size, rate, encrypter.Get(), flags,
                                     uint32_t(user_block.size()), with_user_block ? user_block.data() : nullptr,
                                     with_id ? identifier : nullptr)
                << "\n";
    } catch (...) {
      // A device that did not open leaves no file of its own.
      if (!existed) unlink(args[0].c_str());
      throw;
    }
    writer.InitializeSession(*server, options);
    std::cout << "session 1\n";
    // --other-server: the data set of a second local server over the same file.
    ReferencePointer<TPlxLocalServer> other;
    if (other_server) {
      other = new TPlxLocalServer(u"other");
      other->SetFileParams(Zantor::Utf8ToWide(args[1]), with_source_key ? source_key.data() : nullptr,
                           int32_t(source_key.size()));
      std::cout << "connect-other " << other->Connect(nullptr, nullptr) << "\n";
    }
    const ReferencePointer<TPlxDataSet> data_set = other ? other->CreateDataSet() : server->CreateDataSet();
    // A statement of its own ("select ...") replaces the whole text.
    data_set->SetStatement(statement.rfind("select ", 0) == 0 ? statement
                           : "select * from Samples" + (statement.empty() ? std::string() : " " + statement));
    for (int call = 0; call < (again ? 2 : 1); ++call) {
      if (call == 1) run.AbortAfter = run.FalseAfter = -1;
      std::vector<uint8_t> out_resume;
      const Zantor::Sql::TPlxBookmark from{int32_t(resume.size()), resume.empty() ? nullptr : resume.data()};
      std::unique_ptr<TAbortThread> aborter;
      if (run.AbortFromThread >= 0 && call == 0) aborter = std::make_unique<TAbortThread>(writer);
      run.Aborter = aborter.get();
      std::atomic<bool> in_call{false};
      std::unique_ptr<TProgressWatch> watcher;
      if (watch && call == 0) watcher = std::make_unique<TProgressWatch>(writer, in_call);
      run.Watch = watcher.get();
      in_call.store(true);
      const int result = writer.StoreSamplesDataSet(*data_set, from, OnSample, &run, &out_resume);
      in_call.store(false);
      if (watcher) watcher->Finish();
      run.Watch = nullptr;
      run.Aborter = nullptr;
      std::cout << "result " << result << "\n";
      PrintProgress("last", writer.GetLastProgressInfo());
      std::cout << "resume " << (out_resume.empty() ? std::string("-") : ToHex(out_resume)) << "\n";
      resume = out_resume;
    }
    writer.FinalizeSession();
    writer.CloseDevice();
    std::cout << "closed " << writer.Position << "\n";
    if (other) other->Disconnect(-1);
  } catch (const Zantor::ZantorException& e) {
    std::cout << "error " << e.ClassValue() << " " << e.ErrorCode() << " " << e.Message() << "\n";
    writer.CloseDevice();
    server->Disconnect(-1);
    throw ExitCode(1);
  }
  server->Disconnect(-1);
}

const Command kCommands[] = {
    {"backup-write",
     "<out> <source-backup> [--source-key <hex>] [--statement <text>] [--cipher <k> --key <hex> [--key-id <guid>]] "
     "[--flags <n>] [--user-block <hex>] [--id <guid>] [--limits <maxsize> <rate>] [--reencode <q>] "
     "[--privacy <mode>] [--shrink <channel> <mode> <value>] [--abort-after <n>] [--false-after <n>] "
     "[--resume <hex>] [--other-server] [--continue] [--abort-from-thread <n>] [--watch]",
     BackupWrite},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
