// The setup object manager headless: new setups, import, export, the save
// question, the tree edit and the login user's rights.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "compat/file_util.h"
#include "dialogs/common/basic_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/tree_view_state.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_stream_file.h"
#include "setupmodel/users.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

// Shared by the No and the Yes round of the read-only test, so both rounds expect the same box to
// the letter.
constexpr char kReadOnlyQuestion[] = "Cannot save QUASMERE file. The specified file is read only.\n\nDo you want to replace it?";

// Each test gets its own manager, port and dialogs. Boxes and dialogs are scripted before the call
// that raises them, and the tests then expect Problems() to be an empty string.
class SetupObjectManager : public ::testing::Test {
 protected:
  // No tree editor but the one a test registers.
  void SetUp() override { SetRegistryEditorFactory(nullptr); }
  // The factory is set through a free function and is no member of the fixture, so it is cleared
  // again here. Otherwise the lambda of the tree edit test could reach the next test.
  void TearDown() override { SetRegistryEditorFactory(nullptr); }
  // A user of the current setup with the rights.
  CGeneralUser* AddUser(int64_t id, const std::string& name, int32_t rights) {
    // The checksum is computed from the same rights, name and password that the constructor gets.
    // Change one of them in both places, or the user no longer fits its checksum.
    auto* user = new CUser(CurrentSetup(), id, name, "pw", ComputeUserChecksum(rights, name, 0, "pw"), "", "", 0,
                           rights);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(CurrentSetup()->Users().AddUser(user, true));
    return user;
  }
  // A .set file of a setup with two operators.
  std::string SetupFileWithUsers() {
    // This works on the fixture's own manager, so afterwards the current setup is the one with
    // Anna and Bert, and the Commit has left it modified. A test that then imports a file must
    // script the save question first or clear Modified.
    EXPECT_TRUE(manager.NewSetup());
    AddUser(5, "Anna", 0);
    AddUser(6, "Bert", 1);
    EXPECT_TRUE(manager.Commit());
    const std::string path = folder.File("users.set");
    // The file is written directly and not by an export, so no save dialog has to be scripted and
    // Modified stays set.
    WriteFile(path, TreeBytes(*manager.Committed));
    return path;
  }
  // One flag per user, in the order of ForEachUser. The administrator of a new setup counts too: a
  // setup with Anna and Bert gives three flags.
  std::vector<bool> UserMarks() {
    std::vector<bool> marks;
    CurrentSetup()->Users().ForEachUser([&marks](CGeneralUser& user) { marks.push_back(user.IsModified()); });
    return marks;
  }
  // A save question answered by a click; it checks what the question shows.
  void ExpectSaveQuestion(const char* button, bool enabled = false, int choice = 1) {
    // The lambda runs only when the dialog is shown, after this function has returned, so it
    // captures by value. Of button it copies just the pointer, which is why callers pass string
    // literals.
    dialogs.ExpectModal("TTQX_DlgSaveSO", [=](TFormPresenter& form) {
      const TFormState& f = form.Form();
      EXPECT_EQ(f.Caption, "TaviSet");
      EXPECT_EQ(f.Get<TLabelState>("Label1").Caption, "Setup was changed");
      EXPECT_EQ(f.Get<TLabelState>("Label2").Caption, "Do you want to save it?");
      EXPECT_EQ(f.Get<TImageState>("Image1").Icon, TStandardIcon::Question);
      EXPECT_EQ(f.Get<TLabelState>("Label3").Caption, "Save into:");
      const auto& into = f.Get<TRadioGroupState>("RG_SaveInto");
      EXPECT_EQ(into.Items, (std::vector<std::string>{"Server", "File"}));
      EXPECT_EQ(into.Enabled, enabled);
      // The index follows the items above: 0 is Server and 1 is File. The default arguments
      // therefore expect File chosen in a group that cannot be changed, as it is without a
      // connection.
      EXPECT_EQ(into.ItemIndex, choice);
      EXPECT_EQ(f.DefaultButton, "BT_Yes");
      EXPECT_EQ(f.CancelButton, "BT_Cancel");
      EXPECT_EQ(f.Get<TButtonState>("BT_No").ModalResult, ModalResult::No);
      // The click comes last, so the checks above see the form as it was shown.
      form.Click(button);
    });
  }

