// TSettingsTransfer: the test client's settings in the current user's
// registry. TransferSettings loads or saves, in this order, the 166 values of
// settings_values.tsv under the settings key, the command macro ("MacroList"),
// the command history ("CmdList") and the check marks of the three filter
// lists. Passwords are kept as REG_BINARY blobs protected for the user; a plain
// REG_SZ of an earlier store is still read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TForm_TaviAPITestMain;
class TFormState;

enum class TSettingsKind : uint8_t { Integer, Boolean, Text, Protected, Number, Date, Time, TriState, ItemIndex, PageIndex };

struct TSettingsValue {
  int Number;
  const char* Name;
  const char* Control;
  TSettingsKind Kind;
  const char* Default;  // "(default password)", "(today)" and "(now)" stand for what the load finds
};

inline constexpr size_t kSettingsValueCount = 166;
const std::array<TSettingsValue, kSettingsValueCount>& SettingsValues();

// Where the installation keeps the default first-user password (HKLM, REG_SZ
// "DefaultPassword"), and the password without it.
inline constexpr char kInstallationKey[] = "SOFTWARE\\Quandrel\\Halcyra\\TaviApiTestClient";
inline constexpr char kShippedPassword[] = "bravopine";
std::string DefaultFirstPassword();

class TSettingsTransfer {
 public:
  static constexpr size_t kCommandListLimit = 34;

  // Binds "Load" and "Save".
  explicit TSettingsTransfer(TForm_TaviAPITestMain& window);

  // Load: false when a value that exists could not be read (the error box
  // shown, the controls after it unchanged). Save: false after the first
  // failure, which ends it silently with what was written kept.
  bool TransferSettings(bool load);

  void LoadCommandList();
  void SaveCommandList();
  void ClearCommandList();
  void LoadMacroList();
  void SaveMacroList();

  void Btn_LoadParamsClick();
  void Btn_SaveParamsClick();

 private:
  void LoadValues();
  void ApplyIntervals();
  void SaveValues();
  // The sub-key's values "00000", "00001", ... up to the first missing one.
  std::vector<std::string> ReadList(const char* subKey) const;
  void WriteList(const char* subKey, const std::vector<std::string>& lines, size_t limit) const;
  bool HasSubKey(const char* subKey) const;

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
};
