#include "platform/dbi/probe/remote_connect.h"

#include <iostream>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

Zantor::ReferencePointer<TPlxRemoteServer> ConnectRemote(const std::string& host, const std::string& user,
                                                         const std::string& password) {
  const std::u16string address = Zantor::Utf8ToWide(host);
  const std::u16string name = Zantor::Utf8ToWide(user);
  Zantor::ReferencePointer<TPlxRemoteServer> server(new TPlxRemoteServer(u"probe"));
  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  record.Address = address.c_str();
  record.User = name.c_str();
  record.Password = password == "-" ? nullptr : password.c_str();
  server->SetConnectParams(&record, ResolveConnectAlgorithm(0), 0);
  const int32_t result = server->Connect(nullptr, nullptr);
  std::cout << "connect\t" << result << std::endl;
  if (result != 0) throw ExitCode(1);
  return server;
}

void PrintError(const Zantor::ZantorException& e) {
  std::cout << "error\t" << e.ClassValue() << "\t" << e.ErrorCode() << "\t" << e.Message() << std::endl;
}

}  // namespace zantor_probe