  // The order of these members matters, as they are made from top to bottom and destroyed in
  // reverse. The folder sets TMPDIR before the others exist and is removed after they are gone;
  // the port comes before the connection built on it, and the connection before the manager.
  TTemporaryFolder folder;
  TScriptedDialogServices dialogs;
  TScriptedSetupPort port;
  CQX_Connection connection{port};
  CQX_SetupObjectManager manager{nullptr, connection};
};

TEST_F(SetupObjectManager, ANewSetupIsCommittedUnderTheRootAndNotModified) {
  EXPECT_EQ(CurrentSetup(), nullptr);
  EXPECT_TRUE(manager.AskToSave());  // nothing to ask without a setup
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_NE(CurrentSetup(), nullptr);
  ASSERT_TRUE(manager.Committed);
  EXPECT_EQ(manager.Committed->Root().Name(), "Halcyra Parameters");
  EXPECT_EQ(manager.Source, SetupSource::New);
  // NewSetup leaves a committed tree but not the flag. An explicit Commit raises it, which is how
  // the tests below get a modified setup.
  EXPECT_FALSE(manager.Modified);
  // The defaults of the model: the administrator is there.
  EXPECT_NE(CurrentSetup()->Users().FindByName("sysadmin"), nullptr);
  // Busy around the steps, and back to normal.
  EXPECT_FALSE(dialogs.BusyCursor());
  // A cursor that is not busy at the end would also fit a manager that never touched it. The
  // recorded changes show that it was switched in between.
  EXPECT_FALSE(dialogs.CursorChanges().empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AnExportWritesTheCommittedTreeIntoANewPrivateFile) {
  ASSERT_TRUE(manager.NewSetup());
  const std::string path = folder.File("new.set");
  dialogs.ExpectSaveFile(path);
  manager.ExportToFile();
  const std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 20u);
  // The explicit length 2 keeps the zero byte, which would otherwise end the string. 0x12 is 18,
  // the length of the root's name, so the prefix compared is 2 + 18 = 20 bytes.
  EXPECT_EQ(bytes.substr(0, 20), std::string("\x00\x12", 2) + "Halcyra Parameters");
  // A comparison inside EXPECT_TRUE keeps a failure from printing both binary strings, as
  // EXPECT_EQ would.
  EXPECT_TRUE(bytes == TreeBytes(*manager.Committed));
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(manager.FileName, path);
  const TFileDialogRequest& asked = dialogs.FileDialogs().at(0).Request;
  EXPECT_EQ(asked.FileName, "Halcyra.set");
  EXPECT_EQ(asked.DefaultExt, "set");
  EXPECT_EQ(asked.Filter, "TaviSet configuration files (*.set)|*.set");
  EXPECT_EQ(asked.Options, uint32_t(FileOverwritePrompt | FilePathMustExist));

  // The other format's filter, and the last file's name offered.
  manager.TaviSetFormat = false;
  dialogs.ExpectSaveFile("");
  manager.ExportToFile();
  EXPECT_EQ(dialogs.FileDialogs().at(1).Request.Filter, "QUASMERE configuration files (*.set)|*.set");
  EXPECT_EQ(dialogs.FileDialogs().at(1).Request.FileName, path);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AFileOfAnotherRootOrNoSetupAtAllIsRefusedAndTheSetupStays) {
  ASSERT_TRUE(manager.NewSetup());
  CServerSetupObject* before = CurrentSetup();
  const std::string other = folder.File("qsm.set");
  // A well-formed tree whose only fault is the name of its root.
  WriteFile(other, TreeBytes(TQsmRegistry("QSMII Parameters")));
  const std::string garbage = folder.File("garbage.set");
  // The length 21 is 2 bytes of name length, 18 of name and 1 more. Going by the next file, where
  // four bytes of child count follow the name, this one ends after the first byte of that count.
  WriteFile(garbage, std::string("\x00\x12Halcyra Parameters\x05", 21));
  const std::string negative = folder.File("negative.set");
  // 2 + 18 + 4 = 24 bytes: here the count is complete, lowest byte first, and reads as 0xfffffffb.
  // The reader has to refuse it instead of looping over it or reserving room for it.
  WriteFile(negative, std::string("\x00\x12Halcyra Parameters\xfb\xff\xff\xff", 24));  // child count -5
  // The last path is never written, so a file that cannot be opened gets the same box as one that
  // cannot be understood.
  for (const std::string& path : {other, garbage, negative, folder.File("missing.set")}) {
    SCOPED_TRACE(path);
    dialogs.ExpectOpenFile(path);
    dialogs.ExpectMessage("Import", "Error\n\nCannot open QUASMERE file", ModalResult::Ok);
    EXPECT_FALSE(manager.ImportFromFile());
    // The pointer is compared, not the contents: a refused import must not even rebuild the setup.
    EXPECT_EQ(CurrentSetup(), before);
    EXPECT_EQ(manager.Source, SetupSource::New);
    EXPECT_FALSE(manager.Modified);
    EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
  }
  const TFileDialogRequest& asked = dialogs.FileDialogs().at(0).Request;
  EXPECT_EQ(asked.FileName, "Halcyra.set");
  EXPECT_EQ(asked.DefaultExt, "set");
  EXPECT_EQ(asked.Filter, "TaviSet configuration files (*.set)|*.SET");
  EXPECT_EQ(asked.Options, uint32_t(FilePathMustExist | FileMustExist));
  EXPECT_EQ(dialogs.Problems(), "");
}

