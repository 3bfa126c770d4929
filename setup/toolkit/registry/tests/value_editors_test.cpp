/*
 * Exercises the value editors in two ways. Most tests go through the tree editor: they create key
 * "K", open and select it, queue a callback with ExpectModal, and then click a command or activate
 * a grid row, which shows the dialog and runs the callback against it. The queueing has to come
 * first, because the click returns only after the dialog has closed. The other tests drive the
 * shared integer editor directly between BeginShow and EndShow. Results are read back from the
 * tree, the grid, the beep count and, in the modal tests, an empty Problems() text.
 */
#include <gtest/gtest.h>

#include "dialogs/common/basic_controls.h"
#include "setup/toolkit/registry/tests/registry_fixture.h"

namespace {

// Returns a reference, so a test can also overwrite the text as a paste would. Such a write
// bypasses the KeyPress filter, and the test has to raise Change itself before the editor looks at
// the new text.
TEditState& Edit(TFormPresenter& form, const char* name) { return form.Form().Get<TEditState>(name); }
bool OkEnabled(TFormPresenter& form) { return form.Form().Get<TButtonState>("OKBtn").Enabled; }

}  // namespace

// Covers both places where a BYTE entry can be refused: the Change handler, which judges the whole
// number, and the KeyPress filter, which judges a single character. Each refusal beeps once and
// leaves text and value as they were.
TEST_F(RegistryEditorTest, ByteEditorRefusesADigitAboveTheMaximum) {
  tree->Root().OpenKey("K", true);
  Open();
  Select("K");
  dialogs.ExpectModal("TEditValueDlg", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Edit BYTE value");
    EXPECT_FALSE(OkEnabled(form));
    EXPECT_EQ(form.Form().ActiveControl, "EditName");
    form.Type("EditName", "Level");
    EXPECT_TRUE(OkEnabled(form));
    form.Focus("EditValue");
    // The editor opens on "0" with the caret behind it, so the backspace clears that digit before
    // 25 is typed.
    form.Type("EditValue", "\b25");
    EXPECT_EQ(dialogs.Beeps(), 0);
    // 256 is above 255, so the text returns to "25". The caret stood at 3 after the insertion and
    // goes back to 2, where it was before the key.
    form.Type("EditValue", "6");
    EXPECT_EQ(dialogs.Beeps(), 1);
    EXPECT_EQ(Edit(form, "EditValue").Text, "25");
    EXPECT_EQ(Edit(form, "EditValue").SelStart, 2);
    EXPECT_EQ(integer.GetValue(), 25u);
    // Letters are no decimal digits.
    form.Type("EditValue", "x");
    EXPECT_EQ(dialogs.Beeps(), 2);
    form.Click("OKBtn");
  });
  editor->Click("BYTEValue");
  const auto* level = dynamic_cast<const TQsmRegInt8Value*>(tree->Root().OpenKey("K")->Child("Level"));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->Value(), 25);
  EXPECT_EQ(Grid().Cell(0, 1), "Level");
  // Column 0 holds the name and column 1 the data, decimal first and then hexadecimal: 25 is 0x19.
  // Row 1 is the first value, below the heading row.
  EXPECT_EQ(Grid().Cell(1, 1), "25(0x19)");
  EXPECT_EQ(dialogs.Problems(), "");
}

