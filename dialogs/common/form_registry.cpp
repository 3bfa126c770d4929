#include "dialogs/common/form_registry.h"

#include <algorithm>
#include <stdexcept>

TFormRegistry::~TFormRegistry() {
  // Forms go in the reverse order of their making.
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) m_forms.erase((*it)->Name());
}

void TFormRegistry::Register(std::string name, TFormFactory factory) {
  if (!factory) throw std::invalid_argument("form " + name + " has no factory");
  if (m_factories.count(name)) throw std::invalid_argument("form " + name + " is registered twice");
  m_registration.push_back(name);
  m_factories.emplace(std::move(name), std::move(factory));
}

TFormPresenter* TFormRegistry::Create(std::string_view name) {
  if (TFormPresenter* made = Find(name)) return made;
  auto factory = m_factories.find(name);
  if (factory == m_factories.end()) return nullptr;
  std::unique_ptr<TFormPresenter> form = factory->second();
  if (!form || form->Name() != name)
    throw std::logic_error("the factory of form " + std::string(name) + " made " +
                           (form ? "form " + form->Name() : std::string("nothing")));
  TFormPresenter* presenter = form.get();
  m_forms.emplace(std::string(name), std::move(form));
  m_order.push_back(presenter);
  presenter->Create();
  return presenter;
}

void TFormRegistry::CreateAll(const std::vector<std::string>& order) {
  for (const auto& name : order) Create(name);
  for (size_t i = 0; i < m_registration.size(); ++i) Create(m_registration[i]);
}

TFormPresenter* TFormRegistry::Find(std::string_view name) const {
  auto it = m_forms.find(name);
  return it == m_forms.end() ? nullptr : it->second.get();
}
