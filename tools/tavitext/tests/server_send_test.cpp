// Against the server and TaviIO that acceptance.test_tavitext_server_send
// starts in a network namespace of its own (HALCYRA_REAL_SERVER set): the
// send run in server mode logged on as user "A".
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/send_module.h"
#include "tools/tavitext/send_progress_form.h"
#include "tools/tavitext/tavitext_forms.h"
#include "tools/tavitext/user_client.h"

using namespace tavitext;

namespace {

// The connection dialog's outcome without the dialog: user "A" on this
// machine; everything else is the client library's.
class TLoggedOnApi : public TProcUserClientApi {
 public:
  bool DialogConnect(const TaviAPIDlgs_ConnectParams&, int32_t* handle) override {
    char digest[33] = {};
    TaviAPI_EncodeString(digest, "pa", sizeof digest);
    if (!TaviAPI_Database_Create(handle, "Local", "127.0.0.1", "A", digest, nullptr, nullptr)) return false;
    int32_t result = -1;
    return TaviAPI_Database_Connect(*handle, &result, nullptr, nullptr) && result == 0;
  }
  bool DialogDisconnect(int32_t* handle) override { return TaviAPI_Database_Disconnect(*handle); }
};

// The tool's serial port, which server mode never opens.
class TUnusedPort : public ISendPort {
 public:
  int Open(const TPortSettings&) override { return ++Opens, 0; }
  int Close() override { return 0; }
  int Write(const std::string&, int) override { return ++Opens, 0; }
  int Opens = 0;
};

}  // namespace

TEST(RealServer, InputTextsReachTheMatrixInterfaceAsRawData) {
  if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_tavitext_server_send";
  TLoggedOnApi api;
  IUserClientApi* former = SetUserClientApi(&api);
  {
    TScriptedDialogServices dialogs;
    auto* port = new TUnusedPort;
    TTaviTextProgram program{std::unique_ptr<ISendPort>(port)};
    program.MainForm().Execute("ActNew");
    program.Context.Document.List(TableInputText).Entry(2).Text->SetText("Gate");
    program.Context.Document.List(TableInputText).Entry(6).Text->SetText("Door 7");
    TTaviUserClient client(0, "Halcyra login");
    ASSERT_TRUE(client.Open());
    TSendRequest request;
    request.Tables[SendInputTexts] = true;
    request.PortName = "COM2";
    request.Connection = &client;
    request.InterfaceName = "Matrix";
    dialogs.ExpectModal("TSendProgressForm", [](TFormPresenter& form) { form.Timer("StartTimer"); });
    program.Context.SendProgress->Run(request);
    EXPECT_EQ(static_cast<TSendProgressForm*>(program.Context.SendProgress)->LastResult(), 0);
    EXPECT_EQ(port->Opens, 0);
    EXPECT_EQ(dialogs.Problems(), "");
  }
  SetUserClientApi(former);
}
