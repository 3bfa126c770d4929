#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/privacy_encoder.h"
#include "platform/dbi/backup/shrink.h"

class CPlxClientSetup;
class TDBIServerInterface;

// The options of a backup session that drive privacy masking.
struct TPrivacyListEntry {
  int64_t ChannelID = 0;
  bool Enabled = false;
  std::u16string PrivacyMaskingSettings;
};

struct TBackupPrivacyOptions {
  uint8_t ReencodeEnabled = 0;
  uint8_t Quality = 0;
  uint32_t PrivacyMode = 0;
  std::vector<TPrivacyListEntry> PrivacyList;
};

inline constexpr uint32_t kPrivacyAlways = 1;
inline constexpr uint32_t kPrivacyNever = 2;
inline constexpr uint32_t kPrivacyByList = 3;
inline constexpr int32_t kChannelTextsWaitMs = 60000;

// 0 gives 90, above 100 gives 100.
uint8_t SessionQuality(uint8_t quality);

// The statement of the channel texts query of a ChannelID.
std::string ChannelTextsStatement(int64_t channel_id);
// The DewarpSettings and PrivacyMaskingSettings of the channel from the
// server; both empty when the query fails, times out, returns no record or
// fewer than two columns.
void QueryChannelTexts(TDBIServerInterface& source, int64_t channel_id, std::u16string& dewarp,
                       std::u16string& privacy);
// The PrivacyMaskingMode the channel's record of a local file holds, or -1
// when the file has none (the query fails, no record, a NULL value).
int32_t QueryRecordedPrivacyMode(TDBIServerInterface& source, int64_t channel_id);

// The privacy part of a backup session: its options, its configuration-tree
// reader and user, and the per-channel states created on first use. The
// backup session embeds it.
//
// Masking by the configuration needs the setup of the source. A local file
// or card has none; its channel records keep what the setup decided when the
// file was written (PrivacyMaskingMode 1 masked, 2 masking asked for but not
// applied), and a session over it follows them: a channel whose record asks
// for masking is masked as by its setup, and one with privacy masking
// settings but no recorded mode is left undecided (not written).
class TBackupPrivacySession {
 public:
  // The source may be null (then no server query), the setup reader too.
  TBackupPrivacySession(TDBIServerInterface* source, CPlxClientSetup* setup_reader, const Zantor::Guid& user,
                        const TBackupPrivacyOptions& options, const TShrinkModeMap* shrink_modes);
  ~TBackupPrivacySession();

  // The channel's state, created with its texts, privacy decision,
  // transcoder and shrink settings the first time; a failing creation leaves
  // no state behind.
  BackupWriter::TPrivacyEncoder& ChannelState(int64_t channel_id);

  bool ReencodeEnabled = false;
  uint8_t Quality = 90;
  uint32_t PrivacyMode = 0;
  Zantor::ReferencePointer<CPlxClientSetup> SetupReader;
  Zantor::Guid UserGuid{};
  bool PrivacyEnabled = false;
  // By the configuration, decided by what the local source's records say.
  bool ByRecordedMode = false;
  std::unordered_map<int64_t, TPrivacyListEntry> PrivacyList;
  std::unordered_map<int64_t, std::unique_ptr<BackupWriter::TPrivacyEncoder>> Channels;

 private:
  bool UserPrivacyEnabled();
  // Whether the channel is masked; `undecided` when nothing can tell.
  bool ChannelMasked(int64_t channel_id, const Zantor::Guid& setup_guid, std::u16string& privacy, bool& undecided);

  Zantor::ReferencePointer<TDBIServerInterface> source_;
  const TShrinkModeMap* shrink_modes_;
};
