// What the settings dialogs of the setup's resources (right and state
// profiles, alarms, monitor groups, events, cycles, tours, report texts)
// share: the name, id, description and "Active" fields, the proposals of a
// new object, the checks of OK and the writes of several objects at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/resource.h"

class MatchActions_LvIf;
class TMatchTemplateList;
class TRessourceList;

// The fields of one dialog by control name.
struct TResourceFields {
  const char* Name;
  const char* Id;
  const char* Description;
  const char* Active;
  uint64_t MaxId;
};

// What "***" stands for: several objects with differing values.
inline constexpr char kSeveralValues[] = "***";

// The highest id of a right or state profile.
inline constexpr uint64_t kMaxProfileId = 2000000000;

// The fields of a profile dialog, with their labels, in a new panel
// "<prefix>_P_Fields": "<prefix>_CB_Enabled" ("Active"), "<prefix>_E_Name",
// "<prefix>_E_Description" and "<prefix>_E_ProfileID".
void AddProfileFields(TFormState& form, const std::string& prefix);

// Read-only edits take the button-face colour, editable ones the window colour.
void SetEditReadOnly(TEditState& edit, bool readOnly);

// Add mode: name and description proposed by NewObjectName over the list
// from the text, the list's next global id, "Active" checked; name and id editable.
void ProposeNewObject(TFormState& form, const TResourceFields& fields, uint32_t textId, TRessourceList* list);
// Editing: name and id read-only; several objects show "***" in name, id and
// description and "Active" by the selected rows (checked by all, none or grey).
void ShowSeveralObjects(TFormState& form, const TResourceFields& fields, TListViewState* source);
void ShowOneObject(TFormState& form, const TResourceFields& fields, const TRessource& object);

// The OK checks of the id and name fields, in the order empty id (a text that
// is not decimal digits of a number in range counts as empty), empty name, another object
// with the id, another with the name (without regard to case). A failure
// shows its message, keeps the dialog open, focuses the field and answers
// false; on success id is the entered number.
bool CheckIdAndName(TFormPresenter& dialog, const TResourceFields& fields, TRessourceList& list,
                    const TRessource* current, int32_t& id);

// OK in add and edit-one mode: the checks of CheckIdAndName, then add makes
// the object from the id, name, description and "Active" and adds it to the
// list (a list that refuses it shows 10140, keeps the dialog open, focuses
// the id and the object is released), edit one writes description and "Active" into
// current. Answers the object written, none when the dialog stays open.
using TMakeResource =
    std::function<TRessource*(int32_t id, const std::string& name, const std::string& description, bool active)>;
TRessource* WriteOneObject(TFormPresenter& dialog, const TResourceFields& fields, TRessourceList& list, bool addMode,
                           TRessource* current, const TMakeResource& make);

// OK with several objects: "Active" unless grey, the description unless "***".
void WriteSeveralObjects(const TFormState& form, const TResourceFields& fields, TListViewState* source);

// An action list frame of a settings dialog: its name, its group box and
// that box's caption, and whether its editor shows the delay.
struct TActionFrameLayout {
  const char* Name;
  const char* Box;
  const char* Caption;
  bool ShowDelay;
};

// The adapter of an action list frame over a template list of the setup (none: an empty list).
std::unique_ptr<MatchActions_LvIf> TemplateListAdapter(TMatchTemplateList* list, bool showDelay);
