#include "platform/actions/catalogue/catalogue_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "platform/actions/catalogue/catalogue_steps.h"
#include "platform/actions/catalogue/tests/built_catalogue.h"

namespace PlxPLC {
namespace {

using catalogue_rows::TParameterRow;
using catalogue_rows::TTextRow;
using catalogue_tests::Built;
using catalogue_tests::Utf8;

// Everything a reader can see of the catalogue, one line per entry.
std::string Snapshot(const TPlxActionCatalogue& catalogue) {
  std::string out;
  const auto texts = [&](const TPlxBaseNameInfo& entry) {
    out += '\t' + Utf8(entry.NameW()) + '\t' + entry.DisplayNameUtf8() + '\t' + entry.DescriptionUtf8();
  };
  const auto parameter = [&](const TPlxParameterInternalInfo& p) {
    texts(p);
    out += ' ' + std::to_string(p.ValueType()) + ' ' + std::to_string(p.Domain()) + ' ' +
           std::to_string(p.PriorityLevel()) + ' ' + std::to_string(p.EnumType()) + ' ' +
           std::to_string(p.EventFields()) + '\n';
  };
  for (const TPlxActionClassRef& entry : catalogue.ActionClasses()) {
    out += "class " + std::to_string(entry->Code()) + ' ' + std::to_string(entry->Priority());
    texts(*entry);
    out += '\n';
  }
  std::vector<TPlxActionRef> actions = catalogue.Actions();
  actions.push_back(catalogue.GeneralEventInfo());
  for (const TPlxActionRef& entry : actions) {
    out += "action " + std::to_string(entry->InternalIndex()) + ' ' + std::to_string(entry->Code()) + ' ' +
           std::to_string(entry->ActionClass()->Code());
    texts(*entry);
    out += '\n';
    for (const TPlxParameterInternalInfo& p : entry->Parameters()) parameter(p);
  }
  for (const TPlxParameterRef& entry : catalogue.GenericParameters()) parameter(*entry);
  for (const auto& [name, code] : catalogue.EnumTypes()) out += Utf8(name) + ' ' + std::to_string(code) + '\n';
  for (const TPlxEnumRef& entry : catalogue.EnumValues()) texts(*entry);
  return out;
}

TEST(CatalogueBuilderTest, ActionLookupsIgnoreCaseAndKnowOnlyTheTableSpellings) {
  const TPlxActionCatalogue& catalogue = Built();
  const TPlxActionRef connect = catalogue.FindAction(u"ABCConnect");
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->Code(), 1021);
  EXPECT_EQ(connect->InternalIndex(), 0);
  for (const char16_t* name : {u"ABCCONNECT", u"abcconnect", u"AbcConnect"}) {
    EXPECT_EQ(catalogue.FindAction(name), connect) << Utf8(name);
  }
  const TPlxActionRef alarm = catalogue.FindActionByCode(2126);
  ASSERT_TRUE(alarm);
  EXPECT_EQ(alarm->NameW(), u"R7VCAAlarm");
  EXPECT_EQ(catalogue.FindAction(u"r7vcaalarm"), alarm);
  for (const char16_t* name : {u"Dq3VCAAlarm", u"UVT57Temperature", u"GeneralEventInfo"}) {
    EXPECT_FALSE(catalogue.FindAction(name)) << Utf8(name);
  }
  EXPECT_FALSE(catalogue.FindActionByCode(0));
  EXPECT_FALSE(catalogue.FindActionByCode(9999));
  const TPlxActionRef temperature = catalogue.FindAction(u"ZIB71Temperature");
  ASSERT_TRUE(temperature);
  EXPECT_EQ(temperature->Code(), 1424);
}

TEST(CatalogueBuilderTest, ClassesAreFiledByCodeZeroToTwentyTwo) {
  static const char16_t* const kClasses[] = {
      u"System", u"Video",  u"Audio",      u"CameraControl", u"DigitalContacts", u"Device",
      u"ATM",    u"Backup", u"CashManagement", u"Viewer",    u"ViewerNotification", u"POS",
      u"RemoteExport", u"SkiData", u"LPS", u"Logistic", u"Lenel", u"Vezu", u"PP", u"VCA",
      u"EdgeRecording", u"CameraNotification", u"SMS"};
  const TPlxActionCatalogue& catalogue = Built();
  for (int32_t code = 0; code < 23; ++code) {
    const TPlxActionClassRef entry = catalogue.FindActionClass(code);
    ASSERT_TRUE(entry) << code;
    EXPECT_EQ(entry->NameW(), kClasses[code]);
    EXPECT_EQ(entry->Flags(), 0);
  }
  EXPECT_FALSE(catalogue.FindActionClass(23));
  EXPECT_EQ(catalogue.FindActionClass(19)->DescriptionW(), u"Video content analytics");
}

TEST(CatalogueBuilderTest, EveryActionHasItsRowsClassIndexAndNoFlags) {
  const TPlxActionCatalogue& catalogue = Built();
  const auto rows = catalogue_rows::ActionRows();
  const std::vector<TPlxActionRef> actions = catalogue.Actions();
  ASSERT_EQ(actions.size(), 383u);
  ASSERT_EQ(rows.size(), 383u);
  for (size_t index = 0; index < actions.size(); ++index) {
    const TPlxActionRef& entry = actions[index];
    SCOPED_TRACE(Utf8(entry->NameW()));
    EXPECT_EQ(entry->NameW(), rows[index].name);
    EXPECT_EQ(entry->InternalIndex(), static_cast<int32_t>(index));
    ASSERT_TRUE(entry->ActionClass());
    EXPECT_EQ(entry->ActionClass()->Code(), rows[index].class_code);
    EXPECT_EQ(entry->Flags(), 0);
    EXPECT_EQ(catalogue.FindActionByCode(entry->Code()), entry);
  }
}

TEST(CatalogueBuilderTest, SlotHoldsGeneralEventInfoWithTheTwentyFields) {
  const TPlxActionRef entry = Built().GeneralEventInfo();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->NameW(), u"GeneralEventInfo");
  EXPECT_EQ(entry->Code(), 0);
  EXPECT_EQ(entry->Priority(), 0);
  EXPECT_EQ(entry->Flags(), 0);
  EXPECT_EQ(entry->InternalIndex(), 0);
  ASSERT_TRUE(entry->ActionClass());
  EXPECT_EQ(entry->ActionClass()->NameW(), u"System");
  EXPECT_EQ(entry->DisplayNameW(), u"GeneralEventInfo");
  EXPECT_EQ(entry->DescriptionW(), u"GeneralEventInfo");
  ASSERT_EQ(entry->Parameters().size(), 20u);
  int32_t bits = 0;
  for (const TPlxParameterInternalInfo& field : entry->Parameters()) {
    EXPECT_EQ(field.EventFields() & bits, 0) << Utf8(field.NameW());
    bits |= field.EventFields();
  }
  EXPECT_EQ(bits, 0xFFFFF);
  const TPlxParameterInternalInfo& first = entry->Parameters().front();
  EXPECT_EQ(first.NameW(), u"Int64FieldA");
  EXPECT_EQ(first.DisplayNameW(), u"value A (64-bit)");
  EXPECT_EQ(first.DescriptionW(), u"64 bit value A.");
}