// Every reader of .set files by name: TaviSet's import and the registry editor's
// whole-file and node imports. The file holds a good tree followed by zeros
// (sparse) up to its size: one byte over the limit it is refused with the
// reader's box and the sentence as its last line, nothing changed; at the limit
// it is read.
TEST_F(SetupObjectManager, EveryReaderRefusesASetFileOverTheSizeLimitAndTakesOneAtIt) {
  // The value editors are declared before the registry editor that is given them, so they are
  // still there when it is destroyed.
  TEditValueDlg integer;
  TEditBoolDlg boolean;
  TEditDateTimeDlg dateTime;
  TEditStringDlg text;
  TEditBinaryDlg binary;
  bool halcyra = true;
  std::unique_ptr<TQsmRegistry> edited;
  std::unique_ptr<TRegistryEditorDlg> editor;
  // The editor over a tree whose key "Cameras" is selected.
  auto openEditor = [&] {
    edited = std::make_unique<TQsmRegistry>("Halcyra Parameters");
    edited->Root().OpenKey("Cameras", true)->WriteInt("old", 1);
    editor = std::make_unique<TRegistryEditorDlg>(halcyra, edited,
                                                  TRegistryValueEditors{integer, boolean, dateTime, text, binary});
    editor->BeginShow(true);
    // The selection is written straight into the form's state, and Change then reports it to the
    // editor as a user's click would. The node import works on this selected key.
    editor->Form().Get<TTreeViewState>("TreeView").Selected = editor->NodeOf(edited->Root().OpenKey("Cameras"));
    editor->Change("TreeView");
  };

  // One row per reader, so that a single loop can run them all. The functions capture the test's
  // locals by reference and thus see the editor and the tree that Open has just made, not those of
  // an earlier round.
  struct TReader {
    const char* Name;
    std::string File;  // the tree's bytes at the file's start
    const char* Caption;
    std::string Box;  // the refusal's box without its last line
    std::function<void()> Open;
    std::function<void()> Import;  // through the reader's command
    std::function<bool()> Took;    // the file's contents reached the setup or tree
  };
  TQsmRegistry whole("Halcyra Parameters");
  whole.Root().OpenKey("Imported", true);
  // The root bears the name of the key that openEditor selects. With another name the node import
  // would be refused at the limit as well, for a reason that has nothing to do with the size.
  TQsmRegistry node("Cameras");
  node.Root().WriteInt("imported", 2);
  const std::string setupFile = ReadFile(SetupFileWithUsers());  // holds "Bert"
  // Making the file left the setup modified. No save question is scripted in the loop, so the flag
  // has to go first.
  manager.Modified = false;
  const TReader readers[] = {
      {"TaviSet import", setupFile, "Import", "Error\n\nCannot open QUASMERE file",
       [&] { ASSERT_TRUE(manager.NewSetup()); },
       [&] { manager.ImportFromFile(); },
       [&] { return CurrentSetup()->Users().FindByName("bert") != nullptr; }},
      {"registry editor whole file", TreeBytes(whole), "", "Cannot open QUASMERE file", openEditor,
       [&] { editor->Click("ImportHalcyraFile"); },
       [&] { return edited->Root().OpenKey("Imported") != nullptr; }},
      {"registry editor node", TreeBytes(node), "",
       "Cannot import key. The names of the selected key and of the root key of the file are different.", openEditor,
       [&] { editor->Click("ImportNodeFromFile"); },
       [&] { return edited->Root().OpenKey("Cameras")->ValueExists("imported"); }},
  };
  const std::string path = folder.File("large.set");
  for (const TReader& reader : readers) {
    SCOPED_TRACE(reader.Name);
    // The size over the limit comes first, while nothing has been imported yet; the accepted one
    // follows with a fresh setup or tree from Open.
    for (const int64_t size : {kSetFileMaxBytes + 1, kSetFileMaxBytes}) {
      SCOPED_TRACE(size);
      WriteFile(path, reader.File);
      ASSERT_EQ(truncate(path.c_str(), size), 0) << std::strerror(errno);
      reader.Open();
      // Both pointers are taken after Open, which replaces the setup or the tree. A difference
      // found later can then only come from Import.
      const CServerSetupObject* setup = CurrentSetup();
      const TQsmRegistry* tree = edited.get();
      dialogs.ExpectOpenFile(path);
      if (size > kSetFileMaxBytes)
        dialogs.ExpectMessage(reader.Caption, reader.Box + "\nThe file is larger than 64 MB.", ModalResult::Ok);
      reader.Import();
      // One check serves both sizes: at kSetFileMaxBytes + 1 Took must be false, at
      // kSetFileMaxBytes it must be true.
      EXPECT_EQ(reader.Took(), size <= kSetFileMaxBytes);
      if (size > kSetFileMaxBytes) {
        EXPECT_EQ(CurrentSetup(), setup);
        EXPECT_EQ(edited.get(), tree);
        EXPECT_FALSE(manager.Modified);
      }
      EXPECT_EQ(dialogs.Problems(), "");
      // openEditor replaces the tree before it makes the new editor. Dropping the editor here
      // means that none is left working on a tree that goes away.
      editor.reset();
      // An import that was taken marks the setup as modified, and the next reader's refusal
      // expects the flag to be false.
      manager.Modified = false;
    }
  }
}

