// Match templates through handles: made from an action, a code or a name;
// actions made from them; matching; the description; parameters by name and
// what a template is. A template handle is an action handle too, so the
// getters forward to the action exports.
#include <cstdint>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/exports/object_makers.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/plx_exception.h"

using namespace PlxPLC;

namespace {

// The template of a handle; a null handle or another object raises 1008/1 "Invalid handle".
TPlxMatchAction& MatchObject(PlxAction* handle) {
  auto* match_action = dynamic_cast<TPlxMatchAction*>(&Object(handle));
  if (match_action == nullptr) throw PlxPLCException(u"Invalid handle", kPlxErrorInvalidHandle);
  return *match_action;
}

}  // namespace

PLX_EXPORT bool PlxAct_CreateMatchActionFromTemplate(PlxAction* handle, PlxAction** match_action) {
  return WrappedCall([&] {
    TPlxAction& action = Object(handle);
    PlxAction*& out = Out(match_action);
    out = HandleOf(action.CreateMatchTemplate());
  });
}

PLX_EXPORT bool Plavik_Action_CreateMatchActionFromTemplate(PlxAction* handle, PlxAction** match_action) {
  return PlxAct_CreateMatchActionFromTemplate(handle, match_action);
}

// Null, and the last error cleared, when the catalogue has no action of the code.
PLX_EXPORT PlxAction* PlavikMatchAct_CreateActionByCode(int32_t code) {
  return Created([&] { return NewOfCode(code, true); });
}

// An unknown name gives a template without catalogue entry.
PLX_EXPORT PlxAction* PlavikMatchAct_CreateActionByName(const char16_t* name) {
  return Created([&] { return NewOfName(name, true); });
}

// A null source is none.
PLX_EXPORT bool PlxMatchAct_CreateActionFromTemplate(PlxAction* match_action, PlxAction* source, PlxAction** action) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    TPlxAction* trigger = source != nullptr ? &Object(source) : nullptr;
    PlxAction*& out = Out(action);
    out = HandleOf(pattern.CreateActionFromTemplate(trigger));
  });
}

PLX_EXPORT bool PlavikMatchAct_CreateActionFromTemplate(PlxAction* match_action, PlxAction* source,
                                                        PlxAction** action) {
  return PlxMatchAct_CreateActionFromTemplate(match_action, source, action);
}

// A null action matches nothing.
PLX_EXPORT bool PlxMatchAct_Matches(PlxAction* match_action, PlxAction* action, uint8_t* matches) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    TPlxAction* candidate = action != nullptr ? &Object(action) : nullptr;
    Out(matches) = pattern.Matches(candidate) ? 1 : 0;
  });
}

PLX_EXPORT bool PlavikMatchAct_Matches(PlxAction* match_action, PlxAction* action, uint8_t* matches) {
  return PlxMatchAct_Matches(match_action, action, matches);
}

// A null text empties the description.
PLX_EXPORT bool PlxMatchAct_SetDescriptionW(PlxAction* match_action, const char16_t* text) {
  return WrappedCall([&] { MatchObject(match_action).SetDescription(text); });
}

PLX_EXPORT bool PlavikMatchAct_SetDescriptionW(PlxAction* match_action, const char16_t* text) {
  return PlxMatchAct_SetDescriptionW(match_action, text);
}

// The text in the system code page; a null text empties the description.
PLX_EXPORT bool PlxMatchAct_SetDescriptionA(PlxAction* match_action, const char* text) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    const std::u16string wide = text != nullptr ? Zantor::AnsiToWide(text) : std::u16string();
    pattern.SetDescription(wide.c_str());
  });
}

PLX_EXPORT bool PlavikMatchAct_SetDescriptionA(PlxAction* match_action, const char* text) {
  return PlxMatchAct_SetDescriptionA(match_action, text);
}

PLX_EXPORT bool PlxMatchAct_GetDescriptionW(PlxAction* match_action, const char16_t** text) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    Out(text) = pattern.DescriptionW();
  });
}

PLX_EXPORT bool PlavikMatchAct_GetDescriptionW(PlxAction* match_action, const char16_t** text) {
  return PlxMatchAct_GetDescriptionW(match_action, text);
}

// The narrow copy, made from the current text; a constant empty text for an empty description.
PLX_EXPORT bool PlxMatchAct_GetDescriptionA(PlxAction* match_action, const char** text) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    const char*& out = Out(text);
    out = pattern.Description().empty() ? "" : pattern.DescriptionA();
  });
}

PLX_EXPORT bool PlavikMatchAct_GetDescriptionA(PlxAction* match_action, const char** text) {
  return PlxMatchAct_GetDescriptionA(match_action, text);
}

PLX_EXPORT bool PlxMatchAct_HasDescription(PlxAction* match_action, uint8_t* has_description) {
  return WrappedCall([&] {
    TPlxMatchAction& pattern = MatchObject(match_action);
    Out(has_description) = pattern.Description().empty() ? 0 : 1;
  });
}

PLX_EXPORT bool PlavikMatchAct_HasDescription(PlxAction* match_action, uint8_t* has_description) {
  return PlxMatchAct_HasDescription(match_action, has_description);
}

PLX_EXPORT bool PlavikMatchAct_SetParameterByName(PlxAction* match_action, const char16_t* name,
                                                  const TPlxValueRecord* value) {
  return Plavik_Action_SetParameterByName(match_action, name, value);
}

PLX_EXPORT bool PlavikMatchAct_GetParameterByName(PlxAction* match_action, const char16_t* name,
                                                  TPlxValueRecord* value) {
  return Plavik_Action_GetParameterByName(match_action, name, value);
}

// What a template is: the action getters.
#define PLX_MATCH_GETTER(Name, Out)                                                \
  PLX_EXPORT bool PlxMatchAct_##Name(PlxAction* match_action, Out* value) {        \
    return PlxAct_##Name(match_action, value);                                     \
  }                                                                                \
  PLX_EXPORT bool PlavikMatchAct_##Name(PlxAction* match_action, Out* value) {     \
    return PlxAct_##Name(match_action, value);                                     \
  }

PLX_MATCH_GETTER(GetActionCode, int32_t)
PLX_MATCH_GETTER(GetActionClass, int32_t)
PLX_MATCH_GETTER(GetActionNameW, const char16_t*)
PLX_MATCH_GETTER(GetActionNameA, const char*)
PLX_MATCH_GETTER(GetActionPlainNameW, const char16_t*)
PLX_MATCH_GETTER(GetActionPlainNameA, const char*)
#undef PLX_MATCH_GETTER

PLX_EXPORT bool PlavikMatchAct_GetActionFlags(PlxAction* match_action, int32_t* flags) {
  return Plavik_Action_GetActionFlags(match_action, flags);
}

PLX_EXPORT bool PlavikMatchAct_GetActionPriority(PlxAction* match_action, int32_t* priority) {
  return Plavik_Action_GetActionPriority(match_action, priority);
}
