#include "setup/connections/qsm_event_dialog.h"

#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_setup.h"

TQsmIIEventDlg::TQsmIIEventDlg(TConnectionSetupSource setup)
    : TQsmRecordDlg(kQsmEventDialogName, "QUASMERE event type settings", "ET_", "Name", "Event type name:"),
      m_setup(std::move(setup)) {
  On("ET_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TQsmIIEventDlg::FormActivate() {
  m_edited = nullptr;
  NewEventType = nullptr;
  ActivateFields([](void* record) { return static_cast<CQsmIIEventTyp*>(record)->IsEnabled(); });
  if (Mode == TQsmEditMode::One && ListView != nullptr && ListView->Selected() != nullptr) {
    m_edited = static_cast<CQsmIIEventTyp*>(ListView->Selected()->Data);
    if (m_edited != nullptr) {
      Active().SetChecked(m_edited->IsEnabled());
      NameField().Text = m_edited->GetEventName();
      DescriptionField().Text = m_edited->GetDescription();
    }
  }
}

void TQsmIIEventDlg::OkClick() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr || Server == nullptr) return;
  if (!NameAccepted([&](const std::string& name) {
        TRessource* other = TRessourceList::FindEntryOf(Server->EventTypes(), Server, name);
        return other != nullptr && other != m_edited;
      }))
    return;
  const TTaken taken = Taken();
  if (Mode == TQsmEditMode::New) {
    const int32_t id = TRessourceListEdit::NextGlobalID(setup->QsmIIEventTypes);
    auto* type = new CQsmIIEventTyp(Server->EventTypes().Context(), Server, id, NameField().Text,
                                    DescriptionField().Text, Active().Checked());
    if (Server->EventTypes().Add(type)) NewEventType = type;
    else type->Release();
    return;
  }
  ForEachSelected([&](void* record) {
    auto* type = static_cast<CQsmIIEventTyp*>(record);
    if (taken.HasActive) type->SetEnabled(taken.Active);
    if (taken.HasName) type->SetEventName(NameField().Text);
    if (taken.HasDescription) type->SetDescription(DescriptionField().Text);
  });
}
