// TVR_DlgVideoPath1: creates or edits one video path of the routing dialog's
// working copy: its name (fixed once the path exists), its description, its
// ordered links and the remote monitor group it ends at. OK checks that the
// links form one connected chain to the group's interface and stores the
// path: an existing one in place, a new one into the slot and the path list.
#pragma once

#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"

class CQX_ListView_VRVP_VLs;
class CVR_SetupObject;
class CVR_VideoPath;
class TVideoInputList;
class TVideoOutputList;
struct CVR_VideoLink;

class TVR_DlgVideoPath1 : public TFormPresenter {
 public:
  // slot: the path to edit, or none for a new one (stored there on OK).
  TVR_DlgVideoPath1(TFormPresenter* owner, CVR_VideoPath*& slot, CVR_SetupObject& routing,
                    TVideoOutputList& outputs, TVideoInputList& inputs);
  ~TVR_DlgVideoPath1() override;

  // Appends a row owning a copy of the link.
  void AddLinkRow(const CVR_VideoLink& link);
  // Rebuilds the row: "===>" as the first row's caption; the link's output
  // ID and name, "--->", input ID and name; "===>" as the last row's
  // destination.
  void ShowLinkRow(int row);
  // Exchanges the rows' links; a becomes selected exactly when it was not,
  // b takes a's former selection.
  void SwapRows(int a, int b);
  // Removal callback: frees the row's link; a row without one stays.
  bool FreeRowLink(TListItem& row);

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  void AddLink();
  void EditLink();
  void RemoveLinks();
  void MoveSelected(int step);
  void OkClick();
  void Refuse(const std::string& text, const std::string& detail, const char* focus);
  void FreeRows();

  CVR_VideoPath*& m_slot;
  CVR_SetupObject& m_routing;
  TVideoOutputList& m_outputs;
  TVideoInputList& m_inputs;
  std::unique_ptr<CQX_ListView_VRVP_VLs> m_adapter;
};

// Shows the dialog modally over the slot (see TVR_DlgVideoPath1) and answers
// its modal result (0 when it could not be shown).
int EditVideoPath(TFormPresenter* owner, CVR_VideoPath*& slot, CVR_SetupObject& routing, TVideoOutputList& outputs,
                  TVideoInputList& inputs);
