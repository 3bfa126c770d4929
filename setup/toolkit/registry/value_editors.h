// The five value editors of the registry tree editor, one form each for the
// whole run: integers (BYTE to QWORD, decimal or hexadecimal), bool, date and
// time, text and byte block. The tree editor fills one, shows it modally and
// reads the result after OK. A new value's name is checked with the open tree
// editor before the editor closes.
#pragma once

#include <cstdint>
#include <string>

#include "base/time_stamp.h"
#include "dialogs/common/form_presenter.h"

class TFormRegistry;

// What every value editor has: the name edit, OK and Cancel.
class TValueEditorDlg : public TFormPresenter {
 public:
  TValueEditorDlg(std::string formName, std::string caption, std::string nameLabel, std::string valueLabel);

  // Prepares a new value: name empty and enabled.
  void BeginNew();
  // Prepares the value of that name: name shown and disabled.
  void BeginExisting(const std::string& name);
  bool IsNew() const { return m_new; }
  std::string ValueName() const;
  // Shows the editor; true when it closed with OK.
  bool Run();

 protected:
  // Adds the name's label and edit at this place of the tab order.
  void AddName();
  // Adds the value's label at this place (before the value's control).
  void AddValueLabel(const std::string& focusControl);
  // OK and Cancel at the right of a row at top, the form's size below them.
  void PlaceButtons(int top);
  void FormShow() override;
  // OK may be pressed (the name is not empty, and what the editor adds).
  virtual bool ValueComplete() const { return true; }
  // The control that gets the focus for an existing value.
  virtual std::string ValueControl() const = 0;
  virtual void PrepareShow() {}
  void UpdateOk();

 private:
  void Confirm();

  std::string m_nameLabel;
  std::string m_valueLabel;
  bool m_new = true;
};

// BYTE, WORD, DWORD and QWORD values.
class TEditValueDlg : public TValueEditorDlg {
 public:
  TEditValueDlg();
  void SetMaxValue(uint64_t value) { m_maxValue = value; }
  void SetHexDigits(int digits) { m_hexDigits = digits; }
  // The value as an unsigned number of its type's width.
  void SetValue(uint64_t value);
  uint64_t GetValue() const { return m_value; }
  uint64_t MaxValue() const { return m_maxValue; }
  int HexDigits() const { return m_hexDigits; }
  bool Hexadecimal() const { return m_hex; }
  // Prepares the editor for a value type (2 to 5): caption, maximum and digits.
  void SetType(uint8_t type);

 protected:
  std::string ValueControl() const override { return "EditValue"; }
  void PrepareShow() override;

 private:
  void KeyPress(int& key);
  void ValueChanged();
  void SwitchBase(bool hex);
  std::string TextOf(uint64_t value) const;

  uint64_t m_maxValue = 255;
  uint64_t m_value = 0;
  int m_hexDigits = 2;
  bool m_hex = false;
  std::string m_accepted;  // the text a refused change returns to
};

class TEditBoolDlg : public TValueEditorDlg {
 public:
  TEditBoolDlg();
  void SetValue(bool value);
  bool GetValue() const;

 protected:
  std::string ValueControl() const override;
};

class TEditDateTimeDlg : public TValueEditorDlg {
 public:
  TEditDateTimeDlg();
  void SetValue(const TQsmNativeDateTime& value);
  // The date of the date picker with the time of the time picker; (0, 0) when
  // they give no valid moment.
  TQsmNativeDateTime GetValue() const;

 protected:
  std::string ValueControl() const override { return "DatePicker"; }
  void PrepareShow() override;
};

class TEditStringDlg : public TValueEditorDlg {
 public:
  TEditStringDlg();
  void SetValue(const std::string& text);
  std::string GetValue() const;

 protected:
  std::string ValueControl() const override { return "EditValue"; }
  void PrepareShow() override;
};

class TEditBinaryDlg : public TValueEditorDlg {
 public:
  TEditBinaryDlg();
  // The bytes shown as hexadecimal pairs (the caller cuts them).
  void SetValue(const std::string& bytes);
  std::string GetText() const;
  std::string GetValue() const;

 protected:
  std::string ValueControl() const override { return "EditValue"; }
  bool ValueComplete() const override;
  void PrepareShow() override;

 private:
  void ValueChanged();
  std::string m_accepted;
};

void RegisterValueEditorForms(TFormRegistry& registry);
