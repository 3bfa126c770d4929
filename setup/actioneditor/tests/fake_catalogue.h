// A foreign action catalogue with the given classes and actions, installed in
// ForeignCatalogues() for its lifetime.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "setup/actioneditor/foreign_catalogues.h"

class TFakeCatalogue final : public IForeignActionCatalogue {
 public:
  TFakeCatalogue(int32_t base, std::vector<TForeignActionClass> classes, std::vector<TForeignAction> actions)
      : m_base(base), m_classes(std::move(classes)), m_actions(std::move(actions)) {
    ForeignCatalogues().Install(*this);
  }
  ~TFakeCatalogue() override { ForeignCatalogues().Remove(m_base); }
  TFakeCatalogue(const TFakeCatalogue&) = delete;
  TFakeCatalogue& operator=(const TFakeCatalogue&) = delete;

  int32_t Base() const override { return m_base; }
  std::vector<TForeignActionClass> Classes() const override { return m_classes; }
  std::vector<TForeignAction> Actions() const override { return m_actions; }
  std::optional<int32_t> ActionClassOf(int32_t code) const override {
    auto it = std::find_if(m_actions.begin(), m_actions.end(), [&](const TForeignAction& a) { return a.Code == code; });
    if (it == m_actions.end()) return std::nullopt;
    return it->ClassCode;
  }

 private:
  int32_t m_base;
  std::vector<TForeignActionClass> m_classes;
  std::vector<TForeignAction> m_actions;
};

// The Mirrane catalogue of the tests: classes 3 "Camera control" and 6 "Events".
inline TFakeCatalogue MirraneFake() {
  return TFakeCatalogue(4096, {{3, u"Camera control"}, {6, u"Events"}},
                        {{3, 25, u"Viewer connect live"}, {6, 59, u"Event started"}});
}

// A grid's catalogue look-up over the action infos of a test: the action of the code, or none.
template <class Info>
std::function<Info*(int32_t)> ActionsByCode(std::vector<Info>& actions) {
  return [&actions](int32_t code) -> Info* {
    for (Info& action : actions)
      if (action.ActionCode == code) return &action;
    return nullptr;
  };
}
