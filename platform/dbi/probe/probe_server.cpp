#include "platform/dbi/probe/probe_server.h"

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/include/PlxDBI.h"

namespace zantor_probe {

Zantor::ReferencePointer<TPlxRemoteServer> NewProbeServer(const std::string& host, const std::string& user,
                                                          const std::string& encoded_password) {
  const std::u16string wide_host = Zantor::Utf8ToWide(host);
  const std::u16string wide_user = Zantor::Utf8ToWide(user);
  Zantor::ReferencePointer<TPlxRemoteServer> server(new TPlxRemoteServer(u"probe"));
  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  record.Address = wide_host.c_str();
  record.User = wide_user.c_str();
  record.Password = encoded_password.c_str();
  server->SetConnectParams(&record, ResolveConnectAlgorithm(0), 0);
  return server;
}

void RunStep(const std::string& step, const std::function<void(const std::string&, const std::string&)>& do_step,
             const std::function<void(const std::string&)>& print) {
  const std::string name = step.substr(0, step.find(':'));
  try {
    do_step(name, step);
  } catch (const Zantor::ZantorException& e) {
    print("error\t" + name + "\t" + std::to_string(e.ClassValue()) + "\t" + std::to_string(e.ErrorCode()) + "\t" +
          e.Message());
  }
}

}  // namespace zantor_probe
