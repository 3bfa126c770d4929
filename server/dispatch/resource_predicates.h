// The checks that the dispatchers and the state answers make on a runtime
// resource: its owning device interface and that interface's client are found
// in the setup's user list by the owner id.
#pragma once

#include <cstdint>

#include "server/dispatch/reply_address.h"

class CDispatchSetup;
class CDispatchUser;
class TRessource;
class TRessourceLink;
class CServerVideoInput;
class TVideoInputLink;
class TVideoSensor;

// The login of the device interface that owns the resource; null when none.
CDispatchUser* FindOwnerLogin(CDispatchSetup& setup, int64_t ownerId);
// The client that a device interface belongs to; an interface without a client
// of its own is its own client.
CDispatchUser* ClientOf(CDispatchUser* interface_login);
// The client has an open session or is virtual.
bool IsClientPresent(const CDispatchUser* client);

// The resource is active, its interface and that interface's client enabled.
bool IsUsable(CDispatchSetup& setup, const TRessource& resource);
// IsUsable and the client present.
bool IsPresent(CDispatchSetup& setup, const TRessource& resource);
// IsPresent; a routing line only while the video routing lets it be used.
bool IsReachable(CDispatchSetup& setup, const TRessource& resource);
// The owner of a link is enabled and its client present.
bool IsLinkOwnerPresent(CDispatchSetup& setup, const TRessourceLink& link);
// The camera's PTZ link or sensor link when the camera is usable and not a
// routing line and the link is active with a present owner; else null.
TVideoInputLink* GetPtzLink(CDispatchSetup& setup, CServerVideoInput& camera);
TVideoSensor* GetSensorLink(CDispatchSetup& setup, CServerVideoInput& camera);

// The session that asks while a state query is answered (0: none). Only the
// dispatcher thread answers queries.
class CAskingSession {
 public:
  CAskingSession(CDispatchSetup* setup, TSessionID session);
  ~CAskingSession();
  CAskingSession(const CAskingSession&) = delete;
  CAskingSession& operator=(const CAskingSession&) = delete;
};
// The asking session's user, or else its second user, may use the resource.
bool AskerMayUse(int32_t right, int32_t number);
