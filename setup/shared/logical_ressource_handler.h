// The logical resources of the setup program: a condition text on a resource's
// state that an ordered action list can be tied to. They are a prototype, on
// only when the program starts with the switch "RESPROTO"; the text lives in
// memory only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "setup/shared/list_view0_interface.h"

// Whether an argument after the program's name is "RESPROTO" after "-" or
// "/", in any mix of case.
bool HasResourcePrototypeSwitch(const std::vector<std::string>& arguments);

// The switch read once from a source of the command line (the program's name
// first) and kept.
class TResourcePrototypeSwitch {
 public:
  explicit TResourcePrototypeSwitch(std::function<std::vector<std::string>()> commandLine)
      : m_commandLine(std::move(commandLine)) {}
  bool Enabled();

 private:
  std::function<std::vector<std::string>()> m_commandLine;
  int m_enabled = -1;
};

// The switch of this process's command line.
bool IsResourcePrototypeEnabled();

// The logical resource of an action list: its text is chosen in the form
// TResProperties (which must exist while Edit runs).
class CLogicalRessourceHandler : public CAbsLogicalRessource {
 public:
  bool MayShowHint(const TFormPresenter* owner) override;
  // Shows the resource properties modally with the text; OK takes its text.
  void Edit() override;
  void Clear() override;
  std::string GetText() override;

 private:
  std::string m_text;
};
