// backup-write: one backup writer through the whole sequence over a local
// server of a backup file as data source.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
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

struct TWriteRun {
  ReferencePointer<TZBKBackupWriter> Writer;
  int64_t AbortAfter = -1;
  int64_t FalseAfter = -1;
  int64_t Samples = 0;
};

void PrintProgress(const TBackupProgress& p) {
  std::cout << "progress size " << p.Size << " class " << int(p.MediaClass) << " sub " << int(p.MediaSubClass)
            << " diff " << int(p.DifferentialType) << " flags " << int(p.MediaFlags) << " position " << p.Position
            << " samples " << p.SamplesWritten << " sample " << p.SampleID << " channel " << p.ChannelID
            << " timestamp " << p.TimeStamp << " time " << p.Time << "\n";
}

bool OnSample(void* user_data, uint32_t, const TBackupProgress* progress) {
  auto* run = static_cast<TWriteRun*>(user_data);
  PrintProgress(*progress);
  ++run->Samples;
  if (run->AbortAfter >= 0 && run->Samples >= run->AbortAfter) run->Writer->Abort();
  return run->FalseAfter < 0 || run->Samples < run->FalseAfter;
}

bool OnCluster(void*, const TClusterProgress* record) {
  std::cout << "cluster size " << record->Size << " position " << record->Position << " samples "
            << record->SamplesWritten << " sample " << record->SampleID << " time " << record->Time << "\n";
  return true;
}

// backup-write OUT SOURCE-BACKUP [options]: "connect R", "open 0",
// "session 1", a "progress ..." line per sample and a "cluster ..." line per
// cluster, "result R", the last progress block, "resume HEX" (or "-"),
// "closed POSITION"; a framework error ends with "error CLASS CODE TEXT" and
// exit code 1.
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
  bool other_server = false;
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
    ReferencePointer<TDBIBackupFile> stream(new TDBIBackupFile(Zantor::Utf8ToWide(args[0]),
                                                               Zantor::kGenericRead | Zantor::kGenericWrite, 0,
                                                               Zantor::kCreateAlways, 0));
    ReferencePointer<TDBIEncrypter> encrypter;
    if (cipher != 0) {
      encrypter = CreateEncrypter(key.data(), uint32_t(key.size()), cipher, with_key_id ? key_id : nullptr);
    }
    std::cout << "open "
              << writer.OpenDevice(stream.Get(), max_size, rate, encrypter.Get(), flags, uint32_t(user_block.size()),
                                   with_user_block ? user_block.data() : nullptr, with_id ? identifier : nullptr)
              << "\n";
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
    std::vector<uint8_t> out_resume;
    const Zantor::Sql::TPlxBookmark from{int32_t(resume.size()), resume.empty() ? nullptr : resume.data()};
    const int result = writer.StoreSamplesDataSet(*data_set, from, OnSample, &run, &out_resume);
    std::cout << "result " << result << "\n";
    PrintProgress(writer.GetLastProgressInfo());
    std::cout << "resume " << (out_resume.empty() ? std::string("-") : ToHex(out_resume)) << "\n";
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
     "[--resume <hex>] [--other-server]",
     BackupWrite},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
