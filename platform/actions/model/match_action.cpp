#include "platform/actions/model/match_action.h"

#include "compat/com/com_iids.h"
#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/generic_action.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

TPlxParameter EmptyDescription() {
  TPlxParameterValue value;
  value.SetString(u"");
  return TPlxParameter(kDescriptionName, value);
}

bool SameKey(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && MakeParameterKey(a) == MakeParameterKey(b);
}

}  // namespace

bool IsForeignAction(TPlxAction& action) {
  const int32_t code = action.GetActionCode();
  if (code >= 10000) return false;
  if (action.Name().empty() || (code >= 1 && code <= 1000)) return true;
  if (action.Parameters().Count() == 0) return code == 0;
  return action.Parameters().Has(u"");
}

TPlxMatchAction::TPlxMatchAction(std::u16string_view name, bool add_reference)
    : TPlxAction(kClassMatchAction, name, add_reference), description_(EmptyDescription()) {}

TPlxMatchAction::TPlxMatchAction(const TPlxMatchAction& other) : TPlxAction(other), description_(other.description_) {}

HRESULT TPlxMatchAction::QueryInterface(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == com_ids::IID_IUnknown || riid == AsIID(IID_IPlavikMessage) || riid == AsIID(IID_IPlavikAction) ||
      riid == AsIID(IID_IPlavikMatchAction)) {
    *ppv = static_cast<IPlavikMatchAction*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

bool TPlxMatchAction::Matches(IPlavikAction* action) {
  auto* other = dynamic_cast<TPlxAction*>(action);
  if (other == nullptr || !SameKey(Name(), other->Name())) return false;
  bool matches = true;
  Parameters().ForEachEntry([&](const std::u16string& key, const TPlxParameter& parameter) {
    const TPlxParameter* theirs = other->Parameters().Find(key);
    if (theirs == nullptr || !parameter.Value().Matches(theirs->Value())) matches = false;
  });
  return matches;
}

IPlavikAction* TPlxMatchAction::CreateActionFromTemplate() { return CreateActionFromTemplate(nullptr); }

TPlxAction* TPlxMatchAction::CreateActionFromTemplate(TPlxAction* trigger) {
  auto* action = new TPlxAction(Name(), true);
  action->Parameters().Copy(Parameters());
  const TPlxActionInternalInfo* entry = action->Entry();
  if (trigger != nullptr && entry != nullptr) {
    for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
      const TPlxParameter* theirs = trigger->Parameters().Find(listed.NameW());
      if (theirs != nullptr && !action->Parameters().Has(listed.NameW())) {
        action->Parameters().Set(theirs->Name(), theirs->Value());
      }
    }
  }
  auto* generic = dynamic_cast<TPlxGenericAction*>(trigger);
  if (generic != nullptr && generic->Entry() == nullptr) {
    if (const TMediaChannelID* channel = generic->VideoInput(); channel && !action->GetVideoInput()) {
      action->SetVideoInput(*channel);
    }
    if (const TMediaChannelID* channel = generic->VideoOutput(); channel && !action->GetVideoOutput()) {
      action->SetVideoOutput(*channel);
    }
    if (const TMediaChannelID* channel = generic->InputContact(); channel && !action->GetInputContact()) {
      action->SetInputContact(*channel);
    }
    if (const TMediaChannelID* channel = generic->OutputContact(); channel && !action->GetOutputContact()) {
      action->SetOutputContact(*channel);
    }
    // The first Int32 parameter of the entry takes the generic value unless it holds a number.
    if (entry != nullptr) {
      for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
        if (listed.ValueType() != pvtInt32) continue;
        int32_t value = 0;
        if (!action->Parameters().GetInt32(listed.NameW(), value)) {
          action->Parameters().SetInt32(listed.NameW(), generic->GenericInt32());
        }
        break;
      }
    }
  }
  return action;
}

TPlxAction* TPlxMatchAction::Clone() { return new TPlxMatchAction(*this); }

bool TPlxMatchAction::Equal(TPlxMatchAction* other) {
  return other != nullptr && MakeParameterKey(Name()) == MakeParameterKey(other->Name()) &&
         Parameters().Equal(other->Parameters()) && description_.SameAs(other->description_);
}

void TPlxMatchAction::SetDescription(const char16_t* text) { description_.Value().SetString(text); }

std::u16string TPlxMatchAction::Description() const {
  std::u16string text;
  description_.Value().AsText(text);
  return text;
}

const char16_t* TPlxMatchAction::DescriptionW() const {
  const char16_t* text = u"";
  description_.Value().AsTextW(text);
  return text;
}

const char* TPlxMatchAction::DescriptionA() const {
  const char* text = "";
  description_.Value().AsTextA(text);
  return text;
}

}  // namespace PlxPLC
