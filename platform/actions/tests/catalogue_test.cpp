/*
 * Checks the action catalogue, its reference-counted entries and the tables that turn codes into
 * names and back. The fixture holds two classes and two actions, and the tests add clashing
 * entries to see which survive. For actions and classes, a name stays with its first holder
 * whatever the case, while a code passes to a later entry that brings a new name. Entries also
 * choose their display texts by a process-wide switch, so a test that flips it has to put it back.
 */
#include "platform/actions/model/catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue_names.h"

namespace PlxPLC {
namespace {

// Restores the process-wide switch.
class NativeTranslationGuard {
 public:
  // Sets true rather than the value found before, so a test using the guard should start from
  // true.
  ~NativeTranslationGuard() { SetNativeTranslation(true); }
};

TPlxActionRef Action(const char16_t* name, int32_t code) {
  return TPlxActionRef(new TPlxActionInternalInfo(name, code, 5, 0));
}

// The entries of the examples: two classes and two actions, ZoomIn with its two parameters.
class CatalogueTest : public ::testing::Test {
 protected:
  // Classes go in before actions, because each action is linked to a class looked up in the
  // catalogue.
  void SetUp() override {
    catalogue_.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"CameraControl", 3, 4, 0)));
    catalogue_.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"System", 0, 1, 0)));
    TPlxActionRef connect = Action(u"ABCConnect", 1021);
    connect->SetActionClass(catalogue_.FindActionClass(0).Get());
    catalogue_.AddAction(connect);
    TPlxActionRef zoom = Action(u"ZoomIn", 1107);
    zoom->SetActionClass(catalogue_.FindActionClass(3).Get());
    // 0x111 combines Int32_A (0x1), Int64_A (0x10) and String_A (0x100), so one parameter can name
    // three event fields.
    zoom->AddParameter(TPlxParameterInternalInfo(u"Camera", pvtMediaChannel, pdPTZHead, 5, 0, 0x111));
    zoom->AddParameter(TPlxParameterInternalInfo(u"Speed", pvtInt32, pdUnavailable, 5, 0, efmInt32_B));
    catalogue_.AddAction(zoom);
  }

  TPlxActionCatalogue catalogue_;
};

TEST_F(CatalogueTest, ActionsAreFoundByNameCodeAndIndex) {
  TPlxActionRef found = catalogue_.FindAction(u"ABCCONNECT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->NameW(), u"ABCConnect");
  EXPECT_EQ(found->Code(), 1021);
  EXPECT_EQ(found->ActionClass()->NameW(), u"System");
  // SetUp's own reference, connect, is gone by now.
  EXPECT_EQ(found->ReferenceCount(), 3);  // the two indexes and this reference

  // A name already held refuses the entry as a whole, so code 5000 is not registered either.
  catalogue_.AddAction(Action(u"abcconnect", 5000));
  EXPECT_EQ(catalogue_.FindAction(u"abcconnect")->Code(), 1021);
  EXPECT_FALSE(catalogue_.FindActionByCode(5000));

  // A new name with a held code is accepted and takes the code over. The older entry loses its
  // place under the code but stays reachable by name and position.
  catalogue_.AddAction(Action(u"ABCConnect2", 1021));
  EXPECT_EQ(catalogue_.FindActionByCode(1021)->NameW(), u"ABCConnect2");
  EXPECT_EQ(catalogue_.FindAction(u"abcconnect")->NameW(), u"ABCConnect");
  EXPECT_EQ(catalogue_.FindAction(u"abcconnect2")->NameW(), u"ABCConnect2");

  // Positions follow the order of adding. The refused abcconnect used none up, so ABCConnect2 gets
  // 2, and ABCConnect keeps 0 although it lost its code.
  const char16_t* const order[] = {u"ABCConnect", u"ZoomIn", u"ABCConnect2"};
  for (int32_t index = 0; index < 3; ++index) {
    TPlxActionRef entry = catalogue_.FindActionByIndex(index);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->NameW(), order[index]);
    EXPECT_EQ(entry->InternalIndex(), index);
  }
  EXPECT_FALSE(catalogue_.FindActionByIndex(3));
  EXPECT_FALSE(catalogue_.FindAction(u"Unknown"));
  EXPECT_FALSE(catalogue_.FindActionByCode(1));

  catalogue_.AddAction(TPlxActionRef());
  EXPECT_FALSE(catalogue_.FindActionByIndex(3));
}