// At 64 bits no parsed number can exceed the maximum, so the editor has to judge the length and
// order of the text instead. This test walks along that limit in both bases.
TEST_F(RegistryEditorTest, QwordEditorTakesTheLargestValueOnly) {
  integer.SetType(setfile::kTypeInt64);
  integer.BeginNew();
  integer.SetValue(0);
  integer.BeginShow(true);
  auto& edit = Edit(integer, "EditValue");
  integer.Type("EditValue", "\b1844674407370955161");
  integer.Type("EditValue", "5");
  EXPECT_EQ(edit.Text, "18446744073709551615");
  EXPECT_EQ(integer.GetValue(), UINT64_MAX);
  EXPECT_EQ(dialogs.Beeps(), 0);
  // The backspace leaves 19 digits, which are accepted as a new value. The 6 would then make
  // 18446744073709551616, one more than 64 bits hold, so the editor falls back to those 19 digits
  // and not to the earlier maximum.
  integer.Type("EditValue", "\b6");
  EXPECT_EQ(edit.Text, "1844674407370955161");
  EXPECT_EQ(integer.GetValue(), 1844674407370955161u);
  EXPECT_EQ(dialogs.Beeps(), 1);
  // A 21st digit is refused too.
  integer.Type("EditValue", "50");
  // The 5 restores the maximum without a beep; only the 0 after it is refused, which takes the
  // count from 1 to 2.
  EXPECT_EQ(edit.Text, "18446744073709551615");
  EXPECT_EQ(dialogs.Beeps(), 2);
  // In hexadecimal: 16 digits at most.
  integer.Click("Hexadecimal");
  EXPECT_EQ(edit.Text, "FFFFFFFFFFFFFFFF");
  // A 17th hexadecimal digit is refused by the length of the text alone.
  integer.Type("EditValue", "F");
  EXPECT_EQ(edit.Text, "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(dialogs.Beeps(), 3);
  integer.EndShow();
}

// Shows that a base switch rebuilds the text from the stored number, while typed text keeps its
// leading zeros until then.
TEST_F(RegistryEditorTest, BaseSwitchDropsLeadingZerosAndReopeningShowsDecimal) {
  integer.SetType(setfile::kTypeInt16);
  integer.BeginExisting("w");
  integer.SetValue(0);
  integer.BeginShow(true);
  // The reference stays usable for the whole test, since closing and reopening works on the same
  // form object.
  auto& edit = Edit(integer, "EditValue");
  EXPECT_EQ(integer.Form().ActiveControl, "EditValue");
  EXPECT_TRUE(OkEnabled(integer));
  EXPECT_EQ(edit.Text, "0");
  integer.Click("Hexadecimal");
  // Zero is padded to "0000" for a WORD and then loses every leading zero, so hexadecimal shows an
  // empty edit where decimal shows "0".
  EXPECT_EQ(edit.Text, "");
  EXPECT_EQ(integer.Form().ActiveControl, "EditValue");
  integer.Type("EditValue", "0ab");
  EXPECT_EQ(edit.Text, "0AB");
  EXPECT_EQ(integer.GetValue(), 0xABu);
  // The keys are judged one by one: "0ABC" and "0ABCD" pass, and only the final e is refused,
  // hence a single beep.
  integer.Type("EditValue", "cde");
  EXPECT_EQ(edit.Text, "0ABCD");  // 0xABCDE is above the WORD maximum
  EXPECT_EQ(dialogs.Beeps(), 1);
  integer.Click("Decimal");
  // 0xABCD is 43981. Going back to hexadecimal gives "ABCD" without the zero that was typed in
  // front.
  EXPECT_EQ(edit.Text, "43981");
  integer.Click("Hexadecimal");
  EXPECT_EQ(edit.Text, "ABCD");
  EXPECT_EQ(edit.SelStart, 4);
  integer.Click("OKBtn");
  EXPECT_FALSE(integer.IsShowing());
  // Reopened, it shows decimal.
  integer.BeginShow(true);
  EXPECT_FALSE(integer.Hexadecimal());
  EXPECT_TRUE(integer.Form().Get<TRadioButtonState>("Decimal").Checked);
  EXPECT_EQ(edit.Text, "43981");
  integer.EndShow();
}

TEST_F(RegistryEditorTest, PastedTextKeepsTheDigitsOfTheBase) {
  integer.SetType(setfile::kTypeInt32);
  integer.BeginExisting("d");
  integer.SetValue(7);
  integer.BeginShow(true);
  auto& edit = Edit(integer, "EditValue");
  // Setting the text and then raising Change stands for a paste, which reaches the editor without
  // a KeyPress per character.
  edit.Text = "123abc45";
  integer.Change("EditValue");
  EXPECT_EQ(edit.Text, "123");
  EXPECT_EQ(integer.GetValue(), 123u);
  // These are all digits, so nothing is cut off, but the number is above 4294967295 and the whole
  // change is undone.
  edit.Text = "99999999999";
  integer.Change("EditValue");
  EXPECT_EQ(edit.Text, "123");
  integer.EndShow();
}

// Two digits make one byte, so OK follows the parity of the digit count. Unlike the integer
// editor, this one doesn't keep the leading part of a bad paste.
TEST_F(RegistryEditorTest, ByteBlockEditorNeedsAnEvenNumberOfDigits) {
  tree->Root().OpenKey("K", true);
  Open();
  Select("K");
  dialogs.ExpectModal("TEditBinaryDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "Blob");
    EXPECT_TRUE(OkEnabled(form));  // empty is allowed
    form.Type("EditValue", "0a1");
    EXPECT_EQ(Edit(form, "EditValue").Text, "0A1");
    EXPECT_FALSE(OkEnabled(form));
    form.Type("EditValue", "g");
    EXPECT_EQ(dialogs.Beeps(), 1);
    // A paste with other characters is refused whole.
    Edit(form, "EditValue").Text = "0A1 2";
    form.Change("EditValue");
    EXPECT_EQ(Edit(form, "EditValue").Text, "0A1");
    EXPECT_EQ(dialogs.Beeps(), 2);
    // "0A1F" is complete again and gives the bytes 0A and 1F.
    form.Type("EditValue", "F");
    EXPECT_TRUE(OkEnabled(form));
    form.Click("OKBtn");
  });
  editor->Click("BinaryValue");
  std::string bytes;
  ASSERT_TRUE(tree->Root().OpenKey("K")->ReadBytes("Blob", bytes));
  EXPECT_EQ(bytes, std::string("\x0A\x1F"));
  EXPECT_EQ(Grid().Cell(1, 1), "2 Bytes [ 0A 1F ]");

  dialogs.ExpectModal("TEditBinaryDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "Empty");
    form.Click("OKBtn");
  });
  editor->Click("BinaryValue");
  // bytes still holds the two bytes of "Blob", so the comparison also shows that reading an empty
  // value clears it.
  ASSERT_TRUE(tree->Root().OpenKey("K")->ReadBytes("Empty", bytes));
  EXPECT_EQ(bytes, "");
  // The heading and two values make three rows, and the row of the value just added is the current
  // one.
  EXPECT_EQ(Grid().RowCount(), 3);
  EXPECT_EQ(Grid().Row, 2);
  EXPECT_EQ(dialogs.Problems(), "");
}

