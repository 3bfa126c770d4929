// TMakroTracePage: the page "Q-MakroPlayer" of the test client's main window.
// It shows the traces of EditorPlayer, one list item per trace, and the
// selected trace in its editor (start and stop actions, retrigger, the timed
// actions); it adds, renames, deletes, loads and saves traces and edits their
// actions with the macro action form. "Record trace" and "Playback trace" copy
// the selected trace into RunningPlayer: recording writes the received actions
// between its start and stop actions into the editor, playback sends the
// trace's actions at their delays after each start action. The timers
// TmMakroRec (blinking) and TmMakroPlay (the playback tick) give the mode:
// idle, recording, playing back.
#pragma once

#include <memory>
#include <string>

class TForm_TaviAPITestMain;
class TFormState;
struct TListItem;
namespace TaviAPI_Namespace {
class CAction;
}

namespace testclient {

class TMakroAction;
class QMakroPlayerTrace;

class TMakroTracePage {
 public:
  // Adds the page's controls to TabSheet9 and binds their events and the two timers.
  explicit TMakroTracePage(TForm_TaviAPITestMain& window);
  ~TMakroTracePage();

  // The macro action form that edits an action; none: the page's own.
  void SetActionForm(TMakroAction* form) { m_actionForm = form; }

  // The editor into the trace of the item (none: the item in the editor, else
  // the selected one) in EditorPlayer, made when missing.
  void StoreTraceFromEditor(TListItem* item = nullptr);
  void ShowTraceInEditor(TListItem* item = nullptr);
  void ClearTraceEditor();
  void EnableTraceEditing(bool enabled);

  bool Recording() const;
  bool PlayingBack() const;

  // Every received action, on the window thread.
  void RecordReceivedAction(TaviAPI_Namespace::CAction& action);

  // The handlers.
  void LvMakroTracesEdited(TListItem& item, std::string& caption);
  void LvMakroTracesSelectItem(TListItem& item, bool selected);
  void BtMakroLoadClick();
  void BtMakroSaveClick();
  void BtMakroTraceAddClick();
  void BtMakroTraceDeleteClick();
  void BtMakroActionAddClick();
  void BtMakroActionEditClick();
  void BtMakroActionDeleteClick();
  void BtMakroRecordClick();
  void BtMakroPlaybackClick();
  void BtMakroPlayStopClick();
  void TmMakroRecTimer();
  void TmMakroPlayTimer();

 private:
  void BuildControls();
  void BindEvents();
  // Starts recording (or playback) of the selected trace.
  void StartRunning(bool playback);
  // The macro action form with the values; true after OK.
  bool EditAction(int32_t& delay, std::string& text);
  void SortActions();
  void AddActionRow(uint32_t delay, const std::string& text);
  TListItem* ItemOfTrace(const std::string& name) const;

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
  TMakroAction* m_actionForm = nullptr;
  std::unique_ptr<TMakroAction> m_ownActionForm;
  TListItem* m_shown = nullptr;  // the trace item in the editor
};

}  // namespace testclient