TEST_F(CatalogueTest, ParameterEntriesAreHeldInCatalogueOrder) {
  TPlxActionRef zoom = catalogue_.FindActionByCode(1107);
  ASSERT_TRUE(zoom);
  ASSERT_EQ(zoom->Parameters().size(), 2u);
  const TPlxParameterInternalInfo& camera = zoom->Parameters()[0];
  EXPECT_EQ(camera.NameW(), u"Camera");
  EXPECT_EQ(camera.Key(), u"camera");
  EXPECT_EQ(camera.ValueType(), pvtMediaChannel);
  EXPECT_EQ(camera.Domain(), 8);
  EXPECT_EQ(camera.PriorityLevel(), 5);
  EXPECT_EQ(camera.EventFields(), 0x111);
  EXPECT_EQ(zoom->Parameters()[1].NameW(), u"Speed");
  EXPECT_EQ(zoom->Parameters()[1].EventFields(), 0x2);
  EXPECT_EQ(zoom->ActionClass()->NameW(), u"CameraControl");
}

TEST_F(CatalogueTest, ClassesTakeOverCodesAndKeepTheFirstName) {
  catalogue_.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"cameracontrol", 9, 1, 0)));
  EXPECT_FALSE(catalogue_.FindActionClass(9));
  // Code 3 now leads to Camera2, yet the first class is still found by name. Its priority of 4
  // tells it from both later ones, which have 1.
  catalogue_.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"Camera2", 3, 1, 0)));
  EXPECT_EQ(catalogue_.FindActionClass(3)->NameW(), u"Camera2");
  EXPECT_EQ(catalogue_.FindActionClassByName(u"CAMERACONTROL")->Priority(), 4);
}

TEST_F(CatalogueTest, FallbackGenericParametersAndEnumerations) {
  EXPECT_FALSE(catalogue_.GeneralEventInfo());
  // An empty reference must not use up the slot: the first real entry fills it and later ones are
  // ignored.
  catalogue_.SetGeneralEventInfo(TPlxActionRef());
  catalogue_.SetGeneralEventInfo(Action(u"GeneralEventInfo", 0));
  catalogue_.SetGeneralEventInfo(Action(u"Second", 0));
  ASSERT_TRUE(catalogue_.GeneralEventInfo());
  EXPECT_EQ(catalogue_.GeneralEventInfo()->NameW(), u"GeneralEventInfo");

  catalogue_.AddGenericParameter(
      TPlxParameterRef(new TPlxParameterInternalInfo(u"Comment", pvtWideString, 0, 5, 0, 0)));
  catalogue_.AddGenericParameter(TPlxParameterRef(new TPlxParameterInternalInfo(u"Priority", pvtInt32, 0, 5, 0, 0)));
  // Differs from Comment in case alone, so it is dropped together with its type, and the lookup
  // below still finds a WideString.
  catalogue_.AddGenericParameter(TPlxParameterRef(new TPlxParameterInternalInfo(u"COMMENT", pvtInt32, 0, 5, 0, 0)));
  EXPECT_EQ(catalogue_.GenericParameterKeys(), (std::vector<std::u16string>{u"comment", u"priority"}));
  EXPECT_EQ(catalogue_.FindGenericParameter(u"Comment")->ValueType(), pvtWideString);
  EXPECT_FALSE(catalogue_.FindGenericParameter(u"none"));

  catalogue_.AddEnumValue(TPlxEnumRef(new TPlxEnumInternalInfo(u"False", 1, 0)));
  catalogue_.AddEnumValue(TPlxEnumRef(new TPlxEnumInternalInfo(u"True", 1, 1)));
  // Enumeration 1 with value 1 is already held by True, so Yes is dropped. The pair is the key,
  // not the value alone.
  catalogue_.AddEnumValue(TPlxEnumRef(new TPlxEnumInternalInfo(u"Yes", 1, 1)));
  EXPECT_EQ(catalogue_.FindEnumValue(1, 1)->NameW(), u"True");
  EXPECT_EQ(catalogue_.FindEnumValue(1, 0)->NameW(), u"False");
  EXPECT_FALSE(catalogue_.FindEnumValue(0x1008, 1));

  catalogue_.AddEnumType(u"VideoSensorKind", 4104);
  catalogue_.AddEnumType(u"videosensorkind", 4200);
  // Codes come back with 0x1000 set: 8 is returned as 0x1008, while 4104 is 0x1008 already and
  // stays as it is. Two type names can therefore share a code.
  catalogue_.AddEnumType(u"Other", 8);
  EXPECT_EQ(catalogue_.FindEnumType(u"videosensorkind"), 4104);
  EXPECT_EQ(catalogue_.FindEnumType(u"VIDEOSENSORKIND"), 4104);
  EXPECT_EQ(catalogue_.FindEnumType(u"other"), 0x1008);
  EXPECT_EQ(catalogue_.FindEnumType(u"unknown"), 0);
}

