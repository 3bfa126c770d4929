// TVR_Dialog_Main: the video routing of the loaded setup: its remote monitor
// groups and video paths with their state, added, edited and removed on a
// working copy that OK writes back into the setup's routing object.
#pragma once

#include <memory>

#include "dialogs/common/form_presenter.h"

class CQX_ListView_VR_MGs;
class CQX_ListView_VR_VPs;
class CServerSetupObject;
class CVR_MonitorGroup;
class CVR_SetupObject;
class CVR_VideoPath;
class TVideoInputList;
class TVideoOutputList;

class TVR_Dialog_Main : public TFormPresenter {
 public:
  // Takes a copy of the routing object now; the object changes only on OK.
  TVR_Dialog_Main(TFormPresenter* owner, CVR_SetupObject& routing, TVideoOutputList& outputs,
                  TVideoInputList& inputs);
  ~TVR_Dialog_Main() override;

  CVR_SetupObject& WorkingCopy() { return *m_copy; }

  // Refill the lists (unless keep, after clearing them); the row of the given
  // object, or the first row, is selected, focused and scrolled into view.
  void FillGroupList(const CVR_MonitorGroup* select, bool keep);
  void FillPathList(const CVR_VideoPath* select, bool keep);
  // The group or path dialog over the object (none: a new one).
  void EditGroup(CVR_MonitorGroup* group);
  void EditPath(CVR_VideoPath* path);
  // Removal callbacks: a group used by a valid path stays (with an error).
  bool ConfirmGroupRemoval(TListItem& row);
  bool RemovePath(TListItem& row);

 protected:
  void FormShow() override;
  void FormActivate() override;

 private:
  void RemoveGroups();
  void RemovePaths();
  void ListKey(TFormEvent& event, const char* edit, const char* add, const char* remove);
  void OkClick();

  CVR_SetupObject& m_routing;
  std::unique_ptr<CVR_SetupObject> m_copy;
  TVideoOutputList& m_outputs;
  TVideoInputList& m_inputs;
  std::unique_ptr<CQX_ListView_VR_MGs> m_groups;
  std::unique_ptr<CQX_ListView_VR_VPs> m_paths;
  bool m_activated = false;
};

// The "Video routing" command of the setup program's main form: the dialog
// over the setup's routing object; true when it ended with OK (the routing
// object then holds the edits and the caller takes a snapshot).
bool ShowVideoRouting(TFormPresenter* owner, CServerSetupObject& setup);
