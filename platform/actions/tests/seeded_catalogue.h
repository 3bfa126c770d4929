#pragma once

#include <gtest/gtest.h>

#include <mutex>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"
#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/model/message.h"

namespace PlxPLC {

// Objects with one reference that go back at the end of the scope.
template <class T>
struct TOwned {
  explicit TOwned(T* object) : p(object) {}
  ~TOwned() {
    if (p) p->Release();
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  T* p;
};

// An entry with a display name in the translated slot: tests that show
// display names turn NativeTranslation off, the others see the names.
template <class Entry>
Entry* Translated(Entry* entry, const char16_t* display_name) {
  SetNativeTranslation(false);
  entry->SetTexts(display_name, u"");
  SetNativeTranslation(true);
  return entry;
}
template <class Entry>
Entry Translated(Entry entry, const char16_t* display_name) {
  return *Translated(&entry, display_name);
}

// The enumeration the tests seed: "Direction" with "Left" 0 and "Right" 1.
inline constexpr int32_t kDirectionEnum = 0x1050;

// The process's catalogue with the entries the action tests use, filed once.
inline void SeedCatalogue() {
  static std::once_flag once;
  std::call_once(once, [] {
    TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
    catalogue.AddGenericParameter(
        TPlxParameterRef(new TPlxParameterInternalInfo(u"Comment", pvtWideString, 0, 8, 0, 0)));
    catalogue.AddEnumType(u"Direction", kDirectionEnum);
    catalogue.AddEnumValue(
        TPlxEnumRef(Translated(new TPlxEnumInternalInfo(u"Left", kDirectionEnum, 0), u"to the left")));
    catalogue.AddEnumValue(
        TPlxEnumRef(Translated(new TPlxEnumInternalInfo(u"Right", kDirectionEnum, 1), u"to the right")));
    catalogue.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"CameraControl", 3, 6, 0)));
    const auto add = [&](const char16_t* name, int32_t code, int32_t class_code,
                         std::initializer_list<TPlxParameterInternalInfo> parameters) {
      TPlxActionRef action(new TPlxActionInternalInfo(name, code, 5, 0));
      if (class_code >= 0) action->SetActionClass(catalogue.FindActionClass(class_code).Get());
      for (const TPlxParameterInternalInfo& parameter : parameters) action->AddParameter(parameter);
      catalogue.AddAction(action);
    };
    add(u"ZoomIn", 1107, 3,
        {Translated(TPlxParameterInternalInfo(u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0x111), u"PTZ head"),
         Translated(TPlxParameterInternalInfo(u"Speed", pvtInt32, pdUnavailable, 5, 0, 0x2), u"speed")});
    Translated(catalogue.FindAction(u"ZoomIn").Get(), u"Zoom in");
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

// A test whose objects are all released by its end.
class SeededCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedCatalogue();
    open_before_ = OpenHandleCount();
  }
  void TearDown() override { EXPECT_EQ(OpenHandleCount(), open_before_); }

  int32_t open_before_ = 0;
};

}  // namespace PlxPLC
