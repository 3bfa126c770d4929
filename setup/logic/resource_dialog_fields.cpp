/*
 * Moves values between a dialog's name, id, description and active controls and the setup's
 * objects, finding the controls through the names in TResourceFields. A dialog fills its fields
 * with ProposeNewObject, ShowSeveralObjects or ShowOneObject and on OK calls WriteOneObject or
 * WriteSeveralObjects. The two sides for several objects share a convention: "***" and a grey box
 * mean that the objects differ, and if left so they are not written. No state is kept here between
 * calls; it lives in the form and the objects.
 */
#include "setup/logic/resource_dialog_fields.h"

#include <charconv>
#include <tuple>

#include "server/match/setup_templates.h"
#include "setup/actioneditor/match_actions_lv_if.h"
#include "setup/logic/new_object_name.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/resource_list.h"

namespace {

namespace Text {
// Ids of the messages that Refuse shows.
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t DoubleName = 10142;
constexpr uint32_t EmptyText = 10144;
constexpr uint32_t EmptyNumber = 10206;
}  // namespace Text

// The objects of the selected rows; rows without one are skipped.
template <class Fn>
void ForEachSelected(TListViewState* source, Fn fn) {
  // A null source gives no rows. Data is an untyped pointer, so the list must have stored it as a
  // TRessource pointer for the cast back to be valid.
  for (TListItem* row = source != nullptr ? source->Selected() : nullptr; row != nullptr;
       row = source->NextSelected(row))
    if (auto* object = static_cast<TRessource*>(row->Data)) fn(*object);
}

// The result is false in all cases, so a check can show its message and fail in one return
// statement.
bool Refuse(TFormPresenter& dialog, uint32_t textId, const char* field) {
  InfoDialogById(0, textId, 0, ButtonsOK, 0);
  dialog.KeepOpen();
  dialog.Form().ActiveControl = field;
  return false;
}

}  // namespace

void AddProfileFields(TFormState& form, const std::string& prefix) {
  const std::string panel = prefix + "_P_Fields";
  form.Add<TPanelState>(panel);
  form.Add<TCheckBoxState>(prefix + "_CB_Enabled", panel).Caption = "Active";
  // The label refers to its edit by name, so it can be added before the edit exists.
  for (auto [label, name, caption] : {std::tuple{"_L_Name", "_E_Name", "Name:"},
                                      std::tuple{"_L_Description", "_E_Description", "Description:"},
                                      std::tuple{"_L_ProfileID", "_E_ProfileID", "Profile ID:"}}) {
    auto& text = form.Add<TLabelState>(prefix + label, panel);
    text.Caption = caption;
    text.FocusControl = prefix + name;
    form.Add<TEditState>(prefix + name, panel);
  }
}

void SetEditReadOnly(TEditState& edit, bool readOnly) {
  edit.ReadOnly = readOnly;
  edit.Colour = readOnly ? TColour::ButtonFace : TColour::Window;
}

void ProposeNewObject(TFormState& form, const TResourceFields& fields, uint32_t textId, TRessourceList* list) {
  auto& name = form.Get<TEditState>(fields.Name);
  auto& id = form.Get<TEditState>(fields.Id);
  // The same dialog may have shown an existing object before, which leaves both edits read-only.
  SetEditReadOnly(name, false);
  SetEditReadOnly(id, false);
  const std::string base = TaviSetString(textId);
  // Without a list there is nothing to compare with, so the base text is proposed as it stands,
  // with id 1 below.
  name.Text = list != nullptr ? NewObjectName(base, *list) : base;
  form.Get<TEditState>(fields.Description).Text = name.Text;
  id.Text = std::to_string(list != nullptr ? TRessourceListEdit::NextGlobalID(*list) : 1);
  auto& active = form.Get<TCheckBoxState>(fields.Active);
  active.AllowGrayed = false;
  active.SetChecked(true);
}

void ShowSeveralObjects(TFormState& form, const TResourceFields& fields, TListViewState* source) {
  auto& name = form.Get<TEditState>(fields.Name);
  auto& id = form.Get<TEditState>(fields.Id);
  SetEditReadOnly(name, true);
  SetEditReadOnly(id, true);
  // The description stays editable, and WriteSeveralObjects recognises an untouched one by this
  // text.
  name.Text = id.Text = form.Get<TEditState>(fields.Description).Text = kSeveralValues;
  int total = 0, enabled = 0;
  // With three rows of which two are enabled the counts are 3 and 2, so the box turns grey; 3 and
  // 3 check it, 3 and 0 leave it unchecked.
  ForEachSelected(source, [&](TRessource& object) {
    ++total;
    if (object.IsEnabled()) ++enabled;
  });
  SetCheckBoxGreyOnce(form.Get<TCheckBoxState>(fields.Active), total, enabled);
}

