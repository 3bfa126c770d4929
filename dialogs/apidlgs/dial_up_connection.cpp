#include "dialogs/apidlgs/dial_up_connection.h"

#include "dialogs/apidlgs/ras_dial_links.h"

namespace {

IDialUpLinks* g_links = nullptr;
bool g_rasAvailable = false;

}  // namespace

bool TDialUpConnection::Establish() { return DialUpLinks().Establish(*this); }

void TDialUpConnection::HangUp() { DialUpLinks().HangUp(*this); }

IDialUpLinks& DialUpLinks() { return g_links ? *g_links : RasDialLinks(); }

IDialUpLinks* SetDialUpLinks(IDialUpLinks* links) {
  IDialUpLinks* former = g_links;
  g_links = links;
  return former;
}

bool RasAvailable() { return g_rasAvailable; }

void SetRasAvailable(bool available) { g_rasAvailable = available; }