TEST_F(SetupObjectManager, AnImportCountsAsModifiedAndTheSaveQuestionOffersTheFile) {
  const std::string path = SetupFileWithUsers();
  ExpectSaveQuestion("BT_No");  // the setup made for the file is modified
  dialogs.ExpectOpenFile(path);
  ASSERT_TRUE(manager.ImportFromFile());
  EXPECT_EQ(manager.Source, SetupSource::File);
  EXPECT_TRUE(manager.Modified);
  EXPECT_EQ(manager.FileName, path);
  // Administrator, Anna and Bert: an import marks every user, since the server has none of this
  // setup yet as far as the manager is concerned.
  EXPECT_EQ(UserMarks(), (std::vector<bool>{true, true, true}));
  ASSERT_NE(CurrentSetup()->Users().FindByName("bert"), nullptr);

  // No counts as a full answer: AskToSave returns true and drops the flag although nothing was
  // written.
  ExpectSaveQuestion("BT_No");
  EXPECT_TRUE(manager.AskToSave());
  EXPECT_FALSE(manager.Modified);
  // The next commit counts again.
  EXPECT_TRUE(manager.Commit());
  EXPECT_TRUE(manager.Modified);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, YesWithACancelledSaveAsksAgainAndCancelAnswersFalse) {
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_TRUE(manager.Commit());
  // The script runs in this order: Yes, a save dialog that yields no file, then the same question
  // again. Only the Cancel there ends the loop, with false and the flag still set.
  ExpectSaveQuestion("BT_Yes");
  dialogs.ExpectSaveFile("");
  ExpectSaveQuestion("BT_Cancel");
  EXPECT_FALSE(manager.AskToSave());
  EXPECT_TRUE(manager.Modified);

  // Yes with a saved file ends the question.
  const std::string path = folder.File("saved.set");
  ExpectSaveQuestion("BT_Yes");
  dialogs.ExpectSaveFile(path);
  EXPECT_TRUE(manager.AskToSave());
  EXPECT_FALSE(manager.Modified);
  EXPECT_TRUE(ReadFile(path) == TreeBytes(*manager.Committed));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, TheQuestionOffersTheServerOnlyWhileConnected) {
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_TRUE(manager.Commit());
  // The flag is set by hand, without a Connect call, because the question only needs to see the
  // connection as open.
  connection.Connected = true;
  ExpectSaveQuestion("BT_Cancel", true, 1);  // a new setup: the file first
  EXPECT_FALSE(manager.AskToSave());
  // Source decides which target is preselected. It was New, which gave File (1); set to Server,
  // the question starts with Server (0), so a plain Yes sends the setup there.
  manager.Source = SetupSource::Server;
  // Yes with "Server" writes the committed tree to the server.
  ExpectSaveQuestion("BT_Yes", true, 0);
  EXPECT_TRUE(manager.AskToSave());
  EXPECT_TRUE(port.Written == TreeBytes(*manager.Committed));
  EXPECT_FALSE(manager.Modified);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AReadOnlyFileIsReplacedOnlyAfterYesAndStaysReadOnly) {
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_TRUE(manager.Commit());
  const std::string path = folder.File("locked.set");
  WriteFile(path, "old");
  // The mode alone makes the export ask; the folder itself stays writable, so the file can still
  // be replaced after Yes.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);

  dialogs.ExpectSaveFile(path);
  dialogs.ExpectMessage("Export", kReadOnlyQuestion, ModalResult::No);
  manager.ExportToFile();
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(ModeOf(path), 0444u);
  // After No nothing may have moved: not the contents, not the mode, and the setup still counts as
  // unsaved.
  EXPECT_TRUE(manager.Modified);
  const TMessageRecord& question = dialogs.Messages().back();
  EXPECT_EQ(question.Type, TMessageType::Confirmation);
  EXPECT_EQ(question.Buttons, TMessageButtons(ButtonYes | ButtonNo));
  // No is the default, so pressing Enter without reading does not overwrite the file.
  EXPECT_EQ(question.DefaultResult, ModalResult::No);

  dialogs.ExpectSaveFile(path);
  dialogs.ExpectMessage("Export", kReadOnlyQuestion, ModalResult::Yes);
  manager.ExportToFile();
  EXPECT_TRUE(ReadFile(path) == TreeBytes(*manager.Committed));
  // A file that did not exist before is created with 0600, as the export test shows. A replaced
  // file has to keep the mode it had.
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_FALSE(manager.Modified);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AnExportThatCannotBeWrittenKeepsTheSetupModified) {
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_TRUE(manager.Commit());
  // The parent folders do not exist, so the write fails with ENOENT, whose system text ends the
  // expected box after the path.
  dialogs.ExpectSaveFile(folder.File("no/such/folder.set"));
  dialogs.ExpectMessage("Export", "File write error\n" + folder.File("no/such/folder.set") + ": No such file or directory",
                        ModalResult::Ok);
  manager.ExportToFile();
  EXPECT_TRUE(manager.Modified);
  // The failure path has to give back the normal cursor too.
  EXPECT_FALSE(dialogs.BusyCursor());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AnExportOverAGoodFileThatFailsLeavesItByteIdenticalAndNoTemporaryFile) {
  const std::string path = SetupFileWithUsers();
  const std::string good = ReadFile(path);
  // A third user makes the committed tree differ from the file. Without it, a write that went
  // through would leave the same bytes and the comparison below would prove nothing.
  AddUser(7, "Carl", 0);
  ASSERT_TRUE(manager.Commit());
  // The fault is set at half the size of the good file, so the export breaks off in the middle of
  // its data. ENOSPC supplies the text "No space left on device" in the box.
  compat::InjectReplaceFault(good.size() / 2, ENOSPC);
  dialogs.ExpectSaveFile(path);
  dialogs.ExpectMessage("Export", "File write error\n" + path + ": No space left on device", ModalResult::Ok);
  manager.ExportToFile();
  EXPECT_TRUE(ReadFile(path) == good);
  EXPECT_TRUE(manager.Modified);
  // ls -A lists hidden names as well but not the two dot entries, so a temporary file with a
  // leading dot would be counted. The one entry allowed is users.set.
  EXPECT_EQ(system(("test $(ls -A '" + folder.Path + "' | wc -l) -eq 1").c_str()), 0)
      << "a temporary file was left behind";
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, RevertRebuildsTheSetupFromTheCommittedTree) {
  ASSERT_TRUE(manager.NewSetup());
  AddUser(5, "Anna", 0);
  ASSERT_TRUE(manager.Commit());
  // Bert is added but not committed, so he exists only in the live setup and has to vanish with
  // it.
  AddUser(6, "Bert", 0);
  // Kept only to compare addresses. The setup it points to is replaced by Revert and must not be
  // used after that.
  CServerSetupObject* edited = CurrentSetup();
  manager.Revert();
  EXPECT_NE(CurrentSetup(), edited);
  // The user was added as "Anna" and is found as "anna": FindByName does not go by case.
  EXPECT_NE(CurrentSetup()->Users().FindByName("anna"), nullptr);
  EXPECT_EQ(CurrentSetup()->Users().FindByName("bert"), nullptr);
  EXPECT_TRUE(manager.Modified);  // Revert leaves the flag
}