TEST(ActionCatalogue, OneCatalogueForTheProcess) {
  TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
  EXPECT_EQ(&catalogue, &TPlxActionCatalogue::Instance());
  // Nothing here removes the entry again, so other tests in this process need a different name and
  // code.
  catalogue.AddAction(Action(u"ProcessWideTestAction", 990001));
  EXPECT_EQ(TPlxActionCatalogue::Instance().FindAction(u"processwidetestaction")->Code(), 990001);
}

TEST(CatalogueEntries, ReferencesCountFromZero) {
  TPlxActionClassInternalInfo* entry = new TPlxActionClassInternalInfo(u"C", 1, 1, 0);
  EXPECT_EQ(entry->ReferenceCount(), 0);
  TPlxBaseNameInfoRef<TPlxActionClassInternalInfo> first(entry);
  TPlxBaseNameInfoRef<TPlxActionClassInternalInfo> second;
  second.Assign(first.Get());
  EXPECT_EQ(entry->ReferenceCount(), 2);
  // Assigning the entry already held must leave the count alone. With a single holder, releasing
  // before adding would bring it to zero on the way.
  second.Assign(second.Get());
  EXPECT_EQ(entry->ReferenceCount(), 2);
  first.Reset();
  EXPECT_FALSE(first);
  EXPECT_EQ(second->ReferenceCount(), 1);
}

TEST(CatalogueEntries, TextsFollowTheTranslationSwitch) {
  NativeTranslationGuard guard;
  TPlxActionInternalInfo entry(u"ZoomIn", 1107, 5, 0);
  EXPECT_EQ(entry.NameA(), "ZoomIn");
  EXPECT_EQ(entry.Key(), u"zoomin");
  for (bool native : {true, false}) {
    SetNativeTranslation(native);
    EXPECT_EQ(entry.DisplayNameA(), "ZoomIn");
    EXPECT_EQ(entry.DisplayNameUtf8(), "ZoomIn");
    EXPECT_EQ(entry.DisplayNameW(), u"ZoomIn");
    EXPECT_EQ(entry.DescriptionA(), "ZoomIn");
    EXPECT_EQ(entry.DescriptionUtf8(), "ZoomIn");
    EXPECT_EQ(entry.DescriptionW(), u"ZoomIn");
  }

  SetNativeTranslation(true);
  // SetTexts fills the side the switch selects at the time of the call, so the switch has to be
  // set first.
  entry.SetTexts(u"zoom in", u"Zooms the camera in.");
  SetNativeTranslation(false);
  // The empty description leaves the translated side unset, and reading it falls back to the
  // native text set just before.
  entry.SetTexts(u"Zoom ein", u"");
  EXPECT_EQ(entry.DisplayNameW(), u"Zoom ein");
  EXPECT_EQ(entry.DescriptionW(), u"Zooms the camera in.");
  SetNativeTranslation(true);
  EXPECT_EQ(entry.DisplayNameW(), u"zoom in");
  EXPECT_EQ(entry.DisplayNameA(), "zoom in");

  SetNativeTranslation(false);
  // An empty text does not erase, so Zoom ein stays from the earlier call.
  entry.SetTexts(u"", u"Zoomt hinein: Bildgröße");
  EXPECT_EQ(entry.DisplayNameW(), u"Zoom ein");
  EXPECT_EQ(entry.DescriptionA(), "Zoomt hinein: Bildgröße");
  EXPECT_EQ(entry.DescriptionW(), u"Zoomt hinein: Bildgröße");

  // A copy keeps every slot.
  TPlxParameterInternalInfo parameter(u"Speed", pvtInt32, 0, 5, 0, 2);
  parameter.SetTexts(u"Geschwindigkeit", u"d");
  const TPlxParameterInternalInfo copy(parameter);
  EXPECT_EQ(copy.DisplayNameW(), u"Geschwindigkeit");
  EXPECT_EQ(copy.DescriptionW(), u"d");
  EXPECT_EQ(copy.ReferenceCount(), 0);
  // The fallback runs one way: with no native text the name Speed is shown, not the translated
  // Geschwindigkeit.
  SetNativeTranslation(true);
  EXPECT_EQ(copy.DisplayNameW(), u"Speed");
  EXPECT_EQ(copy.EventFields(), 2);

  // Clears both sides, although the switch is on native here. A native text left behind would show
  // up below as "zoom in".
  entry.ResetTexts();
  SetNativeTranslation(false);
  EXPECT_EQ(entry.DisplayNameW(), u"ZoomIn");
  EXPECT_EQ(entry.DescriptionW(), u"ZoomIn");
}

