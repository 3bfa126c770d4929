#pragma once

#include <mutex>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/catalogue_names.h"

namespace PlxPLC {

// The process's catalogue with the entries the action tests use, filed once.
inline void SeedCatalogue() {
  static std::once_flag once;
  std::call_once(once, [] {
    TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
    catalogue.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"CameraControl", 3, 6, 0)));
    const auto add = [&](const char16_t* name, int32_t code, int32_t class_code,
                         std::initializer_list<TPlxParameterInternalInfo> parameters) {
      TPlxActionRef action(new TPlxActionInternalInfo(name, code, 5, 0));
      if (class_code >= 0) action->SetActionClass(catalogue.FindActionClass(class_code).Get());
      for (const TPlxParameterInternalInfo& parameter : parameters) action->AddParameter(parameter);
      catalogue.AddAction(action);
    };
    add(u"ZoomIn", 1107, 3,
        {{u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0x111}, {u"Speed", pvtInt32, pdUnavailable, 5, 0, 0x2}});
    add(u"SensorVideoAlarm", 1080, -1,
        {{u"Channel", pvtMediaChannel, pdVideoInput, 5, 0, 0x111}, {u"SensorType", pvtInt32, 0, 5, 4104, 0x1}});
    add(u"CustomAction", 1008, -1, {{u"Int", pvtInt64, 0, 5, 0, 0x10}, {u"String", pvtWideString, 0, 5, 0, 0x100}});
    add(u"StartEvent", 1054, -1,
        {{u"TypeID", pvtEventType, pdEvent, 5, 0, 0x110}, {u"ForeignKey", pvtInt64, pdForeignKey, 5, 0, 0x20}});
    add(u"TwoInputs", 99001, -1,
        {{u"First", pvtMediaChannel, pdVideoInput, 5, 0, 0},
         {u"Second", pvtMediaChannel, pdAudioInput, 5, 0, 0},
         {u"Monitor", pvtMediaChannel, pdVideoOutput, 5, 0, 0},
         {u"Input", pvtMediaChannel, pdInputContact, 5, 0, 0},
         {u"Output", pvtMediaChannel, pdOutputContact, 5, 0, 0}});
  });
}

}  // namespace PlxPLC