TEST(CatalogueBuilderTest, GenericParametersAndEnumerationTypes) {
  const TPlxActionCatalogue& catalogue = Built();
  const std::vector<TPlxParameterRef> generic = catalogue.GenericParameters();
  ASSERT_EQ(generic.size(), 10u);
  EXPECT_EQ(generic.front()->NameW(), u"Comment");
  EXPECT_EQ(generic.back()->NameW(), u"GeneralProcessingTimeStamp");
  const TPlxParameterRef client_type = catalogue.FindGenericParameter(u"CLIENTTYPE");
  ASSERT_TRUE(client_type);
  EXPECT_EQ(client_type->EnumType(), 4136);
  EXPECT_EQ(client_type->DisplayNameW(), u"client type");

  const auto types = catalogue.EnumTypes();
  EXPECT_EQ(types.size(), 70u);
  for (const auto& [name, code] : types) {
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; }))
        << Utf8(name);
  }
  const auto code_of = [&](std::u16string_view key) {
    const auto it = std::find_if(types.begin(), types.end(), [&](const auto& type) { return type.first == key; });
    return it == types.end() ? 0 : it->second;
  };
  EXPECT_EQ(code_of(u"plcclienttype"), 4136);
  EXPECT_EQ(code_of(u"z2ozaeventtype"), 4173);
  EXPECT_EQ(code_of(u"dq3vcaeventtype"), 0);
}

TEST(CatalogueBuilderTest, SecondBuildChangesNothing) {
  TPlxActionCatalogue catalogue;
  BuildActionCatalogue(catalogue);
  const std::string before = Snapshot(catalogue);
  const TPlxCatalogueCounts counts = catalogue.Counts();
  const std::vector<TPlxActionRef> actions = catalogue.Actions();
  const TPlxActionRef general = catalogue.GeneralEventInfo();
  BuildActionCatalogue(catalogue);
  EXPECT_EQ(catalogue.Counts(), counts);
  EXPECT_EQ(catalogue.Actions(), actions);
  EXPECT_EQ(catalogue.GeneralEventInfo(), general);
  EXPECT_EQ(Snapshot(catalogue), before);
}

