// The platform action catalogue over the real libPlxActions.so, with the
// installed texts and the conversions of libPlxActionsDlgs.so (opened as the
// setup program opens it).
#include "setup/actioneditor/plx_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/com/com.h"
#include "compat/library_loader.h"
#include "compat/utf8.h"
#include "setup/actioneditor/action_editor.h"

namespace PlxPLC {
namespace {

std::string Utf8(const std::u16string& text) { return compat::Utf16ToUtf8(text); }

// The offset brings the system clock's count onto the scale of UTCMilliseconds, with which the
// tests compare it. The cast drops the fraction of a millisecond.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count() +
         11644473600000;
}

class PlxCatalogue : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The folder is set before the load, and the
  // final 0 of setenv leaves a value alone that is already in the environment.
  static void SetUpTestSuite() {
    // The library's folder; loading it installs the catalogue texts.
    setenv("HALCYRA_LIB_DIR", PLX_DLGS_LIBRARY_DIR, 0);
    ASSERT_NE(compat::LoadLibrary("libPlxActionsDlgs.so"), nullptr);
  }
  // Closes the handles passed to Keep after each test, also when an ASSERT ended the test early.
  // Keep returns its argument so that a creation can be wrapped in place. Give it a handle once,
  // or it is closed twice; null is passed through and not stored.
  void TearDown() override {
    for (PlxAction* handle : handles_) PlxAct_CloseHandle(handle);
  }
  PlxAction* Keep(PlxAction* handle) {
    if (handle) handles_.push_back(handle);
    return handle;
  }
  static std::u16string TextForm(PlxAction* action) {
    std::vector<char16_t> buffer(4096);
    int32_t needed = 0;
    EXPECT_TRUE(PlxAct_StoreToTextBufferW(action, buffer.data(), static_cast<int32_t>(buffer.size()), 0, 0, &needed));
    return std::u16string(buffer.data());
  }

 private:
  std::vector<PlxAction*> handles_;
};

TEST_F(PlxCatalogue, ListsInTheLibrarysOrder) {
  const TPlxPlcActionClassInfoList classes;
  ASSERT_EQ(classes.Classes.size(), 23u);
  std::vector<TPlxActionClassPlainInfo> records(23);
  ASSERT_EQ(PlxAct_EnumerateActionClasses(records.data(), 23), 23);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(classes.Classes[i].ClassCode, records[i].Code) << i;

  const TPlxPlcActionInfoList all(kPlxAll);
  ASSERT_EQ(all.Actions.size(), 383u);
  // 1299 stands before 1298: the list keeps the library's order and is not sorted by code.
  const int32_t first[] = {1021, 1022, 1023, 1299, 1298};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(all.Actions[i].ActionCode, first[i]) << i;

  // A list for one class must equal the full list filtered by that class, order included. The
  // check for a non-empty result keeps two empty lists from passing.
  const TPlxPlcActionInfoList third(3);
  std::vector<int32_t> expected;
  for (const auto& action : all.Actions)
    if (action.ClassCode == 3) expected.push_back(action.ActionCode);
  std::vector<int32_t> listed;
  for (const auto& action : third.Actions) listed.push_back(action.ActionCode);
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(listed, expected);
}

TEST_F(PlxCatalogue, ParametersOfAnAction) {
  TPlxPlcActionInfoList all(kPlxAll);
  const TPlxPlcActionInfo* zoom = all.Find(1107);
  ASSERT_NE(zoom, nullptr);
  ASSERT_EQ(zoom->Parameters.size(), 2u);
  EXPECT_EQ(Utf8(zoom->Parameters[0].Names.Name), "Camera");
  EXPECT_EQ(zoom->Parameters[0].Value.Type, kPlxMediaChannel);
  EXPECT_EQ(Utf8(zoom->Parameters[1].Names.Name), "Speed");
  EXPECT_EQ(zoom->Parameters[1].Value.Type, kPlxInt32);
  const TPlxPlcActionInfo* sensor = all.Find(1080);
  ASSERT_NE(sensor, nullptr);
  ASSERT_GE(sensor->Parameters.size(), 2u);
  EXPECT_EQ(sensor->Parameters[1].Value.Type, 18);
  EXPECT_EQ(all.Find(999999), nullptr);
}