// A value may not share its name with a subkey, and case makes no difference: "CAMERAS" collides
// with "Cameras". The editor must survive the refusal with its text intact, so the user only has
// to correct the name.
TEST_F(RegistryEditorTest, ANewValueNamedLikeAnEntryStaysOpen) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  key->OpenKey("Cameras", true);
  Open();
  Select("K");
  dialogs.ExpectModal("TEditStringDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "CAMERAS");
    form.Type("EditValue", "text");
    dialogs.ExpectMessage("", "Double entries are not allowed.", ModalResult::Ok);
    form.Click("OKBtn");
    EXPECT_TRUE(form.IsShowing());
    EXPECT_EQ(form.Form().ActiveControl, "EditName");
    // Seven backspaces remove "CAMERAS". This works because the editor puts the caret behind the
    // name after a refusal.
    form.Type("EditName", "\b\b\b\b\b\b\bTitle");
    form.Click("OKBtn");
  });
  editor->Click("AddStringValue");
  std::string text;
  EXPECT_TRUE(key->ReadString("Title", text, 100));
  EXPECT_EQ(text, "text");
  EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
  EXPECT_EQ(dialogs.Problems(), "");
}

// Opens existing values in three ways: by double click, by the Rename command and by Return. The
// name is locked in these cases, and the type must survive the edit.
TEST_F(RegistryEditorTest, EditingAValueWritesItBackInItsType) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  // As a signed byte 0xC8 is -56, but the editor shows the unsigned number 200.
  key->WriteChar("b", static_cast<int8_t>(0xC8));
  key->WriteString("s", std::string(1500, 'a'));
  key->WriteBool("t", true);
  Open();
  Select("K");
  editor->Focus("KeyList");
  Grid().Row = 1;
  dialogs.ExpectModal("TEditValueDlg", [&](TFormPresenter& form) {
    EXPECT_FALSE(Edit(form, "EditName").Enabled);
    EXPECT_EQ(Edit(form, "EditName").Text, "b");
    EXPECT_EQ(Edit(form, "EditValue").Text, "200");
    form.Type("EditValue", "\b\b\b1");
    form.Click("OKBtn");
  });
  editor->DoubleClick("KeyList");
  EXPECT_EQ(Grid().Cell(1, 1), "1(0x01)");
  EXPECT_EQ(key->Child("b")->TypeCode(), setfile::kTypeInt8);

  Grid().Row = 2;
  dialogs.ExpectModal("TEditStringDlg", [&](TFormPresenter& form) {
    // The editor receives only 1023 of the 1500 characters, and OK writes back what it shows, so
    // the stored text is shorter afterwards.
    EXPECT_EQ(Edit(form, "EditValue").Text.size(), 1023u);
    form.Click("OKBtn");
  });
  editor->Click("Rename");
  EXPECT_EQ(static_cast<const TQsmRegTextValue*>(key->Child("s"))->Data().size(), 1023u);

  // The text editor's Cancel gives Abort: nothing is written.
  dialogs.ExpectModal("TEditStringDlg", [&](TFormPresenter& form) {
    form.Type("EditValue", "zz");
    form.Click("CancelBtn");
    EXPECT_EQ(form.ModalResult(), ModalResult::Abort);
  });
  int key13 = VirtualKey::Return, character = 0;
  editor->Key("KeyList", key13, character);
  EXPECT_EQ(static_cast<const TQsmRegTextValue*>(key->Child("s"))->Data(), std::string(1023, 'a'));

  Grid().Row = 3;
  dialogs.ExpectModal("TEditBoolDlg", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().ActiveControl, "RadioButtonTrue");
    form.Click("RadioButtonFalse");
    form.Click("OKBtn");
  });
  editor->DoubleClick("KeyList");
  EXPECT_EQ(Grid().Cell(1, 3), "False");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(RegistryEditorTest, DateTimeValuesJoinThePickers) {
  TQsmRegNode* key = tree->Root().OpenKey("K", true);
  Open();
  Select("K");
  dialogs.ExpectModal("TEditDateTimeDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "When");
    // The pickers are set while the dialog is showing, because showing it for a new value puts the
    // current time into the time picker.
    form.Form().Get<TDateTimePickerState>("DatePicker").Date = {2022, 2, 28};
    form.Form().Get<TDateTimePickerState>("TimePicker").Time = {13, 14, 15, 16};
    form.Click("OKBtn");
  });
  editor->Click("DateTimeValue");
  TQsmNativeDateTime stamp;
  ASSERT_TRUE(key->ReadDateTime("When", stamp));
  const TQsmSystemTime t = TimeStampToBrokenDown(stamp);
  EXPECT_EQ(t.Year, 2022u);
  EXPECT_EQ(t.Month, 2u);
  EXPECT_EQ(t.Day, 28u);
  EXPECT_EQ(t.Hour, 13u);
  EXPECT_EQ(t.Millisecond, 16u);
  // Reopened on it, the pickers hold the stored moment.
  editor->Focus("KeyList");
  // For an existing value the time isn't replaced on showing, so all fields down to the
  // millisecond come back.
  dialogs.ExpectModal("TEditDateTimeDlg", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TDateTimePickerState>("DatePicker").Date, (TDateValue{2022, 2, 28}));
    EXPECT_EQ(form.Form().Get<TDateTimePickerState>("TimePicker").Time, (TTimeValue{13, 14, 15, 16}));
    form.Click("CancelBtn");
  });
  editor->DoubleClick("KeyList");
  EXPECT_EQ(dialogs.Problems(), "");
}

