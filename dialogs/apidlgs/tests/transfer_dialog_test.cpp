#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/transfer_dialog.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::TRecordingClientApi;

TEST(TransferDialog, TheDialogIsDesignedAsTheSmallWindowWithoutTitleButtons) {
  TTransferDlg dialog;
  const TFormState& f = dialog.Form();
  EXPECT_EQ(f.Caption, "Transferring data...");
  EXPECT_EQ(f.BorderIcons, 0u);
  EXPECT_EQ(f.ClientWidth, 287);
  EXPECT_EQ(f.ClientHeight, 89);
  EXPECT_EQ(f.Position, TFormPosition::OwnerCenter);
  EXPECT_EQ(f.Get<TLabelState>("FromLabel").Caption, "Server");
  EXPECT_EQ(f.Get<TLabelState>("ToLabel").Caption, "Client");
  EXPECT_EQ(f.Get<TLabelState>("ToLabel").Alignment, TAlignment::Right);
  EXPECT_LT(f.Get<TLabelState>("FromLabel").Bounds.Left, f.Get<TLabelState>("ToLabel").Bounds.Left);
  EXPECT_NE(f.Get<TProgressBarState>("Animate").Max, 0);  // not running yet
}

TEST(TransferDialog, ATransferShowsTheDialogPaintedWithItsDirectionWhileTheCallBlocks) {
  struct Case {
    TTransferDirection direction;
    std::string call;
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {TTransferDirection::Read, "TaviAPI_SetupClient_ReadSetup(7, 9)", "Server", "Client"},
      {TTransferDirection::Write, "TaviAPI_SetupClient_WriteSetup(7, 9)", "Client", "Server"},
  };
  for (const Case& c : cases) {
    for (const bool works : {true, false}) {
      TScriptedDialogServices dialogs;
      TRecordingClientApi api;
      api.TransferWorks = works;
      std::string during;
      api.DuringTransfer = [&] {
        // Shown, painted once, labelled, running.
        during = std::to_string(dialogs.ShownForms().size()) + " " + std::to_string(dialogs.ProcessedMessages());
      };
      const bool result = c.direction == TTransferDirection::Read ? ReadSetupWithDialog(api, 7, 9)
                                                                  : WriteSetupWithDialog(api, 7, 9);
      EXPECT_EQ(result, works);
      EXPECT_EQ(api.Calls, (std::vector<std::string>{c.call}));
      EXPECT_EQ(during, "1 1");
      EXPECT_EQ(dialogs.ShownForms(), (std::vector<std::string>{"TTransferDlg"}));
      EXPECT_TRUE(dialogs.ModalForms().empty());
      EXPECT_EQ(dialogs.Problems(), "");
    }
  }
  // The labels of each direction.
  for (const Case& c : cases) {
    TTransferDlg dialog;
    dialog.SetDirection(c.direction);
    EXPECT_EQ(dialog.Form().Get<TLabelState>("FromLabel").Caption, c.from);
    EXPECT_EQ(dialog.Form().Get<TLabelState>("ToLabel").Caption, c.to);
    EXPECT_EQ(dialog.Form().Get<TProgressBarState>("Animate").Max, 0);  // the busy indicator runs
  }
}

}  // namespace
