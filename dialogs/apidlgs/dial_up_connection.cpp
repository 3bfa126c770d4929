#include "dialogs/apidlgs/dial_up_connection.h"

namespace {

class TNoDialUpLinks : public IDialUpLinks {
 public:
  bool Establish(TDialUpConnection&) override { return false; }
  void HangUp(TDialUpConnection& connection) override { connection.Link = 0; }
  void Forget(TDialUpConnection&) override {}
};

TNoDialUpLinks g_noLinks;
IDialUpLinks* g_links = nullptr;
bool g_rasAvailable = false;

}  // namespace

TDialUpConnection::~TDialUpConnection() { DialUpLinks().Forget(*this); }

bool TDialUpConnection::Establish() { return DialUpLinks().Establish(*this); }

void TDialUpConnection::HangUp() { DialUpLinks().HangUp(*this); }

IDialUpLinks& DialUpLinks() { return g_links ? *g_links : g_noLinks; }

IDialUpLinks* SetDialUpLinks(IDialUpLinks* links) {
  IDialUpLinks* former = g_links;
  g_links = links;
  return former;
}

bool RasAvailable() { return g_rasAvailable; }

void SetRasAvailable(bool available) { g_rasAvailable = available; }

bool CheckRasAvailable() { return false; }
