// TVR_DlgMonitorGroup: creates or edits one remote monitor group of the
// routing dialog's working copy: its name (fixed once the group exists), its
// description and its video outputs, chosen in the resource browser. OK checks
// the group and stores it: an existing group in place, a new one into the
// slot and the group list.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/common/form_presenter.h"

class CQX_ListView_VRMG_VOs;
class CVR_ListOfMGs;
class CVR_MonitorGroup;
class TVideoOutput;
class TVideoOutputList;

class TVR_DlgMonitorGroup : public TFormPresenter {
 public:
  // slot: the group to edit, or none for a new one (stored there on OK).
  TVR_DlgMonitorGroup(TFormPresenter* owner, CVR_MonitorGroup*& slot, CVR_ListOfMGs& groups,
                      TVideoOutputList& outputs);
  ~TVR_DlgMonitorGroup() override;

  // A row for the output ID: the ID, the output's name (empty without an
  // output) and "X" when the output is active.
  void AddOutputRow(int32_t id, const TVideoOutput* output);

 protected:
  void FormShow() override;

 private:
  void AddOutputs();
  void RemoveOutputs();
  void OkClick();
  void Refuse(const std::string& text, const char* focus);

  CVR_MonitorGroup*& m_slot;
  CVR_ListOfMGs& m_groups;
  TVideoOutputList& m_outputs;
  std::unique_ptr<CQX_ListView_VRMG_VOs> m_adapter;
};

// Shows the dialog modally over the slot (see TVR_DlgMonitorGroup) and answers
// its modal result (0 when it could not be shown).
int EditMonitorGroup(TFormPresenter* owner, CVR_MonitorGroup*& slot, CVR_ListOfMGs& groups,
                     TVideoOutputList& outputs);
