// Every form of the connection dialogs drawn whole: the layout check over the
// library's forms, made as its exports make them, over two stored connections.
#include <gtest/gtest.h>

#include <memory>

#include "../tests/apidlgs_test_support.h"
#include "dialogs/apidlgs/connect_dialog.h"
#include "dialogs/apidlgs/edit_connection_form.h"
#include "dialogs/apidlgs/edit_dial_up_form.h"
#include "dialogs/apidlgs/new_connection_form.h"
#include "dialogs/apidlgs/password_dialog.h"
#include "dialogs/apidlgs/ras_dial_dialog.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/apidlgs/transfer_dialog.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"

namespace {

class ApiDlgsFormLayout : public apidlgs_test::RegistryTest {};

TEST_F(ApiDlgsFormLayout, EveryFormIsDrawnWhole) {
  EnsureApplication();
  apidlgs_test::WriteConnection(Connection("Lab"), "127.0.0.1", "Sysadmin", 1, apidlgs_test::kDigestOfGeheim, 1);
  apidlgs_test::TRecordingClientApi api;
  TRemoteConnectionList list(api);
  int32_t handle = 0;
  TFormRegistry forms;
  forms.Register("TConnectDlg", [&] { return std::make_unique<TConnectDlg>(ClientKind::Setup, handle, list); });
  forms.Register("TNewConnectionForm", [&] { return std::make_unique<TNewConnectionForm>(list); });
  forms.Register("TFrmEditConnection", [] { return std::make_unique<TFrmEditConnection>(); });
  forms.Register("TFrmEditDialUp", [] { return std::make_unique<TFrmEditDialUp>(); });
  forms.Register("TTaviAPIDlgs_PasswordDialog", [] { return std::make_unique<TTaviAPIDlgs_PasswordDialog>(); });
  forms.Register("TRasDialDlg", [] { return std::make_unique<TRasDialDlg>(); });
  forms.Register("TTransferDlg", [] { return std::make_unique<TTransferDlg>(); });
  EXPECT_EQ(FormLayoutVerdict("TaviAPIDlgs", forms), "");
}

}  // namespace
