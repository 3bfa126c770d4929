#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "framework/base/text_convert.h"
#include "platform/actions/codecs/codec_engine.h"
#include "platform/actions/model/catalogue.h"

// The generated descriptor tables against the catalogue that the library's
// load sequence builds (the whole built-in catalogue in this program).

namespace PlxPLC::codecs {
namespace {

std::string Utf8(std::u16string_view text) { return Zantor::WideToUtf8(text); }

// Tables whose rows pass every parameter of their action, in the entry's order.
const std::set<std::string_view> kWholeListTables = {
    "members_abcconnect_to_cameralightoff.tsv", "members_cameralighton_to_vestryvehicleaccesspending.tsv",
    "members_lenelreaderoutput1response_to_startautobackup.tsv", "members_obsilaadalarm_to_lenelreaderoutput1.tsv"};

TEST(CodecMembers, EveryMemberBuildsACatalogueActionWithItsParametersInOrder) {
  const TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
  size_t members = 0;
  std::set<std::string_view> whole_lists;
  for (const TCodecTable* table : CodecTables()) {
    if (kWholeListTables.count(table->file)) whole_lists.insert(table->file);
    for (const TCodecMember& member : table->members) {
      SCOPED_TRACE(std::string(table->file) + ": " + std::string(member.export_name));
      ++members;
      const TPlxActionRef entry = catalogue.FindAction(member.action);
      ASSERT_TRUE(entry) << Utf8(member.action);
      EXPECT_EQ(entry->NameW(), member.action) << "the catalogue's spelling";
      EXPECT_EQ(entry->Code(), member.code);
      const auto& listed = entry->Parameters();
      size_t next = 0;
      for (const TCodecParameter& parameter : member.parameters) {
        SCOPED_TRACE(Utf8(parameter.name));
        size_t at = next;
        while (at < listed.size() && listed[at].NameW() != parameter.name) ++at;
        ASSERT_LT(at, listed.size()) << "in the entry's list, after the parameters before it";
        EXPECT_EQ(listed[at].ValueType(), ValueTypeOf(parameter.form));
        EXPECT_EQ(listed[at].EnumType(), parameter.enum_type);
        next = at + 1;
      }
      // In order and as many: the entry's list itself.
      if (kWholeListTables.count(table->file)) {
        EXPECT_EQ(member.parameters.size(), listed.size()) << "every parameter of the entry";
      }
    }
  }
  EXPECT_GE(members, 88u);
  EXPECT_EQ(whole_lists, kWholeListTables) << "every table of whole lists is generated";
}

// Names are unique; a variant (a member whose action is another member's)
// has that member's code.
TEST(CodecMembers, ExportNamesAreUniqueAndVariantsShareTheirActionsCode) {
  std::map<std::string, const TCodecMember*> by_export;
  for (const TCodecTable* table : CodecTables()) {
    for (const TCodecMember& member : table->members) {
      EXPECT_TRUE(by_export.emplace(member.export_name, &member).second) << member.export_name;
    }
  }
  std::set<std::string> variants;
  for (const auto& [name, member] : by_export) {
    const std::string action = Utf8(member->action);
    if (action == name) continue;
    variants.insert(name);
    const auto plain = by_export.find(action);
    if (plain != by_export.end()) {
      EXPECT_EQ(member->code, plain->second->code) << name;
    }
  }
  // (export, the action it builds; empty: the export is no variant).
  const std::pair<const char*, const char*> cases[] = {
      {"StartEventEx", "StartEvent"},
      {"SensorVideoAlarmEx", "SensorVideoAlarm"},
      {"SensorInhibitVideoAlarmEx", "SensorInhibitVideoAlarm"},
      {"EventStartedEx", "EventStarted"},
      {"IPCameraRawCommandEx", ""},
      {"GEMOSalarm", ""},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(by_export.count(name));
    EXPECT_EQ(variants.count(name), *action != 0 ? 1u : 0u);
    EXPECT_EQ(Utf8(by_export.at(name)->action), *action != 0 ? action : name);
  }
}

}  // namespace
}  // namespace PlxPLC::codecs
