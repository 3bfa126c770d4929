/*
 * Builds a dialog that edits a private copy of one video link. The constructor creates two
 * mirrored groups of controls, and ShowLink redraws both ends from the copy when the form is shown
 * and after each successful browse. Each Browse button writes an ID into the copy through the
 * resource browser. OK runs CheckVideoLink on the copy and writes the caller's record after it
 * passes, so cancelling or failing the check leaves the record as it was.
 */
#include "setup/routing/video_link_dialog.h"

#include <memory>
#include <string>

#include "dialogs/common/form_state.h"
#include "setup/routing/routing_checks.h"
#include "setup/routing/routing_forms.h"
#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/dialog_manager.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/resource_owner.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr int kClientWidth = 440;
constexpr int kClientHeight = 215;
constexpr int kArrowHeight = 24;
constexpr int kWarningWidth = 110;

// One end of the link: "Video output" or "Video input" with its ID, name,
// warning line and Browse button; prefix "VO" or "VI".
void AddEnd(TFormState& f, const std::string& box, const std::string& caption, const std::string& prefix) {
  f.Add<TGroupBoxState>(box, "Panel_Ends").Caption = caption;
  // Adds a label and a read-only edit to the group box; the IDs change through the browser, not by
  // typing.
  auto add = [&](const std::string& label, const char* text, const std::string& edit) {
    AddControlLabel(f, label, text, edit, box);
    f.Add<TEditState>(edit, box).ReadOnly = true;
  };
  // First: a button after an edit would share the edit's row.
  f.Add<TButtonState>("Button_" + prefix, box).Caption = "Browse";
  add("L_" + prefix + "_ID", "ID:", "E_" + prefix + "_ID");
  add("L_" + prefix + "_Name", "Name:", "E_" + prefix + "_Name");
  // The warning pair puts the prefix first ("VO_Label_NotActive"), unlike "L_VO_ID" and "E_VO_ID".
  // ShowEnd looks the controls up by these same strings, so a rename must be made in both
  // functions.
  add(prefix + "_Label_NotActive", "Warning:", prefix + "_Edit_NotActive");
  // The warning text is fixed here; later code changes just the visibility of the label and the
  // edit.
  auto& warning = f.Get<TEditState>(prefix + "_Edit_NotActive");
  warning.Text = "IS NOT ACTIVE";
  warning.Bold = true;
  warning.TextColour = TColour::Red;
  warning.TabStop = false;
  warning.Bounds.Width = kWarningWidth;
}

// An ID of 0 means that no end is chosen and blanks both fields. An ID whose resource is not
// found, say 12, still shows "12", but with an empty name and no warning, since there is no
// resource to test.
void ShowEnd(TFormState& f, const std::string& prefix, int32_t id, const TRessource* resource) {
  f.Get<TEditState>("E_" + prefix + "_ID").Text = id != 0 ? std::to_string(id) : "";
  f.Get<TEditState>("E_" + prefix + "_Name").Text = id != 0 && resource != nullptr ? resource->GetName() : "";
  const bool warn = id != 0 && resource != nullptr && !RoutingResourceActive(resource);
  f.Get<TLabelState>(prefix + "_Label_NotActive").Visible = warn;
  f.Get<TEditState>(prefix + "_Edit_NotActive").Visible = warn;
}

// The browser over the list with the interface box, preselecting the
// interface of the resource (none: no preselection).
bool BrowseEnd(TFormPresenter* owner, uint32_t title, TRessourceList& list, TResourceFilter0* filter,
               const TRessource* current, int32_t& id) {
  // Both halves stay 0 when there is no current resource or it has no owner.
  uint32_t low = 0;
  uint32_t high = 0;
  if (current != nullptr && current->GetOwner() != nullptr) SplitIdHalves(current->GetOwner()->GetUserID(), low, high);
  // The id goes in as the present choice and is the caller's own variable, so a successful browse
  // changes the link copy directly.
  return BrowseResourceId(owner, title, list, id, filter, true, false, BrowseText::Interface, true, low, high);
}

}  // namespace