TEST_F(SetupObjectManager, LoginMayAdministerUsers) {
  EXPECT_FALSE(manager.LoginMayAdministerUsers());  // no login user
  ASSERT_TRUE(manager.NewSetup());
  AddUser(5, "Anna", 0x1);
  AddUser(6, "Bert", 0x2 | 0x100);
  struct Case {
    const char* name;
    int64_t id;
    bool may;
  };
  // Anna's 0x1 is enough, while Bert's 0x2 and 0x100 are not, so holding some other right does not
  // count. An unknown name gives the ID 0 and no right. The users were never committed, so the
  // login name is looked up in the live setup.
  for (const Case& c : {Case{"Nobody", 0, false}, Case{"SYSADMIN", 1, true}, Case{"anna", 5, true},
                        Case{"Bert", 6, false}}) {
    SCOPED_TRACE(c.name);
    manager.SetLoginUser(c.name);
    EXPECT_EQ(manager.LoginUserID, c.id);
    EXPECT_EQ(manager.LoginMayAdministerUsers(), c.may);
  }
}

// An editor that replaces the tree by one of its own, or fails.
class TFakeRegistryEditor : public TFormPresenter {
 public:
  // It keeps a reference to the caller's pointer, not to the tree, so an edit or a replacement
  // made through Tree is what the caller finds after the dialog closes. The form's name has to
  // match the one the test scripts with ExpectModal.
  explicit TFakeRegistryEditor(std::unique_ptr<TQsmRegistry>& tree) : TFormPresenter("TRegistryEditorDlg"), Tree(tree) {}
  std::unique_ptr<TQsmRegistry>& Tree;
};

