#include "setup/routing/monitor_group_dialog.h"

#include <string>
#include <utility>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"
#include "setup/routing/monitor_group_outputs.h"
#include "setup/routing/routing_checks.h"
#include "setup/routing/routing_forms.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/video_resource.h"
#include "setupmodel/video_routing_setup.h"

namespace {

constexpr int kClientWidth = 390;
constexpr int kClientHeight = 277;

const std::string& NameOf(const TRessource* resource) {
  static const std::string none;
  return resource != nullptr ? resource->GetName() : none;
}

void TakeOutput(void* dialog, TRessource& resource) {
  static_cast<TVR_DlgMonitorGroup*>(dialog)->AddOutputRow(resource.GetGlobalID(),
                                                          dynamic_cast<TVideoOutput*>(&resource));
}

}  // namespace

TVR_DlgMonitorGroup::TVR_DlgMonitorGroup(TFormPresenter* /*owner*/, CVR_MonitorGroup*& slot, CVR_ListOfMGs& groups,
                                         TVideoOutputList& outputs)
    : TFormPresenter("TVR_DlgMonitorGroup"), m_slot(slot), m_groups(groups), m_outputs(outputs) {
  TFormState& f = Form();
  SetUpRoutingDialog(f, "Remote monitor group", kClientWidth, kClientHeight);

  AddControlLabel(f, "L_Name", "Name:", "E_Name");
  f.Add<TEditState>("E_Name");
  AddControlLabel(f, "L_Description", "Description:", "E_Description");
  f.Add<TEditState>("E_Description");

  f.Add<TGroupBoxState>("GroupBox1").Caption = "Video outputs";
  auto& list = f.Add<TListViewState>("ListView", "GroupBox1");
  list.Columns = {{"ID", 100}, {"Name", 100}, {"Active", 50, TAlignment::Center}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "PopupMenu1";
  auto& add = f.Add<TButtonState>("Button_Add", "GroupBox1");
  add.Caption = "Add";
  add.Action = "Action_Add";
  auto& remove = f.Add<TButtonState>("Button_Remove", "GroupBox1");
  remove.Caption = "Remove";
  remove.Action = "Action_Remove";

  AddOkCancel(f, "");

  auto& addAction = f.Add<TActionState>("Action_Add");
  addAction.Caption = "Add";
  addAction.ShortCut = "Ins";
  auto& removeAction = f.Add<TActionState>("Action_Remove");
  removeAction.Caption = "Remove";
  removeAction.ShortCut = "Del";
  f.Add<TPopupMenuState>("PopupMenu1");
  f.Add<TMenuItemState>("MI_Add", "PopupMenu1").Action = "Action_Add";
  f.Add<TMenuItemState>("MI_Remove", "PopupMenu1").Action = "Action_Remove";
  f.ActiveControl = "E_Name";

  m_adapter = std::make_unique<CQX_ListView_VRMG_VOs>(*this, "ListView", "Button_Add", "Button_Remove");
  m_adapter->BindColumnSort();

  On("Action_Add", TEventKind::Execute, [this](TFormEvent&) { AddOutputs(); });
  On("Action_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveOutputs(); });
  On("ListView", TEventKind::DoubleClick, [this](TFormEvent&) {
    if (m_adapter->ListView->Selected() != nullptr) AddOutputs();
  });
  On("ListView", TEventKind::SelectItem, [this](TFormEvent&) { m_adapter->UpdateButtons(true); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

TVR_DlgMonitorGroup::~TVR_DlgMonitorGroup() = default;

void TVR_DlgMonitorGroup::AddOutputRow(int32_t id, const TVideoOutput* output) {
  TListItem& row = m_adapter->ListView->Add();
  row.Caption = std::to_string(id);
  row.SubItems = {NameOf(output), RoutingResourceActive(output) ? "X" : ""};
  row.Data = OutputRowData(id);
}

void TVR_DlgMonitorGroup::FormShow() {
  m_adapter->ListView->Clear();
  if (m_slot != nullptr) {
    auto& name = Form().Get<TEditState>("E_Name");
    name.Text = m_slot->Name;
    name.ReadOnly = true;
    Form().Get<TEditState>("E_Description").Text = m_slot->Description;
    for (int32_t i = 0; i < m_slot->VideoOutputs.Count(); ++i) {
      const int32_t id = m_slot->VideoOutputs.GetAt(i);
      AddOutputRow(id, m_outputs.Find(id));
    }
  }
  m_adapter->SetEnabled(true);
}

void TVR_DlgMonitorGroup::AddOutputs() {
  TListViewState& list = *m_adapter->ListView;
  TResFilter_VRMonitorGroup filter(m_outputs, list);
  list.SelectOnly(nullptr);
  TDlgBrowseResourceList browser(this, 0, 0, true, BrowseText::Interface, true, &list, &TakeOutput, this, &filter,
                                 m_outputs, BrowseText::VideoOutputs);
  if (DialogServices().ShowModal(browser) != ModalResult::Ok) return;
  m_adapter->UpdateButtons(true);
  Form().ActiveControl = "ListView";
}

void TVR_DlgMonitorGroup::RemoveOutputs() {
  if (m_adapter->RemoveSelected(nullptr, this)) m_adapter->UpdateButtons(true);
}

void TVR_DlgMonitorGroup::Refuse(const std::string& text, const char* focus) {
  ShowRoutingError(text);
  if (focus != nullptr) Form().ActiveControl = focus;
}

void TVR_DlgMonitorGroup::OkClick() {
  KeepOpen();
  CVR_MonitorGroup group;
  group.ID = m_slot != nullptr ? m_slot->ID : m_groups.NextID();
  group.Name = Form().Get<TEditState>("E_Name").Text;
  group.Description = Form().Get<TEditState>("E_Description").Text;
  const TListViewState& list = *m_adapter->ListView;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Data != nullptr) group.VideoOutputs.Append(OutputRowId(list.Item(i)));

  if (group.Name.empty()) return Refuse(TaviSetString(RoutingText::EmptyString), "E_Name");
  const CVR_Resource* named = m_groups.FindByName(group.Name);
  if (named != nullptr && named != m_slot) return Refuse(TaviSetString(RoutingText::DoubleNames), "E_Name");
  if (group.VideoOutputs.Count() == 0) return Refuse(TaviSetString(RoutingText::GroupEmpty), nullptr);
  int32_t missing = 0;
  TVideoOutput* first = nullptr;
  TVideoOutput* differing = nullptr;
  if (!group.CheckOutputs(m_outputs, missing, first, differing)) {
    if (first == nullptr) {
      return Refuse(FormatText(TaviSetString(RoutingText::OutputMissing), {std::to_string(missing)}), "ListView");
    }
    return Refuse(FormatText(TaviSetString(RoutingText::OutputsOnTwoInterfaces),
                             {std::to_string(first->GetGlobalID()), first->GetName(),
                              std::to_string(differing->GetGlobalID()), differing->GetName()}),
                  "ListView");
  }
  int32_t used = 0;
  CVR_MonitorGroup* user = nullptr;
  if (!group.CheckOutputsFree(m_groups, m_slot, used, user)) {
    return Refuse(FormatText(TaviSetString(RoutingText::OutputInGroup),
                             {std::to_string(used), NameOf(m_outputs.Find(used)), user->Name}),
                  "ListView");
  }

  Form().ModalResult = ModalResult::Ok;
  if (m_slot != nullptr) {
    m_slot->ID = group.ID;
    m_slot->Name = group.Name;
    m_slot->Description = group.Description;
    m_slot->Valid = false;
    m_slot->Active = false;
    m_slot->VideoOutputs.Assign(group.VideoOutputs);
    return;
  }
  auto created = std::make_unique<CVR_MonitorGroup>(group);
  m_slot = created.get();
  m_groups.Add(created.release());
}

int EditMonitorGroup(TFormPresenter* owner, CVR_MonitorGroup*& slot, CVR_ListOfMGs& groups,
                     TVideoOutputList& outputs) {
  CQX_DialogManager manager(std::make_unique<TVR_DlgMonitorGroup>(owner, slot, groups, outputs));
  return manager.ShowModal();
}