TEST(CatalogueBuilderTest, ActionStepWithAnUnknownClassStillSetsTextsAndParameters) {
  const TTextRow action_texts{u"probe action", u"Probe action."};
  const TTextRow parameter_texts{u"probe value", u"Probe value."};
  const TParameterRow parameters[] = {{u"First", 2, 4, 5, 4136, 1, &parameter_texts},
                                      {u"Second", 5, 0, 7, 0, 0, nullptr}};
  TCatalogueEntryFactory factory;
  const TPlxActionRef entry =
      MakeActionEntry(Built(), factory, {{u"ProbeAction", 4242, 99, 3}, &action_texts, parameters});
  ASSERT_TRUE(entry);
  EXPECT_EQ(factory.Calls(), 1);
  EXPECT_FALSE(entry->ActionClass());
  EXPECT_EQ(entry->Code(), 4242);
  EXPECT_EQ(entry->Priority(), 3);
  EXPECT_EQ(entry->DisplayNameW(), u"probe action");
  EXPECT_EQ(entry->DescriptionW(), u"Probe action.");
  ASSERT_EQ(entry->Parameters().size(), 2u);
  const TPlxParameterInternalInfo& first = entry->Parameters()[0];
  EXPECT_EQ(first.NameW(), u"First");
  EXPECT_EQ(first.DisplayNameW(), u"probe value");
  EXPECT_EQ(first.DescriptionW(), u"Probe value.");
  EXPECT_EQ(first.EnumType(), 4136);
  EXPECT_EQ(first.Domain(), 4);
  const TPlxParameterInternalInfo& second = entry->Parameters()[1];
  EXPECT_EQ(second.DisplayNameW(), u"Second");
  EXPECT_EQ(second.PriorityLevel(), 7);
  EXPECT_FALSE(Built().FindAction(u"ProbeAction"));
}

// The factory raises at the n-th entry: classes are calls 1 to 23, actions 24
// to 406, GeneralEventInfo 407, the generic parameters 408 to 417, the
// enumeration values 418 to 980 (the types come between, without entries).
struct TFailure {
  const char* what;
  int call;

  friend void PrintTo(const TFailure& failure, std::ostream* out) { *out << failure.what; }
};

class CatalogueBuilderFailureTest : public ::testing::TestWithParam<TFailure> {};

TEST_P(CatalogueBuilderFailureTest, PassesTheFailureOnAndKeepsWhatWasFiled) {
  const int made = GetParam().call - 1;
  const auto between = [&](int first, int count) { return static_cast<size_t>(std::clamp(made - first, 0, count)); };
  TPlxActionCatalogue catalogue;
  TCatalogueEntryFactory factory(GetParam().call);
  EXPECT_THROW(BuildActionCatalogue(catalogue, factory), std::bad_alloc);
  EXPECT_EQ(factory.Calls(), GetParam().call);

  TPlxCatalogueCounts expected;
  expected.classes_by_name = expected.classes_by_code = between(0, 23);
  expected.actions_by_name = expected.actions_by_code = between(23, 383);
  expected.general_event_info = made > 406;
  expected.generic_parameters = between(407, 10);
  expected.enum_types = made >= 417 ? 70 : 0;
  expected.enum_values = between(417, 563);
  EXPECT_EQ(catalogue.Counts(), expected);

  const auto classes = catalogue_rows::ClassRows();
  const auto actions = catalogue_rows::ActionRows();
  const auto generic = catalogue_rows::GenericParameterRows();
  const auto values = catalogue_rows::EnumValueRows();
  if (made < 23) {
    EXPECT_FALSE(catalogue.FindActionClassByName(classes[made].name));
    EXPECT_FALSE(catalogue.FindActionClass(classes[made].code));
  } else if (made < 406) {
    const auto& row = actions[made - 23];
    EXPECT_FALSE(catalogue.FindAction(row.name)) << Utf8(row.name);
    EXPECT_FALSE(catalogue.FindActionByCode(row.code));
    if (made > 23) {
      EXPECT_EQ(catalogue.FindAction(actions[made - 24].name)->InternalIndex(), made - 24);
    }
  } else if (made == 406) {
    EXPECT_FALSE(catalogue.GeneralEventInfo());
  } else if (made < 417) {
    EXPECT_FALSE(catalogue.FindGenericParameter(generic[made - 407].name));
    EXPECT_TRUE(catalogue.FindGenericParameter(generic[made - 408].name));
  } else {
    const auto& row = values[made - 417];
    EXPECT_FALSE(catalogue.FindEnumValue(row.type_code, row.value)) << Utf8(row.name);
    if (made > 417) {
      const auto& before = values[made - 418];
      EXPECT_EQ(catalogue.FindEnumValue(before.type_code, before.value)->NameW(), before.name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, CatalogueBuilderFailureTest,
                         ::testing::Values(TFailure{"FirstClass", 1}, TFailure{"FirstAction", 24},
                                           TFailure{"Action200", 24 + 200}, TFailure{"GeneralEventInfo", 407},
                                           TFailure{"FifthGenericParameter", 412},
                                           TFailure{"FirstEnumValue", 418}, TFailure{"EnumValue300", 418 + 300},
                                           TFailure{"LastEnumValue", 980}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace PlxPLC