// The Enter handlers react only when the focus arrives by Tab. That is why the first Focus call,
// made without a key, leaves the dialog open although OK is already enabled.
TEST_F(RegistryEditorTest, TabbingOntoOkConfirmsAndOntoTheTextEditorsCancelCancels) {
  tree->Root().OpenKey("K", true);
  Open();
  Select("K");
  dialogs.ExpectModal("TEditStringDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "Title");
    form.Focus("OKBtn");  // by the mouse or the program: nothing yet
    EXPECT_TRUE(form.IsShowing());
    form.Focus("EditValue");
    form.Type("EditValue", "v");
    form.Focus("OKBtn", VirtualKey::Tab);
  });
  editor->Click("AddStringValue");
  EXPECT_TRUE(tree->Root().OpenKey("K")->ValueExists("Title"));

  dialogs.ExpectModal("TEditStringDlg", [&](TFormPresenter& form) {
    form.Type("EditName", "Other");
    form.Focus("CancelBtn", VirtualKey::Tab, ShiftShift);
    EXPECT_EQ(form.ModalResult(), ModalResult::Abort);
  });
  editor->Click("AddStringValue");
  EXPECT_FALSE(tree->Root().OpenKey("K")->ValueExists("Other"));
  EXPECT_EQ(dialogs.Problems(), "");
}
