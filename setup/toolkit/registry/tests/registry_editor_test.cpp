/*
 * Drives the registry tree editor the way a user would, then checks the tree view, the grid, the
 * menu and the registry behind them. A test fills the fixture's tree, calls Open, selects a key
 * and clicks menu items by name. Answers to message boxes and file dialogs have to be scripted
 * before the click or drop that brings them up. Imports and exports go through real temporary
 * files, which the helpers below write and read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "compat/file_util.h"
#include "dialogs/common/command_controls.h"
#include "setup/toolkit/registry/tests/registry_fixture.h"

namespace {

// The process id keeps test processes that run at the same time from sharing a file: "out.set" in
// process 4711 ends in "regedit_4711_out.set".
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "regedit_" + std::to_string(getpid()) + "_" + name;
}

// The stream is flushed and closed on return, because the tests hand the path to an import
// straight afterwards.
void WriteSet(const TQsmRegistry& tree, const std::string& path) {
  TRegFileStream stream(path.c_str(), TRegFileStream::Mode::kWrite);
  tree.Write(stream);
  stream.Flush();
}

// Binary mode keeps CR LF and zero bytes as they are for exact comparison. A file that cannot be
// opened gives the same empty string as an empty file.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes the direct children only, in the order the tree view holds them, so a comparison also
// checks the sorting place of a node.
std::vector<std::string> Captions(const TTreeNode& node) {
  std::vector<std::string> captions;
  for (int i = 0; i < node.Count(); ++i) captions.push_back(node.Child(i).Text);
  return captions;
}

}  // namespace

TEST_F(RegistryEditorTest, OpensOnTheRootWithTheStatusBarPath) {
  // With true as second argument OpenKey creates a key that is not there and returns it, so calls
  // can be chained. Without it an absent key gives nullptr, which later tests use to prove that a
  // key is gone.
  tree->Root().OpenKey("A", true)->OpenKey("B", true);
  tree->Root().WriteString("Name", "x");
  Open();
  EXPECT_EQ(editor->Form().Caption, "Halcyra Editor");
  ASSERT_EQ(Tree().Root().Count(), 1);
  EXPECT_EQ(Tree().Root().Child(0).Text, "Halcyra Parameters");
  EXPECT_EQ(Status(), "Halcyra Parameters");
  // Cells are addressed as column, then row. Row 0 holds the headings, so the first value is in
  // row 1.
  EXPECT_EQ(Grid().Cell(0, 0), "Name");
  EXPECT_EQ(Grid().Cell(1, 0), "Data");
  EXPECT_EQ(Grid().Cell(0, 1), "Name");
  EXPECT_EQ(Grid().Cell(1, 1), "'x'");
  // The root cannot be deleted, renamed or cut.
  EXPECT_FALSE(editor->Form().Get<TMenuItemState>("Delete").Enabled);
  EXPECT_FALSE(editor->Form().Get<TMenuItemState>("CutKey").Enabled);
  // PasteKey is in this list because nothing has been copied yet; the copy test below sees it
  // enabled after CopyKey.
  for (const char* item : {"Find", "FindNext", "Refresh1", "AboutHalcyraEditor1", "Help1", "PasteKey"})
    EXPECT_FALSE(editor->Form().Get<TMenuItemState>(item).Enabled) << item;

  Select("A/B");
  // The status bar joins the caption of the root and the key names with backslashes, while the
  // paths given to Select use slashes and leave the root out.
  EXPECT_EQ(Status(), "Halcyra Parameters\\A\\B");
  EXPECT_TRUE(editor->Form().Get<TMenuItemState>("Delete").Enabled);
  EXPECT_TRUE(editor->Form().Get<TMenuItemState>("CutKey").Enabled);
  // B has no values, yet the grid keeps one blank row below the headings, so a row count of 2 can
  // mean one value or none.
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(0, 1), "");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, GridListsTheValuesWithTheLastRowCurrent) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  key->WriteChar("b", 0x7F);
  key->WriteString("s", "abc");
  key->WriteBool("t", true);
  Open();
  Select("K");
  ASSERT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().Cell(0, 1), "b");
  EXPECT_EQ(Grid().Cell(1, 1), "127(0x7F)");
  EXPECT_EQ(Grid().Cell(1, 3), "True");
  // Three values and the heading make four rows, and the last of them, index 3, is current after
  // the selection.
  EXPECT_EQ(Grid().Row, 3);
}

TEST_F(RegistryEditorTest, NewKeyTakesTheFirstFreeNumberedName) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  key->OpenKey("New Key", true);
  // Keys and values share one set of names and case is ignored. "New Key" is taken by a key and
  // "New Key1" by this value, so the first free name is "New Key2".
  key->WriteInt("new key1", 1);
  Open();
  Select("K");
  editor->Click("NewKey");
  ASSERT_NE(key->OpenKey("New Key2"), nullptr);
  // The new node is already selected and in edit mode, so the test can finish the edit without
  // clicking Rename.
  TTreeNode* node = Tree().Editing();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Text, "New Key2");
  EXPECT_EQ(Tree().Selected, node);
  // The user names it in place.
  EXPECT_TRUE(editor->EndEditNode("TreeView", "Cameras"));
  // The rename has to reach the registry key as well as the node: the new name is found, the
  // provisional one is not, and the status bar follows.
  EXPECT_NE(key->OpenKey("Cameras"), nullptr);
  EXPECT_EQ(key->OpenKey("New Key2"), nullptr);
  EXPECT_EQ(node->Text, "Cameras");
  EXPECT_EQ(Status(), "Halcyra Parameters\\K\\Cameras");
  EXPECT_EQ(dialogs.Beeps(), 0);
}

TEST_F(RegistryEditorTest, RenameToATakenNameBeepsAndKeepsTheOldName) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  key->OpenKey("Alpha", true);
  key->WriteString("Beta", "value");
  Open();
  // The three names are the key's own name, the same name in other case, and the name of a value
  // beside it. Each one counts as taken.
  for (const char* taken : {"Alpha", "ALPHA", "beta"}) {
    Select("K/Alpha");
    editor->Focus("TreeView");
    editor->Click("Rename");
    ASSERT_NE(Tree().Editing(), nullptr) << taken;
    // The beep counter runs on through the loop, so each round compares with the count just before
    // its own edit.
    const int beeps = dialogs.Beeps();
    editor->EndEditNode("TreeView", taken);
    EXPECT_EQ(dialogs.Beeps(), beeps + 1) << taken;
    EXPECT_EQ(Node("K/Alpha")->Text, "Alpha") << taken;
    EXPECT_NE(key->OpenKey("Alpha"), nullptr);
  }
  // The root is never edited.
  Select("");
  EXPECT_FALSE(editor->EditNode("TreeView", *Node("")));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, CopyAndPasteConvertValuesAndKeepTheClipboard) {
  TQsmRegNode* source = tree->Root().OpenKey("Source", true);
  // 0xC8 as a signed byte is -56. The paste widens it to 32 bits with its sign, which gives
  // 0xFFFFFFC8.
  source->WriteChar("byte", static_cast<int8_t>(0xC8));
  source->WriteString("text", std::string(1500, 'z'));
  source->OpenKey("Inner", true);
  tree->Root().OpenKey("T1", true);
  tree->Root().OpenKey("T2", true);
  Open();
  Select("Source");
  editor->Click("CopyKey");
  EXPECT_TRUE(editor->Form().Get<TMenuItemState>("PasteKey").Enabled);
  // Two targets are pasted from one copy, which shows that the first paste does not use up the
  // clipboard.
  for (const char* target : {"T1", "T2"}) {
    Select(target);
    editor->Click("PasteKey");
    const TQsmRegNode* copy = tree->OpenKeyPath(std::string(target) + "/Source", false);
    ASSERT_NE(copy, nullptr) << target;
    // The dynamic cast is part of the check: it gives nullptr if the pasted value is not a 32-bit
    // integer value.
    const auto* byte = dynamic_cast<const TQsmRegInt32Value*>(copy->Child("byte"));
    ASSERT_NE(byte, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(byte->Value()), 0xFFFFFFC8u);
    EXPECT_EQ(static_cast<const TQsmRegTextValue*>(copy->Child("text"))->Data(), std::string(1023, 'z'));
    ASSERT_NE(Node(std::string(target) + "/Source/Inner"), nullptr);
  }
  // A second paste into the same key is refused.
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  editor->Click("PasteKey");
  // T2 is still selected after the loop, so the refused paste was aimed at it and its single child
  // is the copy made before.
  EXPECT_EQ(Node("T2")->Count(), 1);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, PasteIntoAKeyHoldingAValueOfTheNameIsRefused) {
  tree->Root().OpenKey("Door", true)->WriteInt("x", 1);
  TQsmRegNode* target = tree->Root().OpenKey("Target", true);
  // The value differs from the key "Door" in kind and in case, and still blocks it.
  target->WriteString("door", "a value");
  Open();
  Select("Door");
  editor->Click("CopyKey");
  Select("Target");
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  editor->Click("PasteKey");
  EXPECT_TRUE(target->ValueExists("door"));
  EXPECT_EQ(Node("Target")->Count(), 0);
  // Dropping it there is refused before the source goes.
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  Drag("Door", "Target");
  EXPECT_NE(tree->Root().OpenKey("Door"), nullptr);
  EXPECT_TRUE(target->ValueExists("door"));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, RefusedMovesNameTheDraggedKey) {
  TQsmRegNode* a = tree->Root().OpenKey("A", true);
  a->OpenKey("B", true)->OpenKey("C", true);
  Open();
  struct Case {
    const char* target;
    const char* text;
  } cases[] = {
      {"A", "Cannot move B: The destination key is the same as the source key."},       // its parent
      {"A/B", "Cannot move B: The destination key is the same as the source key."},     // itself
      {"A/B/C", "Cannot move B: The destination key is a subkey of the source key."},   // below it
  };
  // A refused move leaves the tree as it was, so every round can start from the same A/B/C.
  // Dropping on the parent would change nothing and gets the same text as dropping on the key
  // itself.
  for (const Case& c : cases) {
    dialogs.ExpectMessage("", c.text, ModalResult::Ok);
    Drag("A/B", c.target);
    EXPECT_NE(tree->OpenKeyPath("A/B/C", false), nullptr) << c.target;
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, CtrlDropCopiesAndAPlainDropMoves) {
  TQsmRegNode* a = tree->Root().OpenKey("A", true);
  TQsmRegNode* b = a->OpenKey("B", true);
  b->WriteShort("word", -2);
  b->WriteString("text", std::string(1500, 'q'));
  tree->Root().OpenKey("Z", true);
  Open();
  // With Ctrl even the parent takes a copy... which it refuses, having B already.
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  // The previous test drops B on its parent without Ctrl and gets the "Cannot move" text. With
  // Ctrl the drop is a copy, so it gets as far as the check for equal names.
  Drag("A/B", "A", ShiftCtrl);
  EXPECT_EQ(dialogs.Problems(), "");
  Drag("A/B", "", ShiftCtrl);
  ASSERT_NE(tree->OpenKeyPath("B", false), nullptr);
  EXPECT_NE(tree->OpenKeyPath("A/B", false), nullptr);
  // After the drop the selection is on the target, here the root, and no longer on the dragged
  // key.
  EXPECT_EQ(Tree().Selected, Node(""));
  // A move deletes the source without asking and converts the values.
  Drag("A/B", "Z");
  EXPECT_EQ(tree->OpenKeyPath("A/B", false), nullptr);
  EXPECT_EQ(Node("A")->Count(), 0);
  const TQsmRegNode* moved = tree->OpenKeyPath("Z/B", false);
  ASSERT_NE(moved, nullptr);
  const auto* word = dynamic_cast<const TQsmRegInt32Value*>(moved->Child("word"));
  ASSERT_NE(word, nullptr);
  // A 16-bit -2 arrives as a 32-bit -2, so the sign survives the wider type.
  EXPECT_EQ(word->Value(), -2);
  EXPECT_EQ(static_cast<const TQsmRegTextValue*>(moved->Child("text"))->Data().size(), 1023u);
  ASSERT_NE(Node("Z/B"), nullptr);
  // The move raised no question although confirmation is still switched on, so a move does not
  // depend on this menu item and does not clear it.
  EXPECT_TRUE(editor->Form().Get<TMenuItemState>("MenuConfirmDeletion").Checked);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, DeleteAsksAndCutWhoseDeletionIsDeclinedKeepsTheCopy) {
  tree->Root().OpenKey("K", true)->WriteInt("v1", 1);
  tree->Root().OpenKey("K", true)->WriteInt("v2", 2);
  Open();
  Select("K");
  editor->Focus("TreeView");
  dialogs.ExpectMessage("", "Are you sure you want delete this key?", ModalResult::No);
  // The cut fills the clipboard before it asks about the deletion. Answering No therefore leaves
  // both the key and a copy that can be pasted.
  editor->Click("CutKey");
  EXPECT_NE(tree->Root().OpenKey("K"), nullptr);
  EXPECT_TRUE(editor->HasClipboard());
  // A value of the grid.
  editor->Focus("KeyList");
  // Row 1 is the first value, v1. Opening a key makes its last row current, which would have aimed
  // the deletion at v2.
  Grid().Row = 1;
  dialogs.ExpectMessage("", "Are you sure you want delete this value?", ModalResult::Yes);
  // The focused control decides what Delete removes: the current value with the grid focused, the
  // selected key with the tree focused.
  editor->Click("Delete");
  EXPECT_FALSE(tree->Root().OpenKey("K", false)->ValueExists("v1"));
  // v2 moves up into row 1, leaving the headings and one value.
  ASSERT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(0, 1), "v2");
  // Without the confirmation the last value goes at once and its row is emptied.
  editor->Click("MenuConfirmDeletion");
  editor->Click("Delete");
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(0, 1), "");
  editor->Focus("TreeView");
  editor->Click("Delete");
  EXPECT_EQ(tree->Root().OpenKey("K"), nullptr);
  // With its key deleted the selection falls back to the parent, which is the root here.
  EXPECT_EQ(Tree().Selected, Node(""));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, NodeImportMergesUnderACaseDifferentRootOnly) {
  TQsmRegNode* key = tree->Root().OpenKey("Cameras", true);
  key->WriteInt("old", 1);
  key->WriteInt("both", 1);
  key->OpenKey("Sub", true)->WriteInt("x", 1);
  TQsmRegistry file("CAMERAS");
  // The file and the key overlap on purpose: "both" exists in each with different numbers, "sub"
  // matches "Sub" except for case, and "byte" and "New" are only in the file.
  file.Root().WriteInt("both", 2);
  file.Root().WriteChar("byte", 5);
  file.Root().OpenKey("sub", true)->WriteInt("y", 2);
  file.Root().OpenKey("New", true);
  const std::string path = TempPath("cameras.set");
  WriteSet(file, path);
  Open();
  Select("Cameras");
  dialogs.ExpectOpenFile(path);
  editor->Click("ImportNodeFromFile");
  int32_t both = 0;
  EXPECT_TRUE(key->ReadInt("both", both));
  // On equal names the value of the file wins, so 1 becomes 2, while "old", which the file lacks,
  // stays.
  EXPECT_EQ(both, 2);
  EXPECT_TRUE(key->ValueExists("old"));
  EXPECT_EQ(key->Child("byte")->TypeCode(), setfile::kTypeInt32);
  EXPECT_TRUE(tree->OpenKeyPath("Cameras/Sub", false)->ValueExists("x"));
  EXPECT_TRUE(tree->OpenKeyPath("Cameras/Sub", false)->ValueExists("y"));
  // "New" comes before "Sub" although it was added later, and the merged key keeps the spelling it
  // had in the tree.
  EXPECT_EQ(Captions(*Node("Cameras")), (std::vector<std::string>{"New", "Sub"}));

  // Another root name changes nothing.
  TQsmRegistry other("Monitors");
  // The number 3 differs from both earlier ones, so any part of this import that got through would
  // show in "both".
  other.Root().WriteInt("both", 3);
  WriteSet(other, path);
  dialogs.ExpectOpenFile(path);
  dialogs.ExpectMessage(
      "", "Cannot import key. The names of the selected key and of the root key of the file are different.",
      ModalResult::Ok);
  editor->Click("ImportNodeFromFile");
  EXPECT_TRUE(key->ReadInt("both", both));
  EXPECT_EQ(both, 2);
  std::remove(path.c_str());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, NodeImportThatMeetsAValueWithAKeyChangesNothing) {
  TQsmRegNode* key = tree->Root().OpenKey("Cameras", true);
  key->WriteInt("Sub", 1);
  TQsmRegistry file("Cameras");
  // This value would fit without a conflict. That it is missing afterwards proves the whole file
  // is checked before anything is written.
  file.Root().WriteInt("new", 2);
  file.Root().OpenKey("sub", true)->WriteInt("y", 2);
  const std::string path = TempPath("conflict.set");
  WriteSet(file, path);
  Open();
  Select("Cameras");
  dialogs.ExpectOpenFile(path);
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  editor->Click("ImportNodeFromFile");
  EXPECT_FALSE(key->ValueExists("new"));
  EXPECT_TRUE(key->ValueExists("Sub"));
  std::remove(path.c_str());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, WholeImportOfAQuasmereTreeOffersOnlyTheSetExport) {
  TQsmRegistry file("");
  file.Root().OpenKey("Old Key", true);
  const std::string path = TempPath("quasmere.set");
  WriteSet(file, path);
  tree->Root().OpenKey("Kept", true);
  Open();
  // Read as a Halcyra tree, its empty root name fails and the old tree stays.
  dialogs.ExpectOpenFile(path, 1);
  dialogs.ExpectMessage("", "Cannot open QUASMERE file", ModalResult::Ok);
  editor->Click("ImportHalcyraFile");
  EXPECT_NE(tree->Root().OpenKey("Kept"), nullptr);
  EXPECT_TRUE(halcyra);

  // The second argument picks the filter entry, and the entry decides how the file is read: the
  // file refused under entry 1 is accepted under entry 2. The editor then clears the fixture's
  // halcyra flag and replaces its tree, so key pointers taken before the import must not be used
  // after it.
  dialogs.ExpectOpenFile(path, 2);
  editor->Click("ImportHalcyraFile");
  EXPECT_FALSE(halcyra);
  EXPECT_NE(tree->Root().OpenKey("Old Key"), nullptr);
  EXPECT_EQ(Tree().Root().Child(0).Text, "QSMII Parameters");
  EXPECT_EQ(Tree().Selected, &Tree().Root().Child(0));
  ASSERT_NE(Node("Old Key"), nullptr);

  const std::string out = TempPath("out.set");
  // An existing target would bring up the "File already exists." question, which is not scripted
  // here.
  std::remove(out.c_str());
  dialogs.ExpectSaveFile(out, 1);
  editor->Click("ExportHalcyraFile");
  ASSERT_FALSE(dialogs.FileDialogs().empty());
  EXPECT_EQ(dialogs.FileDialogs().back().Request.Filter, "QUASMERE configuration files (*.set)|*.set");
  TRegFileStream stream(out.c_str(), TRegFileStream::Mode::kRead);
  TQsmRegistry back("", stream);
  EXPECT_NE(back.Root().OpenKey("Old Key"), nullptr);
  std::remove(path.c_str());
  std::remove(out.c_str());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, WholeExportWritesTheFormOfTheFilterEntry) {
  tree->Root().OpenKey("Alarm 1", true)->WriteString("@", "Door");
  Open();
  const std::string xml = TempPath("tree.xml");
  const std::string txt = TempPath("tree.txt");
  std::remove(xml.c_str());
  std::remove(txt.c_str());
  // Entry 2 writes XML and entry 3 plain text, though the suggested name ends in .set.
  dialogs.ExpectSaveFile(xml, 2);
  editor->Click("ExportHalcyraFile");
  EXPECT_EQ(dialogs.FileDialogs().back().Request.FileName, "Halcyra.set");
  // The XML declaration is exactly 38 characters long; the body is left to the export tests.
  EXPECT_EQ(FileText(xml).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  dialogs.ExpectSaveFile(txt, 3);
  editor->Click("ExportHalcyraFile");
  // The text form indents three blanks for each level, keeps the name "@" and puts two blanks
  // after the value.
  EXPECT_EQ(FileText(txt), "Halcyra Parameters\r\n   Alarm 1\r\n      @: Door  \r\n");
  std::remove(xml.c_str());
  std::remove(txt.c_str());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, NodeExportAsksBeforeOverwriting) {
  tree->Root().OpenKey("Users", true)->WriteChar("b", -1);
  Open();
  Select("Users");
  const std::string path = TempPath("node.set");
  {
    // The inner block closes the stream, so "keep" is on disk before the export looks at the file.
    std::ofstream existing(path, std::ios::binary);
    existing << "keep";
  }
  dialogs.ExpectSaveFile(path, 2);
  dialogs.ExpectMessage("", "File already exists.", ModalResult::No);
  editor->Click("ExportNode");
  EXPECT_EQ(dialogs.FileDialogs().back().Request.FileName, "Node.set");
  EXPECT_EQ(FileText(path), "keep");
  // Yes writes a .set file whatever entry was chosen; the root is named after the key.
  dialogs.ExpectSaveFile(path, 2);
  dialogs.ExpectMessage("", "File already exists.", ModalResult::Yes);
  editor->Click("ExportNode");
  TRegFileStream stream(path.c_str(), TRegFileStream::Mode::kRead);
  TQsmRegistry back("Users", stream);
  // The byte was widened on its way out, so a node export converts values just as a paste does.
  EXPECT_EQ(back.Root().Child("b")->TypeCode(), setfile::kTypeInt32);
  std::remove(path.c_str());
  EXPECT_EQ(dialogs.Problems(), "");
}

// Each export onto a disk that fills up and into a "folder" that is a file:
// one box names the file and the cause, the good file stays byte for byte and
// nothing is left beside it.
TEST_F(RegistryEditorTest, AnExportThatFailsLeavesTheGoodFileByteIdenticalAndNoTemporaryFile) {
  struct TCase {
    const char* Item;
    int FilterIndex;
    const char* Headline;  // the exception box of the .set stream, the error box of XML and text
  };
  // The whole tree goes out in all three forms and a single key as .set, each against both
  // targets, which makes eight failing exports.
  const TCase cases[] = {{"ExportHalcyraFile", 1, "Registry stream write error."},
                         {"ExportHalcyraFile", 2, "File write error"},
                         {"ExportHalcyraFile", 3, "File write error"},
                         {"ExportNode", 1, "Registry stream write error."}};
  tree->Root().OpenKey("Users", true)->WriteString("Name", std::string(5000, 'n'));
  Open();
  Select("Users");
  // mkdtemp writes the final name into this buffer, so it must be a modifiable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/regedit_fault_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/good.set";
  const std::string plain = std::string(folder) + "/plain";
  // The length is given because the text starts with a zero byte, where the constructor without a
  // length would stop.
  const std::string good("\x00\x12good bytes\r\n", 14);
  std::ofstream(plain, std::ios::binary) << good;
  for (const TCase& c : cases) {
    // The full disk is simulated by the injected fault. The second cause is real: plain is a
    // regular file, so the system refuses a path below it.
    const std::pair<std::string, std::string> targets[] = {{path, "No space left on device"},
                                                           {plain + "/new.set", "Not a directory"}};
    for (const auto& [target, cause] : targets) {
      SCOPED_TRACE(std::string(c.Item) + " " + std::to_string(c.FilterIndex) + " " + target);
      std::ofstream(path, std::ios::binary) << good;
      if (target == path) compat::InjectReplaceFault(100, ENOSPC);
      dialogs.ExpectSaveFile(target, c.FilterIndex);
      // The overwrite question is scripted for both targets, and Yes lets the export go on to the
      // error box.
      dialogs.ExpectMessage("", "File already exists.", ModalResult::Yes);
      dialogs.ExpectMessage("", std::string(c.Headline) + "\n" + target + ": " + cause, ModalResult::Ok);
      editor->Click(c.Item);
      EXPECT_EQ(FileText(path), good);
      EXPECT_EQ(FileText(plain), good);
      // ls -A also lists hidden names. Only good.set and plain may be there, so any leftover
      // raises the count above 2 and the command fails.
      EXPECT_EQ(system(("test $(ls -A '" + std::string(folder) + "' | wc -l) -eq 2").c_str()), 0)
          << "a temporary file was left behind";
    }
  }
  std::remove(path.c_str());
  std::remove(plain.c_str());
  // rmdir removes only an empty folder, so both files have to go first.
  rmdir(folder);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, CloseAsksEveryTimeAndCancelKeepsTheClipboard) {
  tree->Root().OpenKey("K", true);
  Open();
  Select("K");
  editor->Click("CopyKey");
  dialogs.ExpectMessage("TaviSet", "Do you want to save changes?", ModalResult::Cancel);
  editor->Click("Exit");
  EXPECT_TRUE(editor->IsShowing());
  EXPECT_TRUE(editor->HasClipboard());
  EXPECT_EQ(TRegistryEditorDlg::OpenEditor(), editor.get());
  // Pasting K into itself is allowed and gives K/K, unlike a move onto itself. K stays selected,
  // so the second paste meets the new K and is refused.
  editor->Click("PasteKey");
  EXPECT_NE(tree->OpenKeyPath("K/K", false), nullptr);
  dialogs.ExpectMessage("", "Double keys are not allowed.", ModalResult::Ok);
  editor->Click("PasteKey");

  dialogs.ExpectMessage("TaviSet", "Do you want to save changes?", ModalResult::Yes);
  editor->Click("Exit");
  EXPECT_FALSE(editor->IsShowing());
  EXPECT_EQ(editor->ModalResult(), ModalResult::Ok);
  // Closing for good empties the clipboard and unregisters the editor, although the editor object
  // itself still exists.
  EXPECT_FALSE(editor->HasClipboard());
  EXPECT_EQ(TRegistryEditorDlg::OpenEditor(), nullptr);

  // Nothing is changed in this second session, and the question still comes.
  Open();
  dialogs.ExpectMessage("TaviSet", "Do you want to save changes?", ModalResult::No);
  editor->Close(ModalResult::Cancel);
  EXPECT_EQ(editor->ModalResult(), ModalResult::Cancel);
  EXPECT_EQ(dialogs.Problems(), "");
}