void ShowOneObject(TFormState& form, const TResourceFields& fields, const TRessource& object) {
  auto& name = form.Get<TEditState>(fields.Name);
  auto& id = form.Get<TEditState>(fields.Id);
  SetEditReadOnly(name, true);
  SetEditReadOnly(id, true);
  name.Text = object.GetName();
  id.Text = std::to_string(object.GetGlobalID());
  form.Get<TEditState>(fields.Description).Text = object.GetDescription();
  auto& active = form.Get<TCheckBoxState>(fields.Active);
  // A single object is either active or not, so the grey state that several objects may need is
  // ruled out again.
  active.AllowGrayed = false;
  active.SetChecked(object.IsEnabled());
}

bool CheckIdAndName(TFormPresenter& dialog, const TResourceFields& fields, TRessourceList& list,
                    const TRessource* current, int32_t& id) {
  const TFormState& form = dialog.Form();
  const std::string& text = form.Get<TEditState>(fields.Id).Text;
  const std::string& name = form.Get<TEditState>(fields.Name).Text;
  int64_t number = 0;
  // from_chars stops at the first character that is no digit, so "12a" gives 12 with end before
  // the "a" and is refused below. A leading blank or a value beyond 64 bits sets error, and "-0"
  // would pass as 0 without the test for the minus sign.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A pasted text that is no number in range counts as no number.
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() || number < 0 ||
      number > static_cast<int64_t>(fields.MaxId))
    return Refuse(dialog, Text::EmptyNumber, fields.Id);
  if (name.empty()) return Refuse(dialog, Text::EmptyText, fields.Name);
  // The cast loses nothing as long as MaxId fits into 32 signed bits, as 2000000000 does; a dialog
  // with a higher limit would get wrong ids.
  id = static_cast<int32_t>(number);
  // Held over both searches, so id and name are compared with the same state of the list.
  TRessourceListLock lock(list);
  const TRessource* sameId = list.FindByGlobalID(id);
  // An edited object finds itself under its own id, which is no conflict. In add mode current is
  // null and every hit counts.
  if (sameId != nullptr && sameId != current) return Refuse(dialog, Text::DoubleID, fields.Id);
  const TRessource* sameName = list.FindByName(name);
  if (sameName != nullptr && sameName != current) return Refuse(dialog, Text::DoubleName, fields.Name);
  return true;
}

TRessource* WriteOneObject(TFormPresenter& dialog, const TResourceFields& fields, TRessourceList& list, bool addMode,
                           TRessource* current, const TMakeResource& make) {
  int32_t id = 0;
  if (!CheckIdAndName(dialog, fields, list, current, id)) return nullptr;
  const TFormState& form = dialog.Form();
  const bool active = form.Get<TCheckBoxState>(fields.Active).Checked();
  const std::string& description = form.Get<TEditState>(fields.Description).Text;
  // Id and name are not written back, since they are read-only while editing. A null current is
  // answered with null and no message.
  if (!addMode) {
    if (current != nullptr) {
      current->SetDescription(description);
      current->SetEnabled(active);
    }
    return current;
  }
  TRessource* made = make(id, form.Get<TEditState>(fields.Name).Text, description, active);
  // The lock of CheckIdAndName has been released by now, so Add has the last word on whether the
  // object can enter the list.
  if (!list.Add(made)) {
    // The list did not take the object, so the reference from make is given up here.
    made->Release();
    Refuse(dialog, Text::DoubleID, fields.Id);
    return nullptr;
  }
  return made;
}

void WriteSeveralObjects(const TFormState& form, const TResourceFields& fields, TListViewState* source) {
  const auto& active = form.Get<TCheckBoxState>(fields.Active);
  const std::string& description = form.Get<TEditState>(fields.Description).Text;
  ForEachSelected(source, [&](TRessource& object) {
    // A grey box leaves each object its own state, so one OK can change the descriptions alone.
    if (active.State != TCheckState::Grayed) object.SetEnabled(active.Checked());
    // As a consequence the exact text "***" cannot be given to several objects at once.
    if (description != kSeveralValues) object.SetDescription(description);
  });
}

std::unique_ptr<MatchActions_LvIf> TemplateListAdapter(TMatchTemplateList* list, bool showDelay) {
  // MatchActionListOf needs a real list, so null is passed on directly instead. The caller owns
  // the adapter.
  return std::make_unique<MatchActions_LvIf>(list != nullptr ? MatchActionListOf(*list) : nullptr, showDelay);
}
