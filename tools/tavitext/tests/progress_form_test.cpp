// The progress dialog of a transfer, driven as the user would.
#include <gtest/gtest.h>

#include <fstream>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/io_progress_form.h"
#include "tools/tavitext/tests/transfer_test_support.h"

using namespace tavitext;
using tavitext_test::TTransferTest;

namespace {

// Scripted services that run an action when the transfer lets pending
// messages run for the n-th time (the user's click at that moment).
class TServicesWithInput : public TScriptedDialogServices {
 public:
  void ProcessMessages() override {
    // The base call comes first so that the count already includes the current call. Testing for
    // equality makes the action run at that one call and not at the later ones.
    TScriptedDialogServices::ProcessMessages();
    if (ProcessedMessages() == At && Input) Input();
  }
  int At = 0;
  std::function<void()> Input;
};

// The calling thread without CAP_DAC_OVERRIDE for the object's lifetime, so
// file permissions hold for root as well.
class TWithoutDacOverride {
 public:
  // The result tells whether the capability was really taken away. A process that never had it
  // leaves this false, and the destructor then does not try to grant it.
  TWithoutDacOverride() { m_changed = Change(false); }
  ~TWithoutDacOverride() {
    if (m_changed) Change(true);
  }

 private:
  // Returns true only if the bit was switched by this call; a failed system call and a bit already
  // in the wanted state both give false.
  static bool Change(bool on) {
    // A process id of 0 means the calling thread. Version 3 of the interface splits the
    // capabilities over two 32-bit blocks, hence the array of two; this capability lies in the
    // first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t bit = 1u << CAP_DAC_OVERRIDE;
    if (((data[0].effective & bit) != 0) == on) return false;
    // Only the effective set changes. The permitted set keeps the capability, which is what allows
    // the destructor to raise it again.
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return syscall(SYS_capset, &header, data) == 0;
  }
  bool m_changed = false;
};

class TProgressFormTest : public TTransferTest {
 protected:
  // Shows the dialog as the main window does and lets its timer fire.
  void RunTransfer(bool load, const std::string& file) {
    // The form takes its mode, file and source from these fields, so they are set before it is
    // shown.
    m_form.LoadMode = load;
    m_form.FileName = file;
    m_form.UseRegistry = false;
    m_form.BeginShow(true);
    EXPECT_TRUE(m_form.Form().Get<TTimerState>("Timer").Enabled);
    EXPECT_EQ(m_form.Form().Get<TTimerState>("Timer").Interval, 1);
    // Showing the form merely starts the timer. The whole transfer, including any message at its
    // end, runs inside this one call, so a test must prepare its clicks and answers before calling
    // RunTransfer.
    EXPECT_TRUE(m_form.Timer("Timer"));
    EXPECT_FALSE(m_form.IsShowing());
    EXPECT_FALSE(m_form.Form().Get<TTimerState>("Timer").Enabled);
  }