TEST(CatalogueNames, DomainsMasksAndValueTypesBothWays) {
  const char* const domains[] = {
      "Unavailable",     "UserName",      "DeviceType",     "DeviceName",     "VideoInput",
      "VideoOutput",     "InputContact",  "OutputContact",  "PTZHead",        "TimeRange",
      "Event",           "AudioInput",    "AudioOutput",    "ADParameterSet", "VMDParameterSet",
      "WindowsError",    "DeviceSubType", "ForeignKey",     "SVParameterSet", "ZarivedParameterSet",
      "ABDestination",   "ABSchedule",    "HardwareModule", "CameraProfile",  "ObsilaParameterSet",
      "VezuDestination", "ABSource"};
  // Code 0 is a real domain, Unavailable, so an unknown name has to give nullopt and not 0.
  for (int32_t code = 0; code <= 26; ++code) {
    EXPECT_STREQ(ParameterDomainName(code), domains[code]);
    EXPECT_EQ(ParameterDomainFromName(domains[code]), code);
  }
  EXPECT_EQ(ParameterDomainFromName("absource"), 26);
  EXPECT_EQ(ParameterDomainName(27), nullptr);
  EXPECT_EQ(ParameterDomainFromName("TrevantParameterSet"), std::nullopt);

  // The position is the bit number: String_A stands at 8, so its mask is 1 << 8 or 0x100.
  const char* const masks[] = {"Int32_A",  "Int32_B",   "Int32_C",    "Int32_D",     "Int64_A",
                               "Int64_B",  "Int64_C",   "Int64_D",    "String_A",    "String_B",
                               "String_C", "String_D",  "Double_A",   "Double_B",    "Time_A",
                               "Time_B",   "FirstUser", "SecondUser", "WindowsHost", "WindowsUser"};
  for (int bit = 0; bit < 20; ++bit) {
    EXPECT_STREQ(EventFieldMaskName(1 << bit), masks[bit]);
    EXPECT_EQ(EventFieldMaskFromName(masks[bit]), 1 << bit);
  }
  EXPECT_EQ(EventFieldMaskFromName("string_a"), 0x100);
  // The names for 0 work in one direction only. They are read as 0, but 0 has no name in return,
  // and neither has a mix of bits such as 0x3.
  EXPECT_EQ(EventFieldMaskFromName("Unavailable"), 0);
  EXPECT_EQ(EventFieldMaskFromName("NONE"), 0);
  EXPECT_EQ(EventFieldMaskFromName("Int32_E"), std::nullopt);
  EXPECT_EQ(EventFieldMaskName(0), nullptr);
  EXPECT_EQ(EventFieldMaskName(0x3), nullptr);

  const char* const types[] = {"Bool", "Int32",     "Int64",        "Double",   "WideString", "DateTime",
                               "Guid", "EventType", "MediaChannel", "Resource", "Rect",       "DataSet"};
  // Types count from 1, so the table is read one lower: WideString at index 4 is type 5.
  for (int32_t type = 1; type <= 12; ++type) {
    EXPECT_STREQ(ValueTypeName(type), types[type - 1]);
    EXPECT_EQ(ValueTypeFromName(types[type - 1]), type);
  }
  EXPECT_EQ(ValueTypeName(0), nullptr);
  EXPECT_EQ(ValueTypeFromName("widestring"), pvtWideString);
}

}  // namespace
}  // namespace PlxPLC
