/*
 * Moves the window's settings between its controls and the registry. One table of rows, each
 * naming a registry value, a control and a kind, drives both LoadValues and SaveValues, so the two
 * switches must stay mirror images. The macro and the command list are kept apart as numbered text
 * values in subkeys, and the filter checks are left to the filter lists. TransferSettings sets the
 * order: the table's values come first, and a failure there keeps the later steps from running.
 */
#include "tools/testclient/settings_transfer.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <utility>
#include <stdexcept>
#include <vector>

#include "base/time_stamp.h"
#include "compat/registry.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "framework/base/system_info.h"
#include "tools/testclient/action_filter_lists.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/integer_caption.h"
#include "tools/testclient/main_window.h"

using compat::RegistryStatus;
using compat::RegistryType;
using compat::RegistryValue;

namespace {

// The order of the rows is the order of loading and saving, and so decides which values are
// already handled when one of them fails.
constexpr std::array<TSettingsValue, kSettingsValueCount> kValues{{
#include "tools/testclient/settings_values.inc"
}};

constexpr char kWarning[] = "Warning";

// A value that exists but cannot be read ends the load with this.
class TUnreadableValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Folds ASCII letters only, whatever the locale. Both the stored names and the table's names pass
// through it, which makes the lookup ignore case.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// Lowest byte first, whatever the host's byte order: 300 is 0x012C and gives 2C 01 00 00.
std::string Dword(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The dword of a value of that type, or none.
std::optional<int32_t> DwordOf(const RegistryValue* value) {
  // A wrong type or length looks the same to the caller as a missing value.
  if (!value || value->type != RegistryType::kDword || value->data.size() != 4) return std::nullopt;
  uint32_t number = 0;
  // Runs from the highest byte down, the reverse of Dword. The cast to unsigned char keeps a byte
  // above 0x7F from being sign-extended over the others.
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value->data[static_cast<size_t>(i)]);
  return static_cast<int32_t>(number);
}

// Expandable strings count as text too, but their data is used as stored, without expansion.
bool IsText(const RegistryValue& value) {
  return value.type == RegistryType::kString || value.type == RegistryType::kExpandString;
}

[[noreturn]] void WrongType(const char* name) {
  throw TUnreadableValue(std::string("Invalid data type for '") + name + "'");
}

// Reads the leading digits of the table's default, with an optional minus. Text that does not
// start with a number leaves 0.
int32_t DefaultNumber(const TSettingsValue& v) {
  int32_t number = 0;
  std::from_chars(v.Default, v.Default + std::char_traits<char>::length(v.Default), number);
  return number;
}

// Gives the protected bytes of the text. A failure throws, which ends the save at this row.
std::string Protect(const std::string& text) {
  Zantor::DataBlob blob;
  if (!Zantor::ProtectData(text.data(), static_cast<uint32_t>(text.size()), nullptr, 0, true, &blob))
    throw std::runtime_error("the password cannot be protected");
  std::string bytes(reinterpret_cast<const char*>(blob.data), blob.size);
  // The blob is freed only after its bytes were copied into the string.
  Zantor::SecureFreeBlob(&blob);
  return bytes;
}

// None means that the bytes could not be opened, which the caller must tell from a password that
// is empty.
std::optional<std::string> Unprotect(const std::string& bytes) {
  Zantor::DataBlob blob;
  if (!Zantor::UnprotectData(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0, true, &blob))
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(blob.data), blob.size);
  Zantor::SecureFreeBlob(&blob);
  return text;
}

// Names lines by position with five digits, so index 7 gives 00007. ReadList and WriteList both
// depend on this form.
std::string ListValueName(size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "%05zu", index);
  return name;
}

// Any answer other than Yes counts as a refusal.
bool Ask(const char* question) {
  return DialogServices().MessageDialog({TMessageType::Warning, kWarning, question, ButtonYes | ButtonNo, 0}) ==
         ModalResult::Yes;
}

}  // namespace

