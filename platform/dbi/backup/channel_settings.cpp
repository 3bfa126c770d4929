// The backup session's lookups of channel and user settings on the client
// setup object.
#include "platform/dbi/backup/channel_settings.h"

#include <exception>
#include <vector>

#include "compat/utf8.h"
#include "platform/dbi/data/media_channel_lookup.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

TPlxSetupResult CPlxClientSetup::GetMediaChannelList(std::vector<Guid>& guids) {
  const auto guard = LockSetup();
  // A true result from the collector maps to srMissing, whatever it has already put into guids.
  return CollectMediaChannelGuids(guids) ? srMissing : srOk;
}

TPlxSetupResult CPlxClientSetup::GetNodeNameAndOrder(const Guid& node_guid, std::u16string& name, int32_t& order) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(node_guid);
  if (node == nullptr) return srTemplateNotFound;
  // A node without a "Name" value still succeeds, as "default" with order 0, and its "Order" is
  // not looked at. Only an absent node gives srTemplateNotFound.
  if (node->FindValue("Name") == nullptr) {
    name = u"default";
    order = 0;
    return srOk;
  }
  const int32_t no_order = 0;
  // Read into a local first: if either read raises, name and order both keep the caller's values.
  std::u16string read_name = node->ReadWideStringValue("Name");
  order = node->ReadInt32("Order", &no_order);
  name = std::move(read_name);
  return srOk;
}

TPlxSetupResult CPlxClientSetup::GetUserCredentials(const Guid& user, std::u16string& name, std::string& password,
                                                    int32_t& rights) {
  const auto guard = LockSetup();
  // The account lookup also yields a location, which is dropped here.
  int32_t location = 0;
  return GetUserAccountSettings(user, name, password, rights, location);
}

Guid ChannelSetupGuid(CPlxClientSetup& setup, int64_t channel_id) {
  const auto guard = setup.LockSetup();
  return Zantor::FindMediaChannelByMappedID(setup, channel_id);
}

namespace {

// The lookup's text as UTF-16; empty for a code other than 0 or a lookup
// that raised (a value of another type than the tree expects).
template <class Lookup>
std::u16string TextOrEmpty(Lookup&& lookup) {
  // Each text has its own try, so a failed dewarp lookup does not stop the privacy lookup. Text
  // left behind by a failing lookup is discarded with the local, and a std::exception from the
  // conversion also ends in an empty result.
  try {
    std::string text;
    if (lookup(text) == srOk) return compat::Utf8ToUtf16(text);
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

void ReadChannelTexts(CPlxClientSetup& setup, const Guid& channel, std::u16string& dewarp, std::u16string& privacy) {
  // Held across both lookups, so no other holder of the setup lock can get in between the two
  // texts.
  const auto guard = setup.LockSetup();
  dewarp = TextOrEmpty([&](std::string& text) { return setup.GetFishEyeDewarpingSettings(channel, text); });
  privacy = TextOrEmpty([&](std::string& text) { return setup.GetPrivacyMaskingSettings(channel, Guid{}, text); });
}
