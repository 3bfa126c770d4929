#pragma once

#include <cstdint>
#include <string>

#include "framework/base/guid.h"

class CPlxClientSetup;

// The settings of a channel and the rights of a user that a backup session
// reads from the configuration tree. The lookups themselves are operations of
// the client setup object (client_setup.h).

// The setup GUID of the media channel whose "MappedID" is the ChannelID; the
// zero GUID when none is (under the setup lock).
Zantor::Guid ChannelSetupGuid(CPlxClientSetup& setup, int64_t channel_id);

// The dewarp and privacy masking texts of the channel as UTF-16 (the tree's
// node texts); a text whose lookup answers a code other than 0 or raises
// stays empty.
void ReadChannelTexts(CPlxClientSetup& setup, const Zantor::Guid& channel, std::u16string& dewarp,
                      std::u16string& privacy);
