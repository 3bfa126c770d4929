// TCommandMacro: the command macro of the test client. While it records,
// every text that the window sends is kept as a line (at most
// kMacroLineLimit); a replay sends the lines again through the window's
// sender, one per tick of Timer_MacroStep, once or cyclically. The buttons
// "Rec" and "Run" and their lamps sit beside the log; the step delay and the
// cycling are on the page "Global options".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TForm_TaviAPITestMain;

inline constexpr size_t kMacroLineLimit = 2048;
inline constexpr int kMacroDelayMin = 10;
inline constexpr int kMacroDelayMax = 5000;

class TCommandMacro {
 public:
  // Adds Spin_CmdDelay and CB_MacroCycle to the page "Global options" and
  // binds the buttons, the timer and the spin edit.
  explicit TCommandMacro(TForm_TaviAPITestMain& window);

  size_t LineCount() const;
  // Appends a line and shows the new count in Lab_MacroSize.
  void AddMacroLine(std::string text);
  // Empties the macro; Lab_MacroSize shows "0".
  void ClearMacroList();
  // A sent text: kept while recording, below kMacroLineLimit lines.
  void Record(std::string_view text);

  void Btn_RecMacroClick();
  void Btn_RunMacroClick();
  void StartCommandMacro();
  void StopCommandMacro();
  // Sends the line of the index, if there is one.
  void RunMacroStep(int32_t index);
  void Timer_MacroStepTimer();
  void Spin_CmdDelayChange();

 private:
  int Delay() const;

  TForm_TaviAPITestMain& m_window;
};
