#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/actions/model/action.h"

// A match template: an action used as a pattern, with a description of its own.

namespace PlxPLC {

// The recording product's actions among what a reader produced: a code below
// 10000 and an empty name, a parameter without name, a code from 1 to 1000, or
// no parameters and code 0.
bool IsForeignAction(TPlxAction& action);

class TPlxMatchAction : public TPlxAction {
 public:
  // Message class 4, an empty description.
  TPlxMatchAction(std::u16string_view name, bool add_reference);
  // With the description; one reference.
  TPlxMatchAction(const TPlxMatchAction& other);

  // Answers the three interfaces and IPlavikMatchAction, never IID_IMarshal.
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  // Same name without regard to case; every parameter of the template present
  // in the action and matching its value. Nothing else is compared.
  bool Matches(IPlavikAction* action) override;
  // A new action with one reference.
  IPlavikAction* CreateActionFromTemplate() override;
  TPlxAction* Clone() override;

  // The template's name and parameters; with a trigger, the gaps filled from it.
  TPlxAction* CreateActionFromTemplate(TPlxAction* trigger);
  // Same key, parameters and description.
  bool Equal(TPlxMatchAction* other);
  using TPlxAction::Equal;

  // A null text empties it.
  void SetDescription(const char16_t* text);
  std::u16string Description() const;
  // The template's own text, valid until the description changes.
  const char16_t* DescriptionW() const;
  // Kept in the template until the description changes.
  const char* DescriptionA() const;
  // Replaced whole by a stored form's description record.
  void SetDescriptionParameter(const TPlxParameter& parameter) { description_ = parameter; }
  // The description as its own parameter "Comment" (a WideString).
  const TPlxParameter& DescriptionParameter() const { return description_; }

 private:
  TPlxParameter description_;
};

}  // namespace PlxPLC