TEST_F(PlxCatalogue, AFreshCatalogueHoldsNoValuesTheBuildMomentAndNullGuids) {
  const int64_t before = NowMs();
  const TPlxPlcActionInfoList all(kPlxAll);
  const int64_t after = NowMs();
  int dates = 0;
  int guids = 0;
  for (const auto& action : all.Actions) {
    for (const auto& parameter : action.Parameters) {
      // HasValue says whether a parameter is given, apart from what Value holds: the dates below
      // are already set to the build moment while the flag is clear.
      EXPECT_FALSE(parameter.HasValue);
      if (parameter.Value.Type == kPlxDateTime) {
        ++dates;
        const auto ms = static_cast<int64_t>(parameter.Value.DateTimeValue.UTCMilliseconds());
        EXPECT_GE(ms, before);
        // NowMs cuts the fraction off, whereas the stored moment is rounded: a build at 1000.6 is
        // stored as 1001 while the clock read afterwards may still say 1000, hence the one extra
        // millisecond.
        EXPECT_LE(ms, after + 1) << "rounded to the millisecond";
      }
      if (parameter.Value.Type == kPlxGuid || parameter.Value.Type == kPlxResource) {
        ++guids;
        const TPlxGuid null{};
        EXPECT_EQ(std::memcmp(&parameter.Value.GuidValue, &null, sizeof null), 0);
      }
    }
  }
  // At least one parameter of both kinds must have been met, or the checks in the loop would have
  // passed without running.
  EXPECT_GT(dates, 0);
  EXPECT_GT(guids, 0);
}

TEST_F(PlxCatalogue, EnumerationLookUps) {
  const TPlxPlcEnumValuesInfo table;
  EXPECT_EQ(Utf8(table.GetText(kPlxBool, 1)), "yes");
  EXPECT_EQ(Utf8(table.GetText(kPlxBool, 0)), "no");
  // Texts are compared without regard to case, but in full: "YES" gives 1, whereas "y" is refused
  // with the permitted texts attached. A number without an entry yields an empty text and no
  // exception.
  EXPECT_EQ(table.GetValue(kPlxBool, u"YES"), 1);
  EXPECT_EQ(table.GetText(kPlxBool, 7), u"");
  try {
    table.GetValue(kPlxBool, u"y");
    FAIL() << "no refusal";
  } catch (const TPlxPlcConversionException& refusal) {
    EXPECT_EQ(refusal.Type, kPlxBool);
    EXPECT_EQ(Utf8(refusal.Text), "y");
    EXPECT_EQ(refusal.AllowedTexts, (std::vector<std::u16string>{u"no", u"yes"}));
  }
}

TPlxPlcParameterVariant Variant(PlxParameterType type) {
  TPlxPlcParameterVariant value;
  value.Type = type;
  return value;
}

// A text read into a value of the type and shown again.
std::string Shown(PlxParameterType type, const std::u16string& text) {
  TPlxPlcParameterVariant value = Variant(type);
  ParameterTextToValue(value, text, nullptr);
  return Utf8(ParameterValueToText(value, nullptr));
}

