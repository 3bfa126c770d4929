// Every form of the test client drawn whole: the layout check over its forms.
#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/test_client_forms.h"

TEST(TestClientFormLayout, EveryFormIsDrawnWhole) {
  TProcTestClientApi api;
  TTestClientContext context;
  context.Api = &api;
  context.PostToWindowThread = PostToApplication;
  TFormRegistry forms;
  RegisterTestClientForms(forms, context);
  EXPECT_EQ(FormLayoutVerdict("TestClient", forms, TestClientFormOrder()), "");
}
