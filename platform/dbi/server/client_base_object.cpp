#include "platform/dbi/server/client_base_object.h"

#include "platform/dbi/data/dbi_errors.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

ReferencePointer<ClientConnection> TPlxClientBaseObject::GetConnection() {
  if (!server_) RaiseServerConnectionRequired();
  return server_->GetConnection();
}

ReferencePointer<ClientConnection> TPlxClientBaseObject::OpenLogicalChannel(uint8_t type, const std::string& name,
                                                                          Zantor::ValueList& request,
                                                                          Zantor::ValueList* answer) {
  if (!server_) RaiseServerConnectionRequired();
  return server_->OpenLogicalChannel(type, name, request, answer);
}