TEST_F(SetupObjectManager, TheTreeEditTakesTheEditedTreeOnOkOnly) {
  EXPECT_FALSE(manager.EditAsRegistry());  // no setup
  ASSERT_TRUE(manager.NewSetup());
  EXPECT_FALSE(manager.EditAsRegistry());  // no editor registered
  // The factory gets the format by reference and switches it off, which must show up as
  // TaviSetFormat == false after OK.
  SetRegistryEditorFactory([](bool& format, std::unique_ptr<TQsmRegistry>& tree) -> std::unique_ptr<TFormPresenter> {
    format = false;
    return std::make_unique<TFakeRegistryEditor>(tree);
  });
  AddUser(5, "Anna", 0);
  dialogs.ExpectModal("TRegistryEditorDlg", [](TFormPresenter& form) {
    // The cast holds because the factory registered above makes no other kind of form.
    auto& editor = static_cast<TFakeRegistryEditor&>(form);
    // The tree holds the live setup; the editor renames the user.
    TQsmRegNode* users = editor.Tree->Root().OpenKey("Users", false);
    ASSERT_NE(users, nullptr);
    TQsmRegNode* first = nullptr;
    // FirstSubNode hands out the node through its argument and answers a number below zero if
    // there is none. An ASSERT that fails here leaves only the lambda, not the test.
    ASSERT_GE(users->FirstSubNode(first), 0);
    first->WriteString("Username", "Carla");
    form.Close(ModalResult::Ok);
  });
  // Cleared so that the flag seen afterwards can only come from the accepted edit.
  manager.Modified = false;
  ASSERT_TRUE(manager.EditAsRegistry());
  EXPECT_FALSE(manager.TaviSetFormat);
  EXPECT_TRUE(manager.Modified);
  EXPECT_NE(CurrentSetup()->Users().FindByName("carla"), nullptr);
  // Two users, the administrator and Anna, and only one was renamed: taking over an edited tree
  // marks them all, as an import does.
  EXPECT_EQ(UserMarks(), (std::vector<bool>{true, true}));

  CServerSetupObject* before = CurrentSetup();
  // On Cancel the manager must keep the very same setup object, not one rebuilt from an equal
  // tree.
  dialogs.ExpectModal("TRegistryEditorDlg", ModalResult::Cancel);
  EXPECT_FALSE(manager.EditAsRegistry());
  EXPECT_EQ(CurrentSetup(), before);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace

namespace {

// Expected for two replies of the server, so it is kept in one place.
constexpr char kActiveAlarms[] =
    "Unable to transfer the setup data!\nThere are active alarms in the system!\n\n"
    "You can ignore these alarms by transfering the data again.\n"
    "Attention: all active alarms will be removed without quitting!";

TEST_F(SetupObjectManager, TheServersRefusalChoosesTheMessage) {
  ASSERT_TRUE(manager.NewSetup());
  ASSERT_TRUE(manager.Commit());
  // The port still reads the whole file before it answers false, so the bytes sent can be checked
  // in spite of the refusal.
  port.WriteResult = false;
  struct Case {
    const char* reply;
    std::string text;
  };
  // The third reply names both causes and expects the alarm text, so alarms win over the database.
  // The last two name neither and get the first sentence alone.
  for (const Case& c : {Case{"ACTIVE ALARMS", kActiveAlarms},
                        Case{"DATABASE NOT READY!", "Unable to transfer the setup data!\nDatabase engine is not started!"},
                        Case{"DATABASE NOT READY, ACTIVE ALARMS", kActiveAlarms},
                        Case{"SETUP UPDATE PENDING", "Unable to transfer the setup data!"},
                        Case{"", "Unable to transfer the setup data!"}}) {
    SCOPED_TRACE(c.reply);
    port.LastError = c.reply;
    dialogs.ExpectMessage("Setup to server", c.text, ModalResult::Ok);
    EXPECT_FALSE(manager.WriteToServer());
    EXPECT_TRUE(manager.Modified);
  }
  // Sent was the committed tree, and no file is left.
  EXPECT_TRUE(port.Written == TreeBytes(*manager.Committed));
  // The folder is TMPDIR during the test, so a transfer file left behind there would be listed.
  EXPECT_TRUE(folder.Names().empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AWriteToTheServerClearsTheMarksAndTheFlag) {
  EXPECT_FALSE(manager.WriteToServer());  // nothing committed
  const std::string path = SetupFileWithUsers();
  ExpectSaveQuestion("BT_No");
  dialogs.ExpectOpenFile(path);
  ASSERT_TRUE(manager.ImportFromFile());
  // Taken before the write, which clears the users' marks, so the bytes at the port are compared
  // with the tree as it stood when sending began.
  const std::string sent = TreeBytes(*manager.Committed);
  EXPECT_TRUE(manager.WriteToServer());
  EXPECT_FALSE(manager.Modified);
  EXPECT_EQ(UserMarks(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(port.Written == sent);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"users.set"});
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AReadFromTheServerLoadsItsSetupUnmodified) {
  const std::string path = SetupFileWithUsers();
  port.ServerSetup = ReadFile(path);
  // The file goes once its bytes are in the port, so the folder must be empty at the end and a
  // leftover transfer file would show.
  unlink(path.c_str());
  // The setup is modified at this point, yet no save question is scripted: ReadFromServer itself
  // does not ask.
  ASSERT_TRUE(manager.ReadFromServer());
  EXPECT_EQ(manager.Source, SetupSource::Server);
  EXPECT_FALSE(manager.Modified);
  // Unlike an import from a file, a setup read from the server starts with no marks, since the
  // server already has it.
  EXPECT_EQ(UserMarks(), (std::vector<bool>{false, false, false}));
  EXPECT_NE(CurrentSetup()->Users().FindByName("anna"), nullptr);
  EXPECT_TRUE(folder.Names().empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SetupObjectManager, AFailedReadFromTheServerChangesNothing) {
  const std::string path = SetupFileWithUsers();
  // Only the answer matters here; what the question shows is checked through ExpectSaveQuestion in
  // other tests.
  dialogs.ExpectModal("TTQX_DlgSaveSO", ModalResult::No);
  dialogs.ExpectOpenFile(path);
  ASSERT_TRUE(manager.ImportFromFile());
  CServerSetupObject* before = CurrentSetup();

  // The transfer fails: no file is left.
  port.ReadResult = false;
  dialogs.ExpectMessage("Connect", "Unable to fill a tmp file!", ModalResult::Ok);
  EXPECT_FALSE(manager.ReadFromServer());
  // The server's bytes are no setup: the edited setup keeps its marks and flag.
  port.ReadResult = true;
  // This time the transfer succeeds and the refusal comes from reading the tree, whose root has
  // another name. The box has the text of a failed import under the caption "Connect".
  port.ServerSetup = TreeBytes(TQsmRegistry("QSMII Parameters"));
  dialogs.ExpectMessage("Connect", "Error\n\nCannot open QUASMERE file", ModalResult::Ok);
  EXPECT_FALSE(manager.ReadFromServer());
  EXPECT_EQ(CurrentSetup(), before);
  // Source, flag and marks must still be those of the import from the file: a failed read may not
  // touch them on its way.
  EXPECT_EQ(manager.Source, SetupSource::File);
  EXPECT_TRUE(manager.Modified);
  EXPECT_EQ(UserMarks(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"users.set"});
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
