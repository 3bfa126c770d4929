// The catalogue entries the platform action targets read against: an action
// with a channel, a number and an enumeration, and a generic parameter.
#pragma once

#include <mutex>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/catalogue_names.h"

inline void SeedFuzzCatalogue() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace PlxPLC;
    TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
    TPlxActionRef action(new TPlxActionInternalInfo(u"ZoomIn", 1107, 5, 0));
    action->AddParameter({u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0});
    action->AddParameter({u"Speed", pvtInt32, pdUnavailable, 5, 0, 0});
    action->AddParameter({u"Kind", pvtInt32, 0, 3, 0x1050, 0});
    action->AddParameter({u"When", pvtDateTime, 0, 9, 0, 0});
    catalogue.AddAction(action);
    catalogue.AddGenericParameter(
        TPlxParameterRef(new TPlxParameterInternalInfo(u"Comment", pvtWideString, 0, 8, 0, 0)));
    catalogue.AddEnumValue(TPlxEnumRef(new TPlxEnumInternalInfo(u"Left", 0x1050, 0)));
  });
}