  // Declared before the form, so the services are built first and outlive it.
  TServicesWithInput m_dialogs;
  TIOProgressForm m_form{m_module};
};

TEST_F(TProgressFormTest, HasItsControls) {
  const TFormState& f = m_form.Form();
  EXPECT_EQ(f.Caption, "Progress");
  EXPECT_EQ(f.Get<TLabelState>("LabelStep").Caption, "Input texts");
  EXPECT_EQ(f.Get<TButtonState>("ButtonCancel").Caption, "&Cancel");
  // This is what lets Escape act as a click on Cancel, which the save test below relies on.
  EXPECT_EQ(f.CancelButton, "ButtonCancel");
  EXPECT_FALSE(f.Get<TTimerState>("Timer").Enabled);
}

// 4096 inputs, every input and alarm text set.
std::string BigFile() {
  std::string file = "\r\n[Options]\r\nInput Size=4096\r\nOutput Size=32\r\n\r\n[Input Text]\r\n";
  // Each text contains its own number, so a test can tell exactly which entry was read last.
  for (int i = 1; i <= 4096; ++i) file += EntryKey(i) + "=In " + std::to_string(i) + "\r\n";
  file += "\r\n[Alarm Text]\r\n";
  for (int i = 1; i <= 4096; ++i) file += EntryKey(i) + "=Al " + std::to_string(i) + "\r\n";
  file += "\r\n[Output Text]\r\n0001=new\r\n\r\n[Macro Text]\r\n\r\n[Input Group]\r\n\r\n[Output Group]\r\n"
          "\r\n[Positions]\r\n";
  return file;
}

TEST_F(TProgressFormTest, CancelDuringALoadKeepsWhatWasRead) {
  WriteFile(Path("big.rkt"), BigFile());

  m_document.New();
  m_document.InputSize = 4096;
  // The file holds "new" for this entry, so finding "old" afterwards proves that the load never
  // got as far as the output texts.
  m_document.List(TableOutputText).Entry(0).Text->SetText("old");
  int filled[kTableKinds] = {};
  for (int kind = 0; kind < kTableKinds; ++kind)
    m_document.List(kind).OnEndUpdate = [&filled](TTableList& list) { ++filled[list.Kind()]; };

  // The input texts advance 14 steps and the rest of the list; the 5th
  // advance of the alarm texts is at entry 1371. The user cancels there.
  m_dialogs.At = 20;
  m_dialogs.Input = [this] { EXPECT_TRUE(m_form.Click("ButtonCancel")); };
  m_dialogs.ExpectMessage("", "Transfer canceled by user.", ModalResult::Ok);
  RunTransfer(true, Path("big.rkt"));
  // A result of 1 stands for a cancelled transfer, in both directions.
  EXPECT_EQ(m_form.LastResult(), 1);
  EXPECT_EQ(m_dialogs.Messages().at(0).Type, TMessageType::None);
  EXPECT_EQ(m_module.ProgressTotal(), 8236);
  EXPECT_EQ(m_module.ProgressStep, 274);
  EXPECT_EQ(m_form.Form().Get<TProgressBarState>("ProgressBar").Max, 8236);

  const TTableList& inputs = m_document.List(TableInputText);
  ASSERT_EQ(inputs.Count(), 4096);
  EXPECT_EQ(inputs.Entry(4095).Text->Text(), "In 4096");
  const TTableList& alarms = m_document.List(TableAlarmText);
  // The list already has its full size although reading stopped inside it. The entry at which the
  // user cancelled is still stored, and those after it are empty.
  ASSERT_EQ(alarms.Count(), 4096);
  EXPECT_EQ(alarms.Entry(1370).Text->Text(), "Al 1371");
  EXPECT_EQ(alarms.Entry(1371).Text->Text(), "");
  EXPECT_EQ(m_document.List(TableOutputText).Entry(0).Text->Text(), "old");
  EXPECT_EQ(filled[TableInputText], 1);
  // The interrupted table still ends its update once, so its view is not left waiting; a table
  // that was not reached gets no update at all.
  EXPECT_EQ(filled[TableAlarmText], 1);
  EXPECT_EQ(filled[TableOutputText], 0);
  EXPECT_EQ(inputs.ChangesOutsideUpdate(), 0);
  EXPECT_EQ(alarms.ChangesOutsideUpdate(), 0);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, CancelDuringAWholeOrNothingLoadChangesNothing) {
  WriteFile(Path("big.rkt"), BigFile());
  m_document.New();
  m_document.InputSize = 4096;
  m_document.List(TableOutputText).Entry(0).Text->SetText("old");
  int updates = 0;
  for (int kind = 0; kind < kTableKinds; ++kind)
    m_document.List(kind).OnEndUpdate = [&updates](TTableList&) { ++updates; };
  m_dialogs.At = 20;
  m_dialogs.Input = [this] { EXPECT_TRUE(m_form.Click("ButtonCancel")); };
  m_dialogs.ExpectMessage("", "Transfer canceled by user.", ModalResult::Ok);
  // The same cancel at the same moment as in the test above, but now what was read up to then must
  // not reach the document.
  m_form.WholeOrNothing = true;
  RunTransfer(true, Path("big.rkt"));
  EXPECT_EQ(m_form.LastResult(), 1);
  // Setting InputSize alone does not resize the lists, so they still have the 32 entries from New.
  // A count of 4096 would mean that the load had touched them.
  EXPECT_EQ(m_document.List(TableInputText).Count(), 32);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "");
  EXPECT_EQ(m_document.List(TableOutputText).Entry(0).Text->Text(), "old");
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, AWholeLoadFillsEachListInOneUpdate) {
  m_document.New();
  m_document.InputSize = 4096;
  m_document.OutputSize = 32;
  ASSERT_EQ(Export("big.rkt"), 0);
  // A separate document, module and form do the reading, so nothing left over from the export can
  // pass for loaded data. The form is driven by hand because RunTransfer works on the fixture's
  // form.
  TTextTableDocument read;
  TIOModule module(read);
  TIOProgressForm form(module);
  read.InputSize = 4096;
  int filled[kTableKinds] = {};
  for (int kind = 0; kind < kTableKinds; ++kind)
    read.List(kind).OnEndUpdate = [&filled](TTableList& list) { ++filled[list.Kind()]; };
  form.LoadMode = true;
  form.FileName = Path("big.rkt");
  form.BeginShow(true);
  ASSERT_TRUE(form.Timer("Timer"));
  EXPECT_EQ(form.LastResult(), 0);
  EXPECT_EQ(module.ProgressTotal(), 8236);
  EXPECT_EQ(module.ProgressStep, 274);
  for (int kind = 0; kind < kTableKinds; ++kind) {
    // The second check matters as much as the count: no entry may change outside the update, or a
    // view would be notified entry by entry.
    EXPECT_EQ(filled[kind], 1) << kind;
    EXPECT_EQ(read.List(kind).Count(), read.ListSize(kind));
    EXPECT_EQ(read.List(kind).ChangesOutsideUpdate(), 0) << kind;
  }
  EXPECT_EQ(read.List(TableInputGroup).Count(), 4096);
  // The bar moved once per step, never beyond its end.
  EXPECT_EQ(form.Form().Get<TProgressBarState>("ProgressBar").Position, 8236);
  // Empty tables advance once each, by their whole size.
  EXPECT_EQ(m_dialogs.ProcessedMessages(), 6);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, CancelDuringASaveStopsIt) {
  m_document.New();
  // The user cancels at the first chance the save gives.
  m_dialogs.At = 1;
  m_dialogs.Input = [this] { EXPECT_TRUE(m_form.DialogKey(VirtualKey::Escape)); };
  m_dialogs.ExpectMessage("", "Transfer canceled by user.", ModalResult::Ok);
  // The temporary stream is closed at the end of this statement, so the former content is on disk
  // before the transfer starts.
  std::ofstream(Path("cancelled.rkt"), std::ios::binary) << "former settings";
  RunTransfer(false, Path("cancelled.rkt"));
  EXPECT_EQ(m_form.LastResult(), 1);
  // A file is written whole or not at all: the former one stays.
  EXPECT_EQ(ReadFile(Path("cancelled.rkt")), "former settings");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, AFolderWithoutWritePermissionShowsErrorFive) {
  const std::string folder = Path("locked");
  // The mode allows reading and entering the folder but not creating a file in it, so the save
  // fails before there is any settings file.
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  m_document.New();
  m_dialogs.ExpectMessage("",
                          "An error occured during data transfer. The error code is: 5\n" + folder +
                              "/settings.rkt: Permission denied",
                          ModalResult::Ok);
  {
    // The inner block limits the dropped capability to the transfer; it is back before the checks
    // and the chmod below.
    TWithoutDacOverride permissions;
    RunTransfer(false, folder + "/settings.rkt");
  }
  EXPECT_EQ(m_form.LastResult(), 5);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, AReadOnlyFileIsNotReplacedAndShowsErrorFive) {
  const std::string file = Path("locked.rkt");
  std::ofstream(file, std::ios::binary) << "kept";
  // The file is write-protected but its folder is not. On Linux a rename over a file needs write
  // permission for the folder only, so this test guards that the file's own permission is
  // respected too. The mode is set after writing, as the content could not be written otherwise.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  m_document.New();
  m_dialogs.ExpectMessage("", "An error occured during data transfer. The error code is: 5\n" + file + ": Permission denied",
                          ModalResult::Ok);
  {
    TWithoutDacOverride permissions;
    RunTransfer(false, file);
  }
  EXPECT_EQ(m_form.LastResult(), 5);
  EXPECT_EQ(ReadFile(file), "kept");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(TProgressFormTest, ASuccessfulTransferClosesWithoutAMessage) {
  m_document.New();
  m_form.UseRegistry = true;
  // RunTransfer is not used here, because it turns the registry off and leaves no room to look at
  // the label between showing the form and the timer.
  m_form.LoadMode = false;
  m_form.BeginShow(true);
  // Showing the form clears the caption it was built with. After the transfer the label keeps the
  // name of the last step.
  EXPECT_EQ(m_form.Form().Get<TLabelState>("LabelStep").Caption, "");
  ASSERT_TRUE(m_form.Timer("Timer"));
  EXPECT_EQ(m_form.LastResult(), 0);
  EXPECT_EQ(m_form.Form().Get<TLabelState>("LabelStep").Caption, "Text positions...");
  EXPECT_FALSE(m_form.IsShowing());
  EXPECT_TRUE(m_dialogs.Messages().empty());
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