// The same argument initialises both m_link, a copy, and m_record, a reference. The record and the
// path list must therefore outlive the dialog.
TVR_DlgVideoLink1::TVR_DlgVideoLink1(TFormPresenter* /*owner*/, const CVR_VideoPath* edited,
                                     const CVR_ListOfVPs& paths, CVR_VideoLink& record)
    : TFormPresenter("TVR_DlgVideoLink1"), m_link(record), m_record(record), m_paths(paths), m_edited(edited) {
  TFormState& f = Form();
  SetUpRoutingDialog(f, "Video link", kClientWidth, kClientHeight);

  f.Add<TPanelState>("Panel_Ends").Layout = TLayout::Columns;
  AddEnd(f, "GroupBox_VO", "Video output", "VO");
  auto& arrow = f.Add<TLabelState>("Label_Arrow", "Panel_Ends");
  arrow.Caption = "===>";
  arrow.Bold = true;
  arrow.FontHeight = kArrowHeight;
  arrow.Alignment = TAlignment::Center;
  AddEnd(f, "GroupBox_VI", "Video input", "VI");

  f.Add<TPanelState>("Panel_Buttons").Layout = TLayout::Columns;
  AddOkCancel(f, "Panel_Buttons");
  f.ActiveControl = "Button_VO";

  On("Button_VO", TEventKind::Click, [this](TFormEvent&) { BrowseOutput(); });
  On("Button_VI", TEventKind::Click, [this](TFormEvent&) { BrowseInput(); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TVR_DlgVideoLink1::FormShow() { ShowLink(); }

void TVR_DlgVideoLink1::ShowLink() {
  TFormState& f = Form();
  ShowEnd(f, "VO", m_link.IDVO, m_paths.VideoOutputs().Find(m_link.IDVO));
  ShowEnd(f, "VI", m_link.IDVI, m_paths.VideoInputs().Find(m_link.IDVI));
  f.Get<TButtonState>("BT_Ok").Enabled = m_link.IDVO != 0 && m_link.IDVI != 0;
}

void TVR_DlgVideoLink1::BrowseOutput() {
  TVideoOutputList& outputs = m_paths.VideoOutputs();
  // A browse that answers false skips the redraw, as there is no new choice to show.
  if (!BrowseEnd(this, BrowseText::VideoOutputs, outputs, nullptr, outputs.Find(m_link.IDVO), m_link.IDVO)) return;
  ShowLink();
}

void TVR_DlgVideoLink1::BrowseInput() {
  TVideoInputList& inputs = m_paths.VideoInputs();
  // The filter is a local passed by pointer, so it has to live until BrowseEnd returns.
  TResFilter_VideoInputs filter(4);
  if (!BrowseEnd(this, BrowseText::VideoInputs, inputs, &filter, inputs.Find(m_link.IDVI), m_link.IDVI)) return;
  ShowLink();
}

void TVR_DlgVideoLink1::OkClick() {
  TVideoInput* input = nullptr;
  TVideoOutput* output = nullptr;
  // The two pointers are filled for callers that go on to compare the resources, as the path
  // dialog does; here the yes or no is enough.
  if (!CheckVideoLink(m_link, m_paths, m_edited, input, output)) {
    KeepOpen();
    return;
  }
  // Order has no control in this dialog, so it returns with the value it came in with.
  m_record.Order = m_link.Order;
  m_record.IDVO = m_link.IDVO;
  m_record.IDVI = m_link.IDVI;
}

int EditVideoLink(TFormPresenter* owner, const CVR_VideoPath* edited, const CVR_ListOfVPs& paths,
                  CVR_VideoLink& record) {
  CQX_DialogManager manager(std::make_unique<TVR_DlgVideoLink1>(owner, edited, paths, record));
  return manager.ShowModal();
}
