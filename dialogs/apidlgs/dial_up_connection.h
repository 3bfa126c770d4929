// TDialUpConnection: the dial-up settings and the link of one saved
// connection (every connection has one, whatever its type). Establishing and
// hanging up a link go through the installed IDialUpLinks; without remote
// access (RasAvailable false) nothing can be dialled.
#pragma once

#include <cstdint>
#include <string>

class TRemoteConnection;

class TDialUpConnection {
 public:
  explicit TDialUpConnection(TRemoteConnection& owner) : Owner(owner) {}
  // Leaves the open links; the link itself stays up unless HangUp ran first.
  ~TDialUpConnection();
  TDialUpConnection(const TDialUpConnection&) = delete;
  TDialUpConnection& operator=(const TDialUpConnection&) = delete;

  // Takes over a connected link of the entry or dials one; false when none
  // could be made.
  bool Establish();
  // Leaves the open links and hangs the link up unless another saved
  // connection holds it; the link is cleared in any case.
  void HangUp();

  TRemoteConnection& Owner;
  uintptr_t Link = 0;  // the open remote-access link, 0 for none
  std::string Entry;   // the phone-book entry
  int32_t Attempts = 5;
  int32_t Delay = 10;  // seconds between attempts
};

// What the dial-up settings dialog shows and gives back: the phone-book entry
// and the dial attempts.
struct TDialUpSettings {
  std::string Entry;
  int32_t Attempts = 5;
  int32_t Delay = 10;  // seconds between attempts
};

// What dials and hangs up links; the remote-access binding installs its own.
class IDialUpLinks {
 public:
  virtual ~IDialUpLinks() = default;
  virtual bool Establish(TDialUpConnection& connection) = 0;
  virtual void HangUp(TDialUpConnection& connection) = 0;
  // The connection goes away: it leaves the open links.
  virtual void Forget(TDialUpConnection& connection) = 0;
  // Shows the dial-up settings dialog modally over the settings; true on OK,
  // the settings then hold what the user chose. Without remote access there
  // is no dialog: false.
  virtual bool EditDialUpSettings(TDialUpSettings& settings) {
    (void)settings;
    return false;
  }
};

// The installed links; without one, Establish fails and HangUp only clears the link.
IDialUpLinks& DialUpLinks();
// Installs links (none goes back to the default) and answers the former ones.
IDialUpLinks* SetDialUpLinks(IDialUpLinks* links);

// Whether the remote-access library could be loaded; false until it is probed.
bool RasAvailable();
void SetRasAvailable(bool available);
// Probes the remote-access library (at the dialog library's load); false
// while no binding of it is built in.
bool CheckRasAvailable();
