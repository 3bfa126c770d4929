#pragma once

#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/listener/base_listener.h"

// Checks calling servers and attaches those the callback accepts; the
// attached server and its setup go into the two handle lists.
class MrvServerListener : public MrvBaseListener {
 public:
  MrvServerListener(DBIHandleList& servers, DBIHandleList& setups, TServerNotificationCallback callback,
                    uintptr_t user);
  ~MrvServerListener() override;

  void OnAccept(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket) override;

 private:
  DBIHandleList& servers_;
  DBIHandleList& setups_;
};
