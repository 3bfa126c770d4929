// The catalogue entries the platform action targets read against: an action
// with a channel, a number, an enumeration and a time, an action with a
// GUID and a resource, the fallback entry with two event fields, and two
// generic parameters. The event-field masks map every kind of field.
#pragma once

#include <mutex>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/catalogue_names.h"

// Of the export frame (platform/actions/exports/export_frame.h), for the targets that link it.
namespace PlxPLC {
void AllocateLastErrorSlot();
}

inline void SeedFuzzCatalogue() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace PlxPLC;
    TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
    TPlxActionRef action(new TPlxActionInternalInfo(u"ZoomIn", 1107, 5, 0));
    action->AddParameter({u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0x111});
    action->AddParameter({u"Speed", pvtInt32, pdUnavailable, 5, 0, 0x2});
    action->AddParameter({u"Kind", pvtInt32, 0, 3, 0x1050, 0x4});
    action->AddParameter({u"When", pvtDateTime, 0, 9, 0, 0x4000});
    catalogue.AddAction(action);
    TPlxActionRef backup(new TPlxActionInternalInfo(u"Backup", 1298, 5, 0));
    backup->AddParameter({u"Job", pvtGuid, 0, 5, 0, 0x30});
    backup->AddParameter({u"Schedule", pvtResource, 0, 5, 0, 0xC0 | 0x200});
    backup->AddParameter({u"Ratio", pvtDouble, 0, 5, 0, 0x1000 | 0x2000});
    backup->AddParameter({u"Note", pvtWideString, 0, 5, 0, 0x400 | 0x80000});
    backup->AddParameter({u"Type", pvtEventType, 0, 5, 0, 0x8 | 0x100});
    catalogue.AddAction(backup);
    TPlxActionRef general(new TPlxActionInternalInfo(u"GeneralEventInfo", 0, 0, 0));
    general->AddParameter({u"Int32FieldA", pvtInt32, 0, 5, 0, 0x1});
    general->AddParameter({u"StringFieldFirstUser", pvtWideString, 0, 5, 0, 0x10000});
    catalogue.SetGeneralEventInfo(general);
    catalogue.AddGenericParameter(
        TPlxParameterRef(new TPlxParameterInternalInfo(u"Comment", pvtWideString, 0, 8, 0, 0)));
    catalogue.AddGenericParameter(
        TPlxParameterRef(new TPlxParameterInternalInfo(u"User1", pvtWideString, 1, 7, 0, 0)));
    catalogue.AddEnumValue(TPlxEnumRef(new TPlxEnumInternalInfo(u"Left", 0x1050, 0)));
  });
}

// For the targets over the exports: the last-error slot and the catalogue, once.
inline void PrepareFuzzExports() {
  static const bool ready = [] {
    PlxPLC::AllocateLastErrorSlot();
    SeedFuzzCatalogue();
    return true;
  }();
  (void)ready;
}
