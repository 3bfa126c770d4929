// The controls that the new-connection wizard and the properties form share,
// added to a container in tab order: "&Computer name" edAddress, "&User name"
// edUsername and "&Password" edPassword (32 characters each, the password
// shown as "*") with their labels LabelAddress, LabelUsername and
// LabelPassword; cbSavePassword; the invisible cbAutoConnect; the group
// GBConnectionType with RBConnectLocal, RBConnectViaLAN (selected),
// RBConnectViaModem and the disabled BtnDialUpSettings.
#pragma once

#include <cstdint>
#include <string>

class TFormState;

// lanCaption: the text of RBConnectViaLAN, whose accelerator differs between the forms.
void AddLogonControls(TFormState& form, const std::string& parent, uint32_t lanCaption);
