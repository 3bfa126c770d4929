// Commands of the backup reader: opening a file and what it reports.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/plx_server.h"

namespace zantor_probe {

namespace {

// A connect thread that is never started: it counts the progress reports and
// signals its stop event once `stop_after` of them were made.
class TProbeConnectThread : public TCustomConnectThread {
 public:
  explicit TProbeConnectThread(int64_t stop_after) : TCustomConnectThread("backup-probe"), stop_after_(stop_after) {
    if (stop_after_ == 0) StopEvent().Set();
  }
  void Execute() override {}
  void Abort() override {}
  void SetProgressPosition(uint64_t position) override {
    TCustomConnectThread::SetProgressPosition(position);
    if (++reports_ == stop_after_) StopEvent().Set();
  }
  void SetProgressComplete() override {
    TCustomConnectThread::SetProgressComplete();
    completed_ = true;
  }
  int64_t reports_ = 0;
  bool completed_ = false;

 private:
  int64_t stop_after_;
};

std::string GuidText(const uint8_t (&bytes)[16]) { return ToHex(bytes, 16); }

// backup-open FILE [--key HEX|--key-text TEXT] [--stop-after N]: the result,
// the summary, the slots per table, the file identity and the attached block.
void BackupOpen(const Args& args) {
  NeedArgs(args, 1);
  std::vector<uint8_t> key;
  bool have_key = false, key_text = false;
  int64_t stop_after = -1;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      key = FromHex(args[++i]);
      have_key = true;
    } else if (args[i] == "--key-text" && i + 1 < args.size()) {
      const std::string& text = args[++i];
      key.assign(text.begin(), text.end());
      key.push_back(0);
      have_key = key_text = true;
    } else if (args[i] == "--stop-after" && i + 1 < args.size()) {
      stop_after = int64_t(ToUInt(args[++i]));
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  Zantor::ReferencePointer<Zantor::THugeFileStream> stream = new Zantor::THugeFileStream();
  stream->SetFileName(std::u16string(args[0].begin(), args[0].end()));
  if (stream->Open(Zantor::kGenericRead, Zantor::kFileShareRead, Zantor::kOpenExisting, 0) != 0) {
    std::cout << "cannot open " << args[0] << "\n";
    throw ExitCode(1);
  }
  Zantor::ReferencePointer<TDBIDecrypter> decrypter;
  if (have_key) decrypter = new TDBIDecrypter(key.data(), key_text ? 0 : uint32_t(key.size()));
  Zantor::ReferencePointer<TProbeConnectThread> thread = new TProbeConnectThread(stop_after);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> reader;
  const int32_t result = OpenBackupFile(reader, stream.Get(), decrypter.Get(), thread.Get(), &summary);
  std::cout << "result " << result << "\n";
  std::cout << "progress-reports " << thread->reports_ << " complete " << (thread->completed_ ? 1 : 0) << "\n";
  std::cout << "counts";
  for (uint64_t c : summary.RecordCounts) std::cout << " " << c;
  std::cout << "\n";
  const std::pair<const char*, const TDBIRangeAccumulator*> spans[] = {
      {"Samples", &summary.Samples}, {"Events", &summary.Events},
      {"EventData", &summary.EventData}, {"VCAData", &summary.VCAData}};
  for (const auto& [name, span] : spans) {
    std::cout << "span " << name;
    for (uint64_t v : span->Values) std::cout << " " << v;
    std::cout << "\n";
  }
  if (!reader) return;
  auto* plx = dynamic_cast<TZBKBackupReader<TPlxFactory>*>(reader.Get());
  auto* mrv = dynamic_cast<TZBKBackupReader<TMrvFactory>*>(reader.Get());
  std::cout << "layout " << (plx != nullptr ? "platform" : "older") << "\n";
  std::cout << "slots";
  for (uint32_t t = 0; t < kBackupTableCount; ++t)
    std::cout << " " << (plx != nullptr ? plx->Slots(t).size() : mrv->Slots(t).size());
  std::cout << "\n";
  uint8_t id[16];
  bool flag = false;
  if (reader->GetFileIdentity(id, flag)) std::cout << "identity " << GuidText(id) << " flag " << (flag ? 1 : 0) << "\n";
  bool valid = false;
  const Zantor::Buffer::PtrType block = reader->ReadAttachedBlock(id, valid);
  std::cout << "backup-id " << GuidText(id) << "\n";
  if (block) {
    std::cout << "block " << ToHex(block->Data(), block->DataSize()) << " valid " << (valid ? 1 : 0) << "\n";
  } else {
    std::cout << "block none valid " << (valid ? 1 : 0) << "\n";
  }
}

const Command kCommands[] = {
    {"backup-open", "<file> [--key <hex>|--key-text <text>] [--stop-after <n>]", BackupOpen},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
