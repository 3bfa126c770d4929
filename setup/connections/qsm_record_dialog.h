// What the Quasmere II server and event type dialogs share: a new record, one
// record or several at once, the active box, the name and description
// fields, the "***" placeholder of several records and the name checks of OK.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/connections/connection_setup.h"

enum class TQsmEditMode { New, One, Several };

class TQsmRecordDlg : public TFormPresenter {
 public:
  // Controls: <prefix>CB_Active, <prefix>E_<nameField>, <prefix>E_Description,
  // <prefix>BT_Ok, <prefix>BT_Cancel; extraButton, when given, between the
  // fields and OK.
  TQsmRecordDlg(const char* formName, const char* caption, const std::string& prefix, const char* nameField,
                const char* nameLabel, const char* extraButton = nullptr, const char* extraCaption = nullptr);

  // Set by the list dialog before each showing.
  TQsmEditMode Mode = TQsmEditMode::New;
  TListViewState* ListView = nullptr;

  static constexpr char kSeveral[] = "***";

 protected:
  TCheckBoxState& Active();
  TEditState& NameField();
  TEditState& DescriptionField();
  // Steps of activation shared by both dialogs: the name editable, the grey
  // state not allowed; new: active, empty fields; several: the name read
  // only, "***" in both fields and the box by the selected rows' flags.
  void ActivateFields(const std::function<bool(void* record)>& isActive);
  // The name checks of OK unless several: empty, or a clash (clashes(name)).
  // A refusal shows its text, focuses the name and keeps the dialog open.
  bool NameAccepted(const std::function<bool(const std::string& name)>& clashes);
  // Calls store(record) for each selected row that carries one.
  void ForEachSelected(const std::function<void(void* record)>& store);
  // The active flag, name and description for a selected record: each one
  // unless grey or "***".
  struct TTaken {
    bool HasActive = false;
    bool Active = false;
    bool HasName = false;
    bool HasDescription = false;
  };
  TTaken Taken();
  void Refuse(uint32_t textId, bool focusName);

  std::string m_prefix;
  std::string m_nameField;
};
