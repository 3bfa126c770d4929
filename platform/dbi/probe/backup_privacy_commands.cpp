// Commands of the backup session's channel and user settings and of shrink
// mode.
#include <iostream>
#include <string>
#include <vector>

#include "compat/utf8.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/probe/probe.h"
#include "platform/dbi/backup/shrink.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

namespace zantor_probe {

namespace {

Zantor::Guid GuidArgument(const std::string& text) {
  Zantor::Guid guid;
  try {
    Zantor::StrToGuid(text.c_str(), guid);
  } catch (const Zantor::GuidConversionException&) {
    throw UsageError("not a GUID: " + text);
  }
  return guid;
}

std::string GuidList(const std::vector<Zantor::Guid>& guids) {
  std::string out;
  for (const Zantor::Guid& guid : guids) out += " " + Zantor::GuidToString(guid);
  return out;
}

// backup-channel SETUPXML CHANNEL-GUID [USER-GUID]: an offline setup object
// with the tree of the XML file; the results (and texts) of the lookups for
// the channel, the media channel list and the user.
void BackupChannel(const Args& args) {
  NeedArgs(args, 2);
  const std::vector<uint8_t> bytes = ReadFileBytes(args[0]);
  const Zantor::Guid channel = GuidArgument(args[1]);
  Zantor::ReferencePointer<CPlxClientSetup> setup(new CPlxClientSetup(nullptr));
  setup->CreateFromMrvXML(std::string(bytes.begin(), bytes.end()));
  std::string text;
  TPlxSetupResult code = setup->GetFishEyeDewarpingSettings(channel, text);
  std::cout << "fisheye " << code << (code == srOk ? " " + Escape(text) : "") << "\n";
  text.clear();
  code = setup->GetPrivacyMaskingSettings(channel, Zantor::Guid{}, text);
  std::cout << "privacy " << code << (code == srOk ? " " + Escape(text) : "") << "\n";
  for (int32_t kind = 0; kind <= 6; ++kind) {
    std::vector<Zantor::Guid> entries;
    code = setup->CollectTemplateIdsByKind(channel, kind, entries);
    std::cout << "ias " << kind << " " << code << GuidList(entries) << "\n";
  }
  std::u16string name;
  int32_t order = 0;
  code = setup->GetNodeNameAndOrder(channel, name, order);
  std::cout << "name-and-order " << code;
  if (code == srOk) std::cout << " " << compat::Utf16ToUtf8(name) << " " << order;
  std::cout << "\n";
  std::vector<Zantor::Guid> channels;
  code = setup->GetMediaChannelList(channels);
  std::cout << "media-channels " << code << GuidList(channels) << "\n";
  std::vector<Zantor::Guid> subnodes;
  const int32_t count = setup->CollectSubNodeGuids(subnodes, "/System/MediaChannels");
  std::cout << "sub-nodes " << count << GuidList(subnodes) << "\n";
  if (args.size() > 2) {
    std::string password;
    int32_t rights = 0;
    name.clear();
    code = setup->GetUserCredentials(GuidArgument(args[2]), name, password, rights);
    std::cout << "user " << code;
    if (code == srOk) std::cout << " " << compat::Utf16ToUtf8(name) << " " << rights;
    std::cout << "\n";
  }
}

// backup-shrink MODE VALUE: the controller's settings, then "keep ID error E"
// or "drop ID" for each line "SampleID BackLink TimeStamp MediaClass
// MediaSubClass DifferentialType" of the standard input ("bad-line N" for a
// line that is none; empty lines are skipped).
void BackupShrink(const Args& args) {
  NeedArgs(args, 2);
  TShrinkController shrink;
  shrink.ConfigureShrink(int32_t(ToInt(args[0])), int32_t(ToInt(args[1])), int32_t(ToInt(args[1])));
  std::cout << "config interval " << shrink.Interval << " count " << shrink.Count << " tolerance "
            << shrink.Tolerance << " max-error " << shrink.MaxError << " count-clamp " << shrink.CountClamp
            << "\n";
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    TShrinkSample sample;
    if (!ParseShrinkLine(line, sample)) {
      std::cout << "bad-line " << number << "\n";
      continue;
    }
    const bool keep = shrink.Mode == kShrinkByTime || shrink.Mode == kShrinkByCount ? shrink.ShrinkAccepts(sample)
                                                                                   : true;
    if (keep) {
      std::cout << "keep " << sample.SampleID << " error " << shrink.Error << "\n";
    } else {
      std::cout << "drop " << sample.SampleID << "\n";
    }
  }
}

const Command kCommands[] = {
    {"backup-channel", "<setup-xml> <channel-guid> [<user-guid>]", BackupChannel},
    {"backup-shrink", "<mode> <value> < lines \"SampleID BackLink TimeStamp MediaClass MediaSubClass DiffType\"",
     BackupShrink},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
