#include "dialogs/common/form_state.h"

void TFormState::Insert(std::unique_ptr<TControlState> control) {
  if (control->Name.empty()) throw std::invalid_argument(m_name + ": a control needs a name");
  if (m_byName.count(control->Name))
    throw std::invalid_argument(m_name + ": the control name " + control->Name + " is used twice");
  m_byName.emplace(control->Name, control.get());
  if (control->Kind == TControlKind::ListView)
    static_cast<TListViewState&>(*control).SetSelectionObserver(m_listObserver);
  m_controls.push_back(std::move(control));
}

void TFormState::SetListSelectionObserver(IListSelectionObserver* observer) {
  m_listObserver = observer;
  for (auto& c : m_controls)
    if (c->Kind == TControlKind::ListView) static_cast<TListViewState&>(*c).SetSelectionObserver(observer);
}

std::out_of_range TFormState::WrongKind(const TControlState& control, TControlKind wanted) {
  return std::out_of_range(control.Name + " is of the kind " + ControlKindName(control.Kind) + ", not " +
                           ControlKindName(wanted));
}

TControlState* TFormState::FindControl(std::string_view name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

TControlState& TFormState::Control(std::string_view name) const {
  TControlState* control = FindControl(name);
  if (!control) throw std::out_of_range(m_name + " has no control " + std::string(name));
  return *control;
}

std::vector<TControlState*> TFormState::Children(std::string_view parent) const {
  std::vector<TControlState*> children;
  for (auto& c : m_controls)
    if (c->Parent == parent) children.push_back(c.get());
  return children;
}

void TFormState::CheckRadio(std::string_view name) {
  auto& radio = Get<TRadioButtonState>(name);
  for (auto& c : m_controls)
    if (c->Kind == TControlKind::RadioButton && c->Parent == radio.Parent)
      static_cast<TRadioButtonState&>(*c).Checked = c.get() == &radio;
}

bool TFormState::IsUsable(std::string_view name) const {
  const TControlState* control = FindControl(name);
  // A cycle of parents cannot be built through Add, but a hand-set Parent could make one.
  for (size_t depth = 0; control && depth <= m_controls.size(); ++depth) {
    if (!control->Visible || !control->Enabled) return false;
    if (control->Parent.empty()) return true;
    control = FindControl(control->Parent);
  }
  return false;
}
