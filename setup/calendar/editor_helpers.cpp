/*
 * Checks and stores an edited name, shows the calendar error box and ties Insert and Delete to the
 * list's actions. A typed name is trimmed, then tested for being empty, then compared with the
 * other captions, and the stored name changes after all three steps.
 */
#include "setup/calendar/editor_helpers.h"

#include "compat/utf8.h"
#include "dialogs/common/string_table.h"
#include "setup/calendar/trimmed.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

namespace {

// Returns false so that a caller can refuse and leave in one statement.
bool Refuse(TEditState& edit, const std::string& stored, uint32_t text) {
  ShowCalendarError(TaviSetString(text));
  edit.Text = stored;
  return false;
}

}  // namespace

void ShowCalendarError(const std::string& text) {
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption), text, "", ButtonsOK, 0);
}

void ShowInUse(uint32_t text, const std::string& name) { ShowCalendarError(FormatText(TaviSetString(text), {name})); }

void BindAddRemoveKeys(TFormPresenter& form, const std::string& list) {
  form.On(list, TEventKind::KeyDown, [&form](TFormEvent& event) {
    if (event.Key == VirtualKey::Insert) {
      form.Execute("AddAction");
      event.Key = 0;
    } else if (event.Key == VirtualKey::Delete) {
      if (form.Form().Get<TActionState>("RemoveAction").Enabled) form.Execute("RemoveAction");
      event.Key = 0;
    }
  });
}

bool TakeEditedName(TEditState& edit, std::string& stored, const TListViewState& list, size_t maxBytes,
                    const TNameErrors& errors, bool& changed) {
  const std::string name = Trimmed(edit.Text);
  if (name.empty()) return Refuse(edit, stored, errors.Empty);
  if (name != stored) {
    // A change of case alone skips the search, because the entry's own caption would match:
    // "easter" typed over "Easter" would be refused.
    if (!SameNameIgnoringCase(name, stored))
      for (int i = 0; i < list.Count(); ++i)
        if (SameNameIgnoringCase(list.Item(i).Caption, name)) return Refuse(edit, stored, errors.Exists);
    stored = std::string(compat::Utf8Prefix(name, maxBytes));
    changed = true;
  }
  // Reached for an unchanged name too, so blanks typed around it vanish from the edit.
  edit.Text = stored;
  return true;
}
