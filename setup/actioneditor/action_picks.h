// The pick dialogs of the action editor's browse buttons, behind one seam:
// the program uses the setup program's browse functions, tests answer the
// picks themselves. Every pick answers true on OK and leaves its values on Cancel.
#pragma once

#include <cstdint>
#include <string>

class TFormPresenter;
struct TEditState;

class IActionEditorPicks {
 public:
  virtual ~IActionEditorPicks() = default;
  // The kinds that pick one number (all but 7, 9, 27 and 29); the 64-bit
  // kinds of BrowseKindPicksWide get the value widened with its sign.
  virtual bool PickNumber(TFormPresenter* owner, uint32_t kind, int64_t& value) = 0;
  // Kinds 27 (errors) and 29 (warnings).
  virtual bool PickSubCode(TFormPresenter* owner, bool errors, int32_t& code, int32_t& subCode) = 0;
  // Kind 7: the event, preselected by the server's name; gives the server too.
  virtual bool PickQsmEvent(TFormPresenter* owner, int32_t& eventId, std::string& serverName, int32_t& serverId) = 0;
  // Kind 9: preselects the named action of the edit's text (letter case
  // ignored) and writes the chosen name into the edit.
  virtual bool PickNamedAction(TFormPresenter* owner, TEditState& edit) = 0;
};

// The picks over the setup program's browse functions and the current setup.
IActionEditorPicks& BrowseFunctionPicks();
