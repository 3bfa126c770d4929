// The special conditions dialog over the real condition engine.
#include <string>

#include "condition/TaviCondition.h"
#include "setup/logic/tests/special_conditions_fixture.h"

namespace {

// The callback has to be a captureless lambda to convert to a plain function pointer, so the
// address of `text` travels as the integer `user`. `assign` takes the length `n` as given, so a
// counted terminator would show up in the result, and it replaces what was there, so the text must
// arrive in a single call.
std::string EngineExport() {
  std::string text;
  TaviConditionExport([](uintptr_t user, const char* t, int32_t n) { reinterpret_cast<std::string*>(user)->assign(t, n); },
                      reinterpret_cast<uintptr_t>(&text));
  return text;
}

// The stored text stays empty while the exported file holds a declaration and an empty list, so
// for an empty text the export can't be a copy of what is stored.
TEST_F(SpecialConditionsTest, EmptyTextShowsTheRootAndExportsTheEngineSet) {
  Open();
  ASSERT_EQ(Tree().Root().Count(), 1);
  EXPECT_EQ(Root().Text, "Conditions");
  EXPECT_EQ(Root().Count(), 0);
  EXPECT_EQ(Image(Root()), ConditionEnabled);
  // The file dialog opens inside the click, so its answer has to be queued first. The same order
  // holds for the messages and modal forms in the other tests.
  dialogs.ExpectSaveFile(Path("out.xml"));
  dialog->Click("BtExport");
  const std::string written = ReadFile("out.xml");
  EXPECT_EQ(written, "<?xml version='1.0' encoding='utf-8' ?>\r\n<condition-list/>");
  EXPECT_EQ(Model().ConditionText, "");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, ExportWritesTheStoredTextUnlessCtrlIsHeld) {
  // The trailing XML comment tells the two exports apart: a copy of the stored text carries it,
  // whereas the text the engine writes from its parsed conditions has lost it.
  const std::string stored = kTwoTemplates + "\n<!-- kept -->";
  Open(stored);
  dialogs.ExpectSaveFile(Path("stored.xml"));
  dialog->Click("BtExport");
  EXPECT_EQ(ReadFile("stored.xml"), stored);
  // The flag stays set to the end of the test, so the cancelled export below also runs with Ctrl
  // held.
  dialogs.CtrlHeld = true;
  dialogs.ExpectSaveFile(Path("parsed.xml"));
  dialog->Click("BtExport");
  const std::string parsed = ReadFile("parsed.xml");
  EXPECT_EQ(parsed, EngineExport());
  EXPECT_EQ(parsed.find("kept"), std::string::npos);
  EXPECT_NE(parsed.find("<condition name=\"Door\""), std::string::npos) << parsed;
  // The engine passes text and length separately. A length that counted the terminator would put a
  // NUL at the end of the file.
  EXPECT_NE(parsed.back(), '\0');
  // Cancel at the file dialog writes nothing.
  dialogs.ExpectSaveFile("");
  dialog->Click("BtExport");
  EXPECT_EQ(Model().ConditionText, stored);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, TwoTemplatesGiveTheirNodesSortedAndExpanded) {
  Open(kTwoTemplates);
  ASSERT_EQ(Root().Count(), 2);
  // The tree sorts by name, templates and instances alike. The engine keeps its own order: the CSV
  // export of "Door" lists front before back, while the tree shows back before front.
  EXPECT_EQ(Root().Child(0).Text, "Alarm");
  EXPECT_EQ(Root().Child(1).Text, "Door");
  ASSERT_EQ(Template("Door").Count(), 2);
  EXPECT_EQ(Template("Door").Child(0).Text, "back");
  EXPECT_EQ(Template("Door").Child(1).Text, "front");
  EXPECT_EQ(Template("Alarm").Count(), 1);
  EXPECT_TRUE(Root().Expanded);
  EXPECT_TRUE(Template("Door").Expanded);
  EXPECT_EQ(dialog->TemplateNames().size(), 2u);
  // The lookups use another case than the names in the tree, "door" for "Door" and "ALARM" for
  // "Alarm", so a sum of 2 means that both were found regardless of case.
  EXPECT_EQ(dialog->TemplateNames().count("door") + dialog->TemplateNames().count("ALARM"), 2u);
  EXPECT_EQ(dialog->InstanceNames().size(), 3u);
  EXPECT_EQ(dialog->InstanceNames().count("FRONT") + dialog->InstanceNames().count("a1"), 2u);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, ImportTakesFilesUpToTheLimit) {
  Open();
  std::string document = kTwoTemplates;
  // Padding with spaces brings the text to exactly the limit and leaves the XML readable, since
  // white space may follow the root element. The file over the limit is then this text plus one
  // space.
  document.resize(TSpecialConditionsDlg::kMaxImportSize, ' ');
  WriteFile("limit.xml", document);
  dialogs.ExpectOpenFile(Path("limit.xml"));
  dialog->Click("BtImport");
  EXPECT_EQ(Model().ConditionText, document);
  EXPECT_EQ(Root().Count(), 2);

  // One byte more is refused by its size; a file that does not read, by its own cause.
  WriteFile("over.xml", document + " ");
  // The three paths fail at different points: one byte too many, a file that doesn't exist, and
  // the test folder itself, which is there but can't be read as a file.
  const std::pair<std::string, std::string> refused[] = {
      {Path("over.xml"), Text(11300)},
      {Path("missing.xml"), "The XML file was not imported.\nThe file cannot be read: No such file or directory."},
      {folder, "The XML file was not imported.\nThe file cannot be read: Is a directory."}};
  for (const auto& [path, message] : refused) {
    dialogs.ExpectOpenFile(path);
    dialogs.ExpectMessage("TaviSet", message, ModalResult::Ok);
    dialog->Click("BtImport");
    // Compares with the text of the import that succeeded, so a refusal must neither clear the
    // conditions nor bring back the empty start.
    EXPECT_EQ(Model().ConditionText, document) << path;
    EXPECT_EQ(Root().Count(), 2);
  }
  // The loop takes its expected text from `Text(11300)`, which would follow a change of wording;
  // the literal here holds the wording itself.
  EXPECT_EQ(Text(11300), "XML file size exceeds the limit of 10 MB!\n\nImport aborted!");
  EXPECT_EQ(dialogs.Problems(), "");
}

// A file is checked whole before anything changes: the conditions, the
// engine's set and the tree stay, and one box names the cause.
TEST_F(SpecialConditionsTest, ImportRefusesABadFileWholeAndChangesNothing) {
  using std::string_literals::operator""s;
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Why;
  } cases[] = {
      {"cut at a NUL", "<condition-list>\r\n"s + kTwoTemplates.substr(16) + "\0<garbage"s,
       "Line 2 holds a NUL character."},
      {"empty", "", "The file is empty."},
      {"a byte-order mark only", "\xEF\xBB\xBF", "The file is empty."},
      {"truncated XML", kTwoTemplates.substr(0, kTwoTemplates.size() - 20),
       "The file is no XML document: XML parsing failed: Start of attribute not found in read node name #2\n"
       "y><on-start/><on-stop/></conditi"},
      {"another root", "<conditions><condition name=\"Door\"/></conditions>",
       "The file holds no condition list: its root element is 'conditions', 'condition-list' expected."},
      {"broken UTF-16", "\xFF\xFE<\0c"s, "The file is UTF-16 text with a broken character."},
  };
  // One template is disabled before the dialog opens, so that a refused import which reset the
  // disabled names or rebuilt the tree without them would be noticed.
  Model().DisabledTemplates = {"Alarm"};
  Open(kTwoTemplates);
  const std::string before = Model().ConditionText;
  // Taken after `Open`, when the engine holds the two templates. The loop compares with it to
  // catch an import that loaded the engine before it found the error, even if the stored text
  // stayed.
  const std::string engine = EngineExport();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile("bad.xml", c.Bytes);
    dialogs.ExpectOpenFile(Path("bad.xml"));
    dialogs.ExpectMessage("TaviSet", "The XML file was not imported.\n" + c.Why, ModalResult::Ok);
    dialog->Click("BtImport");
    EXPECT_EQ(Model().ConditionText, before);
    EXPECT_EQ(EngineExport(), engine);
    // Stops the test on a wrong count, because the lines below look up nodes by name.
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Template("Door").Count(), 2);
    EXPECT_EQ(Image(Template("Alarm")), ConditionDisabled);
    EXPECT_EQ(Model().DisabledTemplates, (std::set<std::string>{"Alarm"}));
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, DisablingATemplateMarksItsInstances) {
  Open(kTwoTemplates);
  Model().DisabledInstances.clear();
  // "back" gets its own mark before its template does, so that the steps below can tell an
  // instance's own state from one it takes from above.
  Select(Instance("Door", "back"));
  ASSERT_TRUE(dialog->Execute("ActDisableItem"));
  EXPECT_EQ(Model().DisabledInstances, (std::set<std::string>{"back"}));

  Select(Template("Door"));
  dialog->Execute("ActDisableItem");
  EXPECT_EQ(Image(Template("Door")), ConditionDisabled);
  // A node's own mark goes before an inherited one: "front" has none and shows that something
  // above it is disabled, while "back" keeps the image for a disabled node.
  EXPECT_EQ(Image(Instance("Door", "front")), ConditionBelowDisabled);
  EXPECT_EQ(Image(Instance("Door", "back")), ConditionDisabled);
  EXPECT_EQ(Image(Template("Alarm")), ConditionEnabled);
  // Only the template's name is stored. The state of the instances below is derived for display
  // and isn't written to the disabled instances.
  EXPECT_EQ(Model().DisabledTemplates, (std::set<std::string>{"Door"}));

  // The selection is still on "Door". Enabling it lifts the template's mark alone, so "front"
  // recovers and "back" stays disabled by its own entry.
  dialog->Execute("ActEnableItems");
  EXPECT_EQ(Image(Template("Door")), ConditionEnabled);
  EXPECT_EQ(Image(Instance("Door", "front")), ConditionEnabled);
  EXPECT_EQ(Image(Instance("Door", "back")), ConditionDisabled);
  EXPECT_TRUE(Model().DisabledTemplates.empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, DisablingTheRootMarksEveryNodeBelow) {
  Model().DisabledTemplates = {"Alarm"};
  Open(kTwoTemplates);
  EXPECT_EQ(Image(Template("Alarm")), ConditionDisabled);
  EXPECT_EQ(Image(Instance("Alarm", "a1")), ConditionBelowDisabled);
  Select(Root());
  dialog->Execute("ActDisableItem");
  // The root's state is a flag of its own in the model and not a name in one of the sets, so
  // disabling it leaves the entry for "Alarm" as it was.
  EXPECT_FALSE(Model().ConditionEnabled);
  EXPECT_EQ(Image(Root()), ConditionDisabled);
  EXPECT_EQ(Image(Template("Door")), ConditionBelowDisabled);
  EXPECT_EQ(Image(Instance("Door", "front")), ConditionBelowDisabled);
  EXPECT_EQ(Image(Instance("Door", "back")), ConditionBelowDisabled);
  // "Alarm" keeps its own mark under the disabled root, while "Door", which has none, changes to
  // the inherited image.
  EXPECT_EQ(Image(Template("Alarm")), ConditionDisabled);
  EXPECT_EQ(Image(Instance("Alarm", "a1")), ConditionBelowDisabled);

  // The next opening shows the flag as stored.
  dialog->EndShow();
  // The model outlives the closed dialog, so the images have to be rebuilt from the stored flag
  // and the stored names.
  Open(kTwoTemplates);
  EXPECT_EQ(Image(Root()), ConditionDisabled);
  EXPECT_EQ(Image(Template("Door")), ConditionBelowDisabled);
  Select(Root());
  dialog->Execute("ActEnableItems");
  EXPECT_TRUE(Model().ConditionEnabled);
  EXPECT_EQ(Image(Template("Door")), ConditionEnabled);
  // Enabling the root doesn't reach down to "Alarm", whose name is still in the set, so "a1" stays
  // below a disabled node.
  EXPECT_EQ(Image(Instance("Alarm", "a1")), ConditionBelowDisabled);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, VanishedNamesLeaveTheDisabledSets) {
  Model().DisabledTemplates = {"Door", "Gone"};
  Model().DisabledInstances = {"front", "old"};
  Open(kTwoTemplates);
  // Opening the dialog already drops the names that the parsed conditions don't contain: "Gone"
  // and "old" go, "Door" and "front" stay.
  EXPECT_EQ(Model().DisabledTemplates, (std::set<std::string>{"Door"}));
  EXPECT_EQ(Model().DisabledInstances, (std::set<std::string>{"front"}));

  // The new file has no "Door" but again an instance "front", now under "Window". Disabled
  // instances are stored by name without their template, so the entry survives the import and
  // disables the instance of the other template.
  const std::string other =
      "<condition-list><condition name=\"Window\"><instance-list><instance name=\"front\"/></instance-list>"
      "<start-by><true/></start-by><on-start/><on-stop/></condition></condition-list>";
  WriteFile("other.xml", other);
  dialogs.ExpectOpenFile(Path("other.xml"));
  dialog->Click("BtImport");
  EXPECT_TRUE(Model().DisabledTemplates.empty());
  EXPECT_EQ(Model().DisabledInstances, (std::set<std::string>{"front"}));
  EXPECT_EQ(Image(Instance("Window", "front")), ConditionDisabled);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, InsAndDelActOnTheTreeOnly) {
  Open(kTwoTemplates);
  // Sets the selection directly, because `Select` also moves the focus to the tree, as the
  // `Select(Root())` below relies on. Here the focus has to stay on a button.
  Tree().Selected = &Template("Door");
  dialog->Focus("BtOk");
  dialog->Execute("ActDisableItem");
  EXPECT_EQ(Image(Template("Door")), ConditionEnabled);
  EXPECT_TRUE(Model().DisabledTemplates.empty());
  Select(Root());
  // The root is really disabled first, with the focus in the tree. Without this the ignored enable
  // action below would leave no difference to see.
  dialog->Execute("ActDisableItem");
  dialog->Focus("BtCancel");
  dialog->Execute("ActEnableItems");
  EXPECT_FALSE(Model().ConditionEnabled);
  EXPECT_EQ(Image(Root()), ConditionDisabled);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, WarningsAreShownAndTheTextStays) {
  const std::string document =
      "<condition-list><condition name=\"Door\"><start-by><AND/></start-by><on-start/><on-stop/><instance-list/>"
      "</condition></condition-list>";
  // Declared outside the handler, which fills it by reference while the warnings form is open
  // during `Open`. The form is gone by the time the text is compared.
  std::string memo;
  dialogs.ExpectModal("TSpecialConditionsWarningsDlg", [&memo](TFormPresenter& form) {
    memo = form.Form().Get<TMemoState>("Memo").Text;
    form.Click("Button1");
  });
  Open(document);
  EXPECT_EQ(memo, "Warning: condition 'Door' ['start-by']: unexpected node 'AND'!");
  EXPECT_EQ(Model().ConditionText, document);
  // A warning doesn't reject the condition: the unknown node 'AND' is reported, yet "Door" still
  // gets its node and the text isn't rewritten.
  EXPECT_EQ(Root().Count(), 1);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, ClearAsksFirst) {
  Model().DisabledTemplates = {"Door"};
  Open(kTwoTemplates);
  // The answer No comes first, so one test shows that nothing is touched before the question is
  // answered. Yes then empties the text, the tree and the disabled names together.
  dialogs.ExpectMessage("TaviSet", Text(11302), ModalResult::No);
  dialog->Click("BtClear");
  EXPECT_EQ(Model().ConditionText, kTwoTemplates);
  EXPECT_EQ(Root().Count(), 2);
  dialogs.ExpectMessage("TaviSet", "Do you really want to clear all conditions?", ModalResult::Yes);
  dialog->Click("BtClear");
  EXPECT_EQ(Model().ConditionText, "");
  EXPECT_EQ(Root().Count(), 0);
  EXPECT_TRUE(Model().DisabledTemplates.empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, ContextMenuFollowsTheSelection) {
  Open(kTwoTemplates);
  Tree().Selected = nullptr;
  // Without a selected node there is nothing to act on, so no menu opens. On the root it opens
  // without the three instance items.
  EXPECT_EQ(dialog->ContextPopup("TreeView", 5, 5), "");
  Tree().Selected = &Root();
  EXPECT_EQ(dialog->ContextPopup("TreeView", 5, 5), "PopupMenu");
  for (const char* item : {"Importinstances1", "Exportinstances1", "Deleteinstances1"})
    EXPECT_FALSE(dialog->Form().Get<TMenuItemState>(item).Visible) << item;
  EXPECT_TRUE(dialog->Form().Get<TMenuItemState>("Enableitem1").Visible);
  // An instance offers the same three items as they work on the template it belongs to, not on the
  // single instance.
  Tree().Selected = &Instance("Door", "front");
  EXPECT_EQ(dialog->ContextPopup("TreeView", 5, 5), "PopupMenu");
  for (const char* item : {"Importinstances1", "Exportinstances1", "Deleteinstances1"})
    EXPECT_TRUE(dialog->Form().Get<TMenuItemState>(item).Visible) << item;
  // The instance operations do nothing on the root.
  Tree().Selected = &Root();
  // Running the action directly bypasses the hidden menu item, so the action itself has to turn
  // the root away. No answer is queued, since it must end before its question.
  dialog->Execute("ActDeleteInstances");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, DeleteInstancesOfTheSelectedInstancesTemplate) {
  Open(kTwoTemplates);
  Select(Instance("Door", "front"));
  dialogs.ExpectMessage("TaviSet", Text(11306), ModalResult::No);
  dialog->Execute("ActDeleteInstances");
  EXPECT_EQ(Template("Door").Count(), 2);
  dialogs.ExpectMessage("TaviSet", "Do you really want to delete all instances?", ModalResult::Yes);
  dialog->Execute("ActDeleteInstances");
  EXPECT_EQ(Template("Door").Count(), 0);
  EXPECT_EQ(Template("Alarm").Count(), 1);
  // After a change to the instances the stored text is replaced by the engine's export, unlike an
  // XML import, which stores the text of the file as it was read.
  EXPECT_EQ(Model().ConditionText, EngineExport());
  EXPECT_EQ(Model().ConditionText.find("front"), std::string::npos);
  // The selected instance no longer exists after the deletion, so the selection moves up to its
  // template and the focus returns to the tree.
  EXPECT_EQ(Tree().Selected, &Template("Door"));
  EXPECT_EQ(dialog->Form().ActiveControl, "TreeView");
  EXPECT_EQ(dialogs.Problems(), "");
}

// --- instance files ----------------------------------------------------------------

TEST_F(SpecialConditionsTest, InstanceFileTakesPairsUpToTheShorterWidth) {
  Open(kTwoTemplates);
  WriteFile("door.csv", "InstanceName;A;B\r\ni1;x\r\n");
  Select(Template("Door"));
  // The filter index picks the separator: 1 is the comma, 2 the tab and 3 the semicolon, which
  // this file uses.
  dialogs.ExpectOpenFile(Path("door.csv"), 3);
  // Yes appends the rows to the present instances, No replaces them, and Cancel gives up the
  // import.
  dialogs.ExpectMessage("TaviSet", Text(11305), ModalResult::Yes);
  dialog->Execute("ActImportInstances");
  ASSERT_EQ(Template("Door").Count(), 3);
  EXPECT_EQ(Tree().Selected, &Template("Door"));
  EXPECT_EQ(dialogs.FileDialogs().at(0).Request.FileName, "Door");
  EXPECT_EQ(dialogs.FileDialogs().at(0).Request.DefaultExt, "csv");
  std::vector<std::vector<std::string>> rows;
  TaviConditionQueryTemplate(reinterpret_cast<uintptr_t>(&rows), "Door", [](uintptr_t user, int32_t n, const char* const* t) {
    reinterpret_cast<std::vector<std::vector<std::string>>*>(user)->emplace_back(t, t + n);
  });
  // The engine calls back once for the header and once for each instance: 1 + 2 former instances +
  // 1 new one = 4.
  ASSERT_EQ(rows.size(), 4u);
  // The row "i1;x" has two fields for three headings, so "B" gets no value and doesn't become a
  // parameter. "A" joins "Cam" and "Zone" in alphabetical order, and the new instance has empty
  // texts for the two it doesn't set.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"InstanceName", "A", "Cam", "Zone"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"i1", "x", "", ""}));
  EXPECT_EQ(Model().ConditionText, EngineExport());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, ExportedInstancesImportAgainAppendedOrReplaced) {
  Open(kTwoTemplates);
  Select(Instance("Door", "back"));
  dialogs.ExpectSaveFile(Path("door.csv"), 1);
  dialog->Execute("ActExportInstances");
  // One instance is selected, but the whole template is exported, with its rows in the engine's
  // order and not in the order of the tree.
  EXPECT_EQ(ReadFile("door.csv"), "InstanceName,Cam,Zone\r\nfront,1,3\r\nback,2,4\r\n");

  Select(Template("Door"));
  dialogs.ExpectOpenFile(Path("door.csv"), 1);
  dialogs.ExpectMessage("TaviSet", Text(11305), ModalResult::Yes);
  // The engine reports the doubled names; the instances stay.
  std::string memo;
  dialogs.ExpectModal("TSpecialConditionsWarningsDlg", [&memo](TFormPresenter& f) {
    memo = f.Form().Get<TMemoState>("Memo").Text;
    f.Click("Button1");
  });
  dialog->Execute("ActImportInstances");
  ASSERT_EQ(Template("Door").Count(), 4);
  EXPECT_EQ(memo, "Warning: name 'back' is not unique!\nWarning: name 'front' is not unique!");
  // The open and save dialogs each propose the folder of their own last file.
  EXPECT_EQ(dialogs.FileDialogs().back().Request.FileName, "Door");

  dialogs.ExpectOpenFile(Path("door.csv"), 1);
  dialogs.ExpectMessage("TaviSet", Text(11305), ModalResult::No);
  // Replacing takes the four instances down to the two in the file. Their names are unique again,
  // so no warnings form is expected.
  dialog->Execute("ActImportInstances");
  EXPECT_EQ(dialogs.FileDialogs().back().Request.FileName, folder + "/Door");
  ASSERT_EQ(Template("Door").Count(), 2);
  EXPECT_EQ(Template("Door").Child(0).Text, "back");
  EXPECT_EQ(Template("Door").Child(1).Text, "front");
  EXPECT_EQ(Template("Alarm").Count(), 1);

  // Tab separated.
  dialogs.ExpectSaveFile(Path("door.txt"), 2);
  dialog->Execute("ActExportInstances");
  EXPECT_EQ(dialogs.FileDialogs().back().Request.FileName, folder + "/Door");
  EXPECT_EQ(ReadFile("door.txt"), "InstanceName\tCam\tZone\r\nfront\t1\t3\r\nback\t2\t4\r\n");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsTest, BadInstanceFilesChangeNothing) {
  Open(kTwoTemplates);
  const std::string before = Model().ConditionText;
  WriteFile("empty.csv", "");
  // A line break alone is a file with content but without a usable header, and it gets another
  // message than the empty file. Both end before the question whether to append or replace.
  WriteFile("blank.csv", "\r\n");
  WriteFile("good.csv", "InstanceName,Cam\r\nnew,5\r\n");
  Select(Template("Door"));
  dialogs.ExpectOpenFile(Path("empty.csv"));
  dialogs.ExpectMessage("TaviSet", "Invalid file!", ModalResult::Ok);
  dialog->Execute("ActImportInstances");
  dialogs.ExpectOpenFile(Path("blank.csv"));
  dialogs.ExpectMessage("TaviSet", "Invalid file format!", ModalResult::Ok);
  dialog->Execute("ActImportInstances");
  dialogs.ExpectOpenFile(Path("good.csv"));
  dialogs.ExpectMessage("TaviSet", Text(11305), ModalResult::Cancel);
  dialog->Execute("ActImportInstances");
  // An empty path stands for Cancel in the file dialog, so neither a question nor an error
  // follows.
  dialogs.ExpectOpenFile("");
  dialog->Execute("ActImportInstances");
  EXPECT_EQ(Model().ConditionText, before);
  EXPECT_EQ(Template("Door").Count(), 2);
  EXPECT_EQ(Text(11303), "Invalid file!");
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
