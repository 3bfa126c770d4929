// The panel drawn whole: the layout check over Dask's one form.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "tools/dask/dask_model.h"
#include "tools/dask/tests/fake_client_api.h"
#include "tools/dask/tests/temporary_registry.h"

TEST(DaskFormLayout, ThePanelIsDrawnWhole) {
  TTemporaryRegistry registry;
  TFakeClientApi api;
  TFormRegistry forms;
  forms.Register("TForm_Main", [&api] { return std::make_unique<TDaskModel>(api); });
  EXPECT_EQ(FormLayoutVerdict("Dask", forms), "");
}