const std::array<TSettingsValue, kSettingsValueCount>& SettingsValues() { return kValues; }

// The installation's own value wins; if its key or the value cannot be read, the built-in constant
// is used.
std::string DefaultFirstPassword() {
  compat::RegistryKey key;
  std::string text;
  if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kInstallationKey, &key) == RegistryStatus::kOk &&
      key.ReadString("DefaultPassword", &text) == RegistryStatus::kOk)
    return text;
  return kShippedPassword;
}

// The handlers capture this object, so it must live as long as the window can raise these clicks.
TSettingsTransfer::TSettingsTransfer(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  window.On("Btn_LoadParams", TEventKind::Click, [this](TFormEvent&) { Btn_LoadParamsClick(); });
  window.On("Btn_SaveParams", TEventKind::Click, [this](TFormEvent&) { Btn_SaveParamsClick(); });
}

void TSettingsTransfer::Btn_LoadParamsClick() {
  if (Ask("Cancel all adjustments in surface?")) TransferSettings(true);
}

void TSettingsTransfer::Btn_SaveParamsClick() {
  if (Ask("Overwrite all adjustments in the registry?")) TransferSettings(false);
}

// Returns whether all steps went through. An unreadable value is also shown to the user, while a
// failed save is told by the result alone.
bool TSettingsTransfer::TransferSettings(bool load) {
  TActionFilterLists& filters = m_window.FilterLists();
  if (load) {
    // Only TUnreadableValue is caught here; other exceptions go on to the caller. Controls set
    // before the unreadable value keep what was loaded, and the intervals, lists and filter checks
    // are not touched.
    try {
      LoadValues();
    } catch (const TUnreadableValue& e) {
      DialogServices().ShowException(e.what());
      return false;
    }
    // Needs the spin edits already filled by LoadValues.
    ApplyIntervals();
    LoadMacroList();
    LoadCommandList();
    filters.LoadAllFilterChecks();
    return true;
  }
  try {
    SaveValues();
    SaveMacroList();
    SaveCommandList();
    filters.SaveAllFilterChecks();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TSettingsTransfer::ApplyIntervals() {
  // The refresh timers follow the loaded intervals at once, as a change of their spin edits would set them.
  static constexpr std::pair<const char*, const char*> kRefreshTimers[] = {
      {"Spin_VideoStateRefreshTime", "Timer_VideoStateRefresh"},
      {"Spin_DigIORefreshTime", "Timer_DigIOStateRefresh"},
      {"Spin_ActionTableRefreshTime", "Timer_ActionTableRefresh"},
      {"Spin_AlarmTableRefreshTime", "Timer_AlarmTableRefresh"}};
  // The edits hold seconds and the timers take milliseconds: a value of 5 sets an interval of
  // 5000.
  for (const auto& [spin, timer] : kRefreshTimers)
    m_form.Get<TTimerState>(timer).Interval = m_form.Get<TSpinEditState>(spin).Value * 1000;
  // The macro's step timer takes its delay when a run starts.
}

void TSettingsTransfer::LoadValues() {
  const compat::RegistryKey& key = m_window.SettingsKey();
  std::vector<RegistryValue> stored;
  key.EnumValues(&stored);
  // The map points into the vector above, which must not grow or shrink from here on. Of two names
  // equal but for case, the first one listed is kept.
  std::map<std::string, const RegistryValue*> byName;
  for (const RegistryValue& value : stored) byName.emplace(Folded(value.name), &value);
  // Read once, so that a default date and a default time come from the same moment.
  const TQsmSystemTime now = GetLocalSystemTime();
  const IRegionalSettings& regional = RegionalSettings();

  for (const TSettingsValue& v : kValues) {
    const auto found = byName.find(Folded(v.Name));
    const RegistryValue* value = found == byName.end() ? nullptr : found->second;
    switch (v.Kind) {
      case TSettingsKind::Integer: {
        // A value that is missing or not a dword silently takes the default here and in the other
        // choice kinds, unlike Text and Number below, which end the load on a wrong type.
        const int32_t number = DwordOf(value).value_or(DefaultNumber(v));
        // The control may be a spin edit or a label; which one is found decides how the number is
        // shown.
        if (auto* spin = m_form.Find<TSpinEditState>(v.Control))
          spin->SetValue(number);
        else
          m_form.Get<TLabelState>(v.Control).Caption = std::to_string(number);
        break;
      }
      case TSettingsKind::Boolean:
        m_form.Get<TCheckBoxState>(v.Control).SetChecked(DwordOf(value).value_or(DefaultNumber(v)) != 0);
        break;
      case TSettingsKind::TriState: {
        const int32_t state = DwordOf(value).value_or(DefaultNumber(v));
        auto& box = m_form.Get<TCheckBoxState>(v.Control);
        // 0 is unchecked, 1 is checked, and any other number, such as 2 or -1, is grayed.
        box.State = state == 0 ? TCheckState::Unchecked : state == 1 ? TCheckState::Checked : TCheckState::Grayed;
        box.AllowGrayed = true;
        break;
      }
      case TSettingsKind::ItemIndex: {
        auto& group = m_form.Get<TRadioGroupState>(v.Control);
        const int32_t item = DwordOf(value).value_or(DefaultNumber(v));
        // An index outside the present items falls back to the default instead of being clamped:
        // with three items, 3 and -1 both do.
        group.ItemIndex = item >= 0 && item < static_cast<int32_t>(group.Items.size()) ? item : DefaultNumber(v);
        break;
      }
      case TSettingsKind::PageIndex: {
        const int32_t page = DwordOf(value).value_or(DefaultNumber(v));
        // The same fallback, measured against the number of action pages.
        m_form.Get<TPageControlState>(v.Control).ActivePage =
            page >= 0 && page < static_cast<int32_t>(kActionPages.size()) ? page : DefaultNumber(v);
        break;
      }
      case TSettingsKind::Text:
        if (value && !IsText(*value)) WrongType(v.Name);
        m_form.Get<TEditState>(v.Control).Text = value ? value->data : v.Default;
        break;
      case TSettingsKind::Protected: {
        // Row 13 alone has a default password; the other protected rows start out empty.
        std::string text = v.Number == 13 ? DefaultFirstPassword() : std::string();
        if (value && value->type == RegistryType::kBinary) {
          const std::optional<std::string> opened = Unprotect(value->data);
          // Stops the load instead of putting the default in place of a password that is there but
          // cannot be opened.
          if (!opened) throw TUnreadableValue(std::string("The value '") + v.Name + "' cannot be opened");
          text = *opened;
        } else if (value && IsText(*value)) {
          text = value->data;  // the plain form of an earlier store
        } else if (value) {
          WrongType(v.Name);
        }
        m_form.Get<TEditState>(v.Control).Text = text;
        break;
      }
      case TSettingsKind::Number:
        // Stricter than Integer: only a missing value gives the default, while one that exists
        // must be a dword.
        if (value && !DwordOf(value)) WrongType(v.Name);
        m_form.Get<TEditState>(v.Control).Text = std::to_string(value ? *DwordOf(value) : DefaultNumber(v));
        break;
      case TSettingsKind::Date: {
        auto& picker = m_form.Get<TDateTimePickerState>(v.Control);
        if (!value) {
          picker.Date = {static_cast<int>(now.Year), static_cast<int>(now.Month), static_cast<int>(now.Day)};
          break;
        }
        if (!IsText(*value)) WrongType(v.Name);
        // Reads the text by the current regional settings, so a date saved under another format
        // may no longer parse and then ends the load.
        const std::optional<TDateValue> date = regional.ParseDate(value->data);
        if (!date) throw TUnreadableValue("'" + value->data + "' is not a valid date");
        picker.Date = *date;
        break;
      }
      case TSettingsKind::Time: {
        auto& picker = m_form.Get<TDateTimePickerState>(v.Control);
        if (!value) {
          picker.Time = {static_cast<int>(now.Hour), static_cast<int>(now.Minute), static_cast<int>(now.Second), 0};
          break;
        }
        if (!IsText(*value)) WrongType(v.Name);
        const std::optional<TTimeValue> time = regional.ParseTime(value->data, TTimeFormat::Long);
        if (!time) throw TUnreadableValue("'" + value->data + "' is not a valid time");
        picker.Time = *time;
        break;
      }
    }
  }
}

// Collects the rows in table order and writes them in one call. If a row throws, those before it
// are still written and those after it keep their old registry values.
void TSettingsTransfer::SaveValues() {
  const IRegionalSettings& regional = RegionalSettings();
  std::vector<RegistryValue> values;
  auto dword = [&](const char* name, int32_t number) {
    values.push_back({name, RegistryType::kDword, Dword(static_cast<uint32_t>(number))});
  };
  // What is collected before a failure is written, as value by value would have.
  auto flush = [&] {
    if (!values.empty() && m_window.SettingsKey().WriteValues(values) != RegistryStatus::kOk)
      throw std::runtime_error("the settings cannot be written");
    values.clear();
  };
  try {
    for (const TSettingsValue& v : kValues) {
      switch (v.Kind) {
        case TSettingsKind::Integer:
          // The same choice between spin edit and label as in LoadValues.
          if (auto* spin = m_form.Find<TSpinEditState>(v.Control))
            dword(v.Name, spin->Value);
          else
            dword(v.Name, IntegerOfCaption(m_form.Get<TLabelState>(v.Control).Caption));
          break;
        case TSettingsKind::Boolean: dword(v.Name, m_form.Get<TCheckBoxState>(v.Control).Checked() ? 1 : 0); break;
        case TSettingsKind::TriState: {
          const TCheckState state = m_form.Get<TCheckBoxState>(v.Control).State;
          // Grayed is stored as 2, which LoadValues turns back into grayed.
          dword(v.Name, state == TCheckState::Unchecked ? 0 : state == TCheckState::Checked ? 1 : 2);
          break;
        }
        case TSettingsKind::ItemIndex: dword(v.Name, m_form.Get<TRadioGroupState>(v.Control).ItemIndex); break;
        case TSettingsKind::PageIndex: dword(v.Name, m_form.Get<TPageControlState>(v.Control).ActivePage); break;
        case TSettingsKind::Text:
          values.push_back({v.Name, RegistryType::kString, m_form.Get<TEditState>(v.Control).Text});
          break;
        case TSettingsKind::Protected:
          values.push_back({v.Name, RegistryType::kBinary, Protect(m_form.Get<TEditState>(v.Control).Text)});
          break;
        case TSettingsKind::Number: dword(v.Name, IntegerOfCaption(m_form.Get<TEditState>(v.Control).Text)); break;
        case TSettingsKind::Date:
          values.push_back(
              {v.Name, RegistryType::kString, regional.FormatDate(m_form.Get<TDateTimePickerState>(v.Control).Date)});
          break;
        case TSettingsKind::Time:
          // The long format has to match the one LoadValues parses with, or the saved time could
          // not be read back.
          values.push_back({v.Name, RegistryType::kString,
                            regional.FormatTime(m_form.Get<TDateTimePickerState>(v.Control).Time, TTimeFormat::Long)});
          break;
      }
    }
  } catch (...) {
    // If this write fails as well, its exception replaces the first one.
    flush();
    throw;
  }
  flush();
}

// Only opens the key. The loaders ask this before ReadList, because that one creates a missing
// key, and a list never saved could then not be told from an empty one.
bool TSettingsTransfer::HasSubKey(const char* subKey) const {
  compat::RegistryKey key;
  return m_window.SettingsKey().OpenSubKey(subKey, &key) == RegistryStatus::kOk;
}

// Gives the lines from 00000 on and stops at the first gap. With 00000, 00001 and 00003 stored,
// two lines come back; a value that is not text counts as a gap as well.
std::vector<std::string> TSettingsTransfer::ReadList(const char* subKey) const {
  compat::RegistryKey key;
  std::vector<RegistryValue> stored;
  if (m_window.SettingsKey().CreateSubKey(subKey, &key) != RegistryStatus::kOk || key.EnumValues(&stored) != RegistryStatus::kOk)
    return {};
  std::map<std::string, std::string> byName;
  for (const RegistryValue& value : stored)
    if (IsText(value)) byName.emplace(Folded(value.name), value.data);
  std::vector<std::string> lines;
  for (;;) {
    const auto found = byName.find(ListValueName(lines.size()));
    if (found == byName.end()) return lines;
    lines.push_back(found->second);
  }
}

// Replaces the whole list and throws if it cannot. Lines from the limit on are left out.
void TSettingsTransfer::WriteList(const char* subKey, const std::vector<std::string>& lines, size_t limit) const {
  const compat::RegistryKey& settings = m_window.SettingsKey();
  // Deleting the key first keeps the tail of a longer old list from surviving behind a shorter new
  // one. A key that was not there is no failure.
  const RegistryStatus deleted = settings.DeleteSubKeyTree(subKey);
  compat::RegistryKey key;
  if ((deleted != RegistryStatus::kOk && deleted != RegistryStatus::kNotFound) ||
      settings.CreateSubKey(subKey, &key) != RegistryStatus::kOk)
    throw std::runtime_error(std::string("the key ") + subKey + " cannot be written");
  std::vector<RegistryValue> values;
  for (size_t i = 0; i < lines.size() && i < limit; ++i)
    values.push_back({ListValueName(i), RegistryType::kString, lines[i]});
  // An empty list leaves the new key without values, which later loads as an empty list and not as
  // a missing one.
  if (!values.empty() && key.WriteValues(values) != RegistryStatus::kOk)
    throw std::runtime_error(std::string("the key ") + subKey + " cannot be written");
}

void TSettingsTransfer::LoadCommandList() {
  auto& commands = m_form.Get<TComboBoxState>("CB_CommandList");
  // Without a stored list the present entries stay; with a stored but empty one they are cleared.
  if (HasSubKey("CmdList")) {
    commands.Clear();
    for (std::string& line : ReadList("CmdList")) commands.AddItem(std::move(line));
  }
  commands.Select(0);
}

// Saves the entries in the order of the box, so the first one is selected again after a load.
void TSettingsTransfer::SaveCommandList() {
  std::vector<std::string> lines;
  for (const TComboItem& item : m_form.Get<TComboBoxState>("CB_CommandList").Items) lines.push_back(item.Text);
  WriteList("CmdList", lines, kCommandListLimit);
}

void TSettingsTransfer::ClearCommandList() { m_form.Get<TComboBoxState>("CB_CommandList").Clear(); }

// Leaves the current macro alone if none is stored or the user refuses. A stored empty list clears
// it.
void TSettingsTransfer::LoadMacroList() {
  if (!HasSubKey("MacroList")) return;
  // The question is asked only when there are lines to lose.
  if (m_window.Macro().LineCount() != 0 && !Ask("Overwrite all macro changes?")) return;
  m_window.Macro().ClearMacroList();
  for (std::string& line : ReadList("MacroList")) m_window.Macro().AddMacroLine(std::move(line));
}

// Writes only a changed macro, and only after a Yes. On a No the flag stays set, so the next save
// asks again.
void TSettingsTransfer::SaveMacroList() {
  if (!m_window.MacroChanged || !Ask("Current macro in registry will be overwritten! Continue?")) return;
  m_window.MacroChanged = false;
  // No macro at all is written as an empty list, which removes the stored lines.
  const std::vector<std::string>* lines = m_window.CommandMacro();
  WriteList("MacroList", lines ? *lines : std::vector<std::string>{}, kMacroLineLimit);
}
