// TFormRegistry: the forms of a program, one presenter per form name for the
// whole run, so a form keeps its state from one showing to the next. Libraries
// register a factory per form; the program then makes the forms in the order it
// names (forms without a factory are left out) and finds them by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/common/form_presenter.h"

using TFormFactory = std::function<std::unique_ptr<TFormPresenter>()>;

class TFormRegistry {
 public:
  TFormRegistry() = default;
  TFormRegistry(const TFormRegistry&) = delete;
  TFormRegistry& operator=(const TFormRegistry&) = delete;
  ~TFormRegistry();

  // Throws std::invalid_argument for a name registered before.
  void Register(std::string name, TFormFactory factory);
  bool IsRegistered(std::string_view name) const { return m_factories.count(name) != 0; }

  // Makes every registered form not made yet: first those the order names, in
  // that order, then the others in the order of their registration. Each
  // presenter's Create runs right after it is made. A factory must make a form
  // of its registered name.
  void CreateAll(const std::vector<std::string>& order = {});
  // Makes the one form now unless it exists already; none when not registered.
  TFormPresenter* Create(std::string_view name);

  // The form of that name, or none (not registered or not made yet).
  TFormPresenter* Find(std::string_view name) const;
  template <class T>
  T* FindAs(std::string_view name) const {
    return dynamic_cast<T*>(Find(name));
  }
  // The made forms in the order they were made.
  const std::vector<TFormPresenter*>& Forms() const { return m_order; }

 private:
  std::map<std::string, TFormFactory, std::less<>> m_factories;
  std::vector<std::string> m_registration;
  std::map<std::string, std::unique_ptr<TFormPresenter>, std::less<>> m_forms;
  std::vector<TFormPresenter*> m_order;
};