TEST_F(PlxCatalogue, TextsReadAndShown) {
  // A 16-bit number keeps its low 16 bits: 40000 - 65536 = -25536, after which reading goes on,
  // and 70000 - 65536 = 4464, where it stops. An entry list takes whole entries, so a missing
  // comma ends it after the first, and a number out of range in the first leaves the list at its
  // default. A numeric text is read as far as it makes sense: "7e" gives 7, "0x1A" gives 0.
  const struct {
    PlxParameterType type;
    std::u16string text;
    const char* shown;
  } cases[] = {
      {kPlxInt16x4, u"1 -2 40000 4", "1 -2 -25536 4"},
      {kPlxInt16x4, u"1 70000 3 4", "1 4464 0 0"},  // the number out of range is stored and ends the reading
      {kPlxEntryList, u"1 2 3 4 5 'a' , 6 7 8 9 10 'b'", "1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
      {kPlxEntryList, u"+1 02 3 4 5 'x'", "1 2 3 4 5 'x'"},
      {kPlxEntryList, u"1 2 3 4 5 'a' 6 7 8 9 10 'b'", "1 2 3 4 5 'a'"},
      {kPlxEntryList, u"1 2 3 4 5", "0 0 0 0 0 ''"},
      {kPlxEntryList, u"", "0 0 0 0 0 ''"},
      {kPlxEntryList, u"1 2 70000 4 5 'a'", "0 0 0 0 0 ''"},
      {kPlxDouble, u"1234567", "1.23457e+06"},
      {kPlxDouble, u"0.5", "0.5"},
      {kPlxDouble, u" -2.5e3x", "-2500"},
      {kPlxDouble, u"0x1A", "0"},
      {kPlxDouble, u"7e", "7"},
      {kPlxDouble, u"inf", "0"},
      {kPlxInt32, u"  -17 and more", "-17"},
      {kPlxInt32, u"none", "0"},
      {kPlxInt32, u"99999999999", "0"},
      {kPlxInt64, u"-9000000000", "-9000000000"},
      {kPlxBool, u"1", "1"},
      {kPlxBool, u"2", "0"},
      {kPlxString, u"it's", "it's"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.type, c.text), c.shown) << Utf8(c.text);
}

TEST_F(PlxCatalogue, TextsWithADoubleQuoteAreRefusedAndTheValueStays) {
  for (PlxParameterType type : {kPlxAnsiString, kPlxString, kPlxEventType, kPlxResource}) {
    TPlxPlcParameterVariant value = Variant(type);
    // The refusal has to come before the value is touched, so an old text is put in to show that
    // it survives.
    value.WideStringValue = u"kept";
    try {
      ParameterTextToValue(value, u"a\"b", nullptr);
      ADD_FAILURE() << "no refusal for " << type;
    } catch (const TPlxPlcConversionException& refusal) {
      EXPECT_EQ(refusal.Type, type);
      EXPECT_EQ(Utf8(refusal.Text), "a\"b");
      EXPECT_TRUE(refusal.AllowedTexts.empty());
    }
    EXPECT_EQ(Utf8(value.WideStringValue), "kept");
  }
}

TEST_F(PlxCatalogue, CompoundValuesChangeOnlyTheirTextPart) {
  // A media channel carries three parts, and its text form is the Int32 part alone; an event
  // type's text is its name. Reading a text must leave the other parts as they were, here 12 and
  // "Gate camera", further down 44.
  TPlxPlcParameterVariant channel = Variant(kPlxMediaChannel);
  channel.Int64Value = 12;
  channel.Int32Value = 3;
  channel.WideStringValue = u"Gate camera";
  ParameterTextToValue(channel, u"9", nullptr);
  EXPECT_EQ(channel.Int64Value, 12);
  EXPECT_EQ(channel.Int32Value, 9);
  EXPECT_EQ(Utf8(channel.WideStringValue), "Gate camera");
  EXPECT_EQ(Utf8(ParameterValueToText(channel, nullptr)), "9");
  TPlxPlcParameterVariant event = Variant(kPlxEventType);
  event.Int64Value = 44;
  ParameterTextToValue(event, u"Door", nullptr);
  EXPECT_EQ(event.Int64Value, 44);
  EXPECT_EQ(Utf8(event.WideStringValue), "Door");
}

TEST_F(PlxCatalogue, DateTimeAndGuidTextsAreTheDialogLibrarys) {
  TPlxPlcParameterVariant moment = Variant(kPlxDateTime);
  // Reading accepts hyphens and a T before the time; showing gives slashes, seconds and
  // milliseconds and keeps the zone of the text. A text without a zone is refused, and the moment
  // stays unchanged.
  ParameterTextToValue(moment, u"2018-02-03T04:05 GMT-01:30", nullptr);
  EXPECT_EQ(Utf8(ParameterValueToText(moment, nullptr)), "2018/02/03 04:05:00,000 GMT-01:30");
  const Zantor::TZantorDateTime before = moment.DateTimeValue;
  EXPECT_THROW(ParameterTextToValue(moment, u"2018/02/03 04:05", nullptr), TPlxPlcConversionException);
  EXPECT_EQ(moment.DateTimeValue.UTCMilliseconds(), before.UTCMilliseconds());
  TPlxPlcParameterVariant guid = Variant(kPlxGuid);
  ParameterTextToValue(guid, u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", nullptr);
  EXPECT_EQ(Utf8(ParameterValueToText(guid, nullptr)), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  EXPECT_THROW(ParameterTextToValue(guid, u"0A1B", nullptr), TPlxPlcConversionException);
}

TEST_F(PlxCatalogue, AnEnumerationWhoseNumberMeetsTheEditorsCodesIsStillAnEnumeration) {
  TPlxPlcActionInfoList all(kPlxAll);
  const TPlxPlcEnumValuesInfo table;
  TPlxPlcActionInfo* door = nullptr;
  for (auto& action : all.Actions)
    if (Utf8(action.Names.Name) == "SMSDoorEvent") door = &action;
  ASSERT_NE(door, nullptr);
  TPlxPlcParameterInfo& state = door->Parameters[0];
  ASSERT_EQ(Utf8(state.Names.Name), "DoorState");
  EXPECT_TRUE(state.Value.IsEnumeration);
  EXPECT_EQ(state.Value.EnumType, 4187);
  // The table is keyed by type and number, so walking it gathers the names of this type in the
  // order of their keys; the refusal further down must list them in that same order.
  std::vector<std::u16string> names;
  for (const auto& [key, entry] : table.Values)
    if (key.first == state.Value.Type) names.push_back(entry.DisplayName);
  ASSERT_EQ(names.size(), 6u);
  ParameterTextToValue(state.Value, names[1], &table);
  EXPECT_EQ(ParameterValueToText(state.Value, &table), names[1]);
  try {
    ParameterTextToValue(state.Value, u"ajar", &table);
    FAIL() << "no refusal";
  } catch (const TPlxPlcConversionException& refusal) {
    EXPECT_EQ(refusal.AllowedTexts, names);
  }
  // CreateHandle leaves out a parameter whose HasValue is clear, so a value set without the flag
  // would be missing from the handle.
  state.HasValue = true;
  PlxAction* made = nullptr;
  ASSERT_TRUE(door->CreateHandle(made));
  Keep(made);
  TPlxValueRecord record{};
  ASSERT_TRUE(PlavikMatchAct_GetParameterByName(made, u"DoorState", &record));
  EXPECT_EQ(record.Type, 2);
  EXPECT_EQ(record.EnumType, 4187);
  EXPECT_EQ(record.Value.Int32, state.Value.Int32Value);
  // The text of a record filled by the look-up is freed by the caller; SysFreeString accepts null,
  // so a record without a text needs no check.
  SysFreeString(record.Text);
}

TEST_F(PlxCatalogue, TemplatesRoundTrip) {
  PlxAction* source = Keep(PlavikMatchAct_CreateActionByName(u"ZoomIn"));
  ASSERT_NE(source, nullptr);
  TPlxValueRecord camera{};
  camera.Type = 9;
  camera.Value.MediaChannel = {12, u"Gate camera", 3};
  ASSERT_TRUE(PlavikMatchAct_SetParameterByName(source, u"Camera", &camera));
  TPlxValueRecord speed{};
  speed.Type = 2;
  speed.Value.Int32 = 5;
  ASSERT_TRUE(PlavikMatchAct_SetParameterByName(source, u"Speed", &speed));
  ASSERT_TRUE(PlavikMatchAct_SetDescriptionW(source, u"gate"));

  TPlxPlcActionInfoList all(kPlxAll);
  EXPECT_EQ(all.FindAndLoad(nullptr), nullptr);
  // FindAndLoad writes the values into the entry of the list itself and returns a pointer to it,
  // so zoom is valid as long as the list is, and the next load overwrites what it shows.
  TPlxPlcActionInfo* zoom = all.FindAndLoad(source);
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->ActionCode, 1107);
  EXPECT_EQ(Utf8(zoom->Text), "gate");
  const TPlxPlcParameterInfo& cam = zoom->Parameters[0];
  EXPECT_TRUE(cam.HasValue);
  EXPECT_EQ(cam.Value.Int64Value, 12);
  EXPECT_EQ(cam.Value.Int32Value, 3);
  EXPECT_EQ(Utf8(cam.Value.WideStringValue), "Gate camera");
  EXPECT_TRUE(zoom->Parameters[1].HasValue);
  EXPECT_EQ(zoom->Parameters[1].Value.Int32Value, 5);

  PlxAction* made = nullptr;
  ASSERT_TRUE(zoom->CreateHandle(made));
  Keep(made);
  EXPECT_EQ(TextForm(made), TextForm(source));

  PlxAction* without = Keep(PlavikMatchAct_CreateActionByName(u"ZoomIn"));
  ASSERT_TRUE(PlavikMatchAct_SetParameterByName(without, u"Camera", &camera));
  // A template with Camera alone clears the flag of Speed and leaves the old 5 in place, so a
  // reader has to look at HasValue before the value. Null is refused with false.
  EXPECT_TRUE(zoom->LoadValues(without));
  EXPECT_FALSE(zoom->LoadValues(nullptr));
  EXPECT_EQ(zoom->Text, u"");
  EXPECT_FALSE(zoom->Parameters[1].HasValue);
  EXPECT_EQ(zoom->Parameters[1].Value.Int32Value, 5);
  PlxAction* again = nullptr;
  ASSERT_TRUE(zoom->CreateHandle(again));
  Keep(again);
  TPlxValueRecord read{};
  EXPECT_FALSE(PlavikMatchAct_GetParameterByName(again, u"Speed", &read));
  // The description is the entry's Text, also when that is empty.
  const char16_t* description = nullptr;
  ASSERT_TRUE(PlxMatchAct_GetDescriptionW(again, &description));
  // The "?" tells a null pointer from an empty description.
  EXPECT_EQ(std::u16string(description ? description : u"?"), u"");
}

TEST_F(PlxCatalogue, TheModuleStartUpInstallsThePlavikCatalogue) {
  // Registering comes before the start-up, which builds the catalogue from the registered parts.
  RegisterPlxCatalogueParts();
  ActionEditorStartup();
  ASSERT_NE(PlxActionClasses(), nullptr);
  ASSERT_NE(PlxActions(), nullptr);
  ASSERT_NE(PlxEnumValues(), nullptr);
  IForeignActionCatalogue& plavik = ForeignCatalogues().Plavik();
  EXPECT_EQ(plavik.Actions().size(), 383u);
  EXPECT_EQ(plavik.Classes().size(), 23u);
  EXPECT_EQ(plavik.ActionClassOf(1107), PlxActions()->Find(1107)->ClassCode);
  EXPECT_EQ(plavik.ActionClassOf(999999), std::nullopt);
  ActionEditorShutdown();
  EXPECT_EQ(PlxActions(), nullptr);
  EXPECT_TRUE(ForeignCatalogues().Plavik().Actions().empty());
  // The builders are registered apart from the start-up and shutdown, so they are taken out here;
  // a later start-up in the same process would otherwise find them still in place.
  for (int i = 0; i < kModulePartCount; ++i) SetModulePartBuilder(static_cast<TModulePart>(i), nullptr);
}

}  // namespace
}  // namespace PlxPLC
