#include "platform/dbi/backup/privacy_session.h"

#include <cstring>
#include <exception>

#include "platform/dbi/backup/channel_settings.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/fetch_command.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/server/plx_server.h"

using Zantor::Guid;

namespace {

constexpr int32_t kFieldTypeString = 10;
constexpr int32_t kFirstRows = 2;

// A String field's UTF-16 text; empty for NULL or another type.
std::u16string FieldText(const TPlxDataPacket& packet, int32_t field) {
  int32_t type = 0;
  const uint8_t* value = packet.FieldValue(0, field, type);
  if (value == nullptr || type != kFieldTypeString) return {};
  int32_t count = 0;
  std::memcpy(&count, value, sizeof count);
  if (count <= 0) return {};
  std::u16string text(size_t(count), u'\0');
  std::memcpy(text.data(), value + sizeof count, size_t(count) * sizeof(char16_t));
  return text;
}

}  // namespace

uint8_t SessionQuality(uint8_t quality) {
  if (quality == 0) return 90;
  return quality > 100 ? 100 : quality;
}

std::string ChannelTextsStatement(int64_t channel_id) {
  return "select DewarpSettings, PrivacyMaskingSettings from MediaChannels with MediaChannels.ChannelID=" +
         std::to_string(channel_id);
}

namespace {

// Runs the statement on the source and hands the packet of its first rows,
// under the packet's lock, to `read`; false when the query fails, times out
// or raises.
template <class Read>
bool QueryFirstRows(TDBIServerInterface& source, const std::string& statement, Read read) {
  try {
    const Zantor::ReferencePointer<TPlxDataPacket> packet = source.CreateDataPacket();
    if (!packet) return false;
    packet->ExecuteSql(kStatementUtf8, statement.c_str(), kFirstRows, nullptr, TPlxBookmark{});
    TPlxDataPacketState state{};
    if (!packet->WaitForTransfer(state, kChannelTextsWaitMs)) {
      packet->Reset(0);
      return false;
    }
    Zantor::ScopedLock guard(packet->Lock());
    read(*packet);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void QueryChannelTexts(TDBIServerInterface& source, int64_t channel_id, std::u16string& dewarp,
                       std::u16string& privacy) {
  dewarp.clear();
  privacy.clear();
  QueryFirstRows(source, ChannelTextsStatement(channel_id), [&](const TPlxDataPacket& packet) {
    if (packet.RecordCount() == 0 || packet.Count() < 2) return;
    std::u16string first = FieldText(packet, 0);
    std::u16string second = FieldText(packet, 1);
    dewarp = std::move(first);
    privacy = std::move(second);
  });
}

int32_t QueryRecordedPrivacyMode(TDBIServerInterface& source, int64_t channel_id) {
  int32_t mode = -1;
  const std::string statement =
      "select PrivacyMaskingMode from MediaChannels with MediaChannels.ChannelID=" + std::to_string(channel_id);
  QueryFirstRows(source, statement, [&](const TPlxDataPacket& packet) {
    int32_t value = 0;
    if (packet.RecordCount() != 0 && packet.Count() >= 1 && packet.AsInt(value, 0, 0)) mode = value;
  });
  return mode;
}

TBackupPrivacySession::TBackupPrivacySession(TDBIServerInterface* source, CPlxClientSetup* setup_reader,
                                             const Guid& user, const TBackupPrivacyOptions& options,
                                             const TShrinkModeMap* shrink_modes)
    : ReencodeEnabled(options.ReencodeEnabled != 0),
      Quality(SessionQuality(options.Quality)),
      PrivacyMode(options.PrivacyMode),
      SetupReader(setup_reader),
      UserGuid(user),
      source_(source),
      shrink_modes_(shrink_modes) {
  switch (PrivacyMode) {
    case kPrivacyAlways:
      PrivacyEnabled = true;
      break;
    case kPrivacyNever:
      PrivacyEnabled = false;
      break;
    case kPrivacyByList:
      PrivacyEnabled = !options.PrivacyList.empty();
      for (const TPrivacyListEntry& entry : options.PrivacyList) PrivacyList[entry.ChannelID] = entry;
      break;
    default:
      ByRecordedMode = !SetupReader && source_ && source_->IsLocalServer();
      PrivacyEnabled = ByRecordedMode || UserPrivacyEnabled();
      break;
  }
}

TBackupPrivacySession::~TBackupPrivacySession() = default;

bool TBackupPrivacySession::UserPrivacyEnabled() {
  if (!SetupReader || UserGuid == Guid{} || UserGuid == ProtectedUserGuid) return false;
  std::u16string name;
  std::string password;
  int32_t rights = 0;
  if (SetupReader->GetUserCredentials(UserGuid, name, password, rights) == srOk && (rights & 1) != 0) return false;
  bool restricted = false;
  return SetupReader->GetBlockedListActive(UserGuid, restricted, "MediaChannels") != srOk || restricted;
}

bool TBackupPrivacySession::ChannelMasked(int64_t channel_id, const Guid& setup_guid, std::u16string& privacy,
                                          bool& undecided) {
  switch (PrivacyMode) {
    case kPrivacyAlways:
      return !privacy.empty();
    case kPrivacyNever:
      return false;
    case kPrivacyByList: {
      const auto found = PrivacyList.find(channel_id);
      if (found == PrivacyList.end() || !found->second.Enabled) return false;
      if (!found->second.PrivacyMaskingSettings.empty()) privacy = found->second.PrivacyMaskingSettings;
      return !privacy.empty();
    }
    default: {
      if (ByRecordedMode) {
        if (privacy.empty()) return false;
        const int32_t recorded = QueryRecordedPrivacyMode(*source_, channel_id);
        undecided = recorded < 0;
        // Masked pictures (1) are copied as they are; 2 asked for masking.
        return recorded == kPrivacyNotApplied;
      }
      if (!SetupReader) return false;
      bool video = false, audio = false, database = false, live = false;
      bool motion_zones = false, client_zones = false;
      const TPlxSetupResult read = SetupReader->GetBlockedMediaChannelSettings(
          UserGuid, setup_guid, video, audio, database, live, nullptr, &motion_zones, &client_zones);
      return read == srOk && (motion_zones || client_zones) && !privacy.empty();
    }
  }
}

BackupWriter::TPrivacyEncoder& TBackupPrivacySession::ChannelState(int64_t channel_id) {
  const auto known = Channels.find(channel_id);
  if (known != Channels.end()) return *known->second;
  const Guid setup_guid = SetupReader ? ChannelSetupGuid(*SetupReader, channel_id) : Guid{};
  std::u16string dewarp;
  std::u16string privacy;
  if (SetupReader && setup_guid != Guid{}) {
    ReadChannelTexts(*SetupReader, setup_guid, dewarp, privacy);
  } else if (source_) {
    QueryChannelTexts(*source_, channel_id, dewarp, privacy);
  }
  bool undecided = false;
  const bool masked = PrivacyEnabled && ChannelMasked(channel_id, setup_guid, privacy, undecided);
  auto state = std::make_unique<BackupWriter::TPrivacyEncoder>(std::move(privacy), std::move(dewarp));
  state->MaskingUndecided = undecided;
  // Inserted only once the transcoder is settled: a channel whose masking
  // failed must not be written unmasked by a later call.
  if (masked) {
    state->InitTranscoder(ReencodeEnabled, Quality);
  } else {
    state->PrivacyStatus = kPrivacyNone;
  }
  if (shrink_modes_ != nullptr) {
    if (const auto shrink = shrink_modes_->Find(channel_id)) {
      state->ConfigureShrink(shrink->Mode, shrink->Value, shrink->Value);
    }
  }
  return *Channels.emplace(channel_id, std::move(state)).first->second;
}
