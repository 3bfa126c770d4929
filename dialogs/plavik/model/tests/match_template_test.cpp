#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compat/com/com.h"
#include "dialogs/plavik/model/action_info.h"
#include "dialogs/plavik/model/tests/extension_child.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "dialogs/plavik/model/value_record.h"

namespace PlxPLC {
namespace {

constexpr int32_t kZoomIn = 1107;

// A template handle closed at the end of the scope.
class TTemplate {
 public:
  explicit TTemplate(PlxAction* handle) : handle_(handle) {}
  explicit TTemplate(const char16_t* action) : handle_(PlavikMatchAct_CreateActionByName(action)) {}
  ~TTemplate() {
    if (handle_ != nullptr) PlxAct_CloseHandle(handle_);
  }
  TTemplate(const TTemplate&) = delete;
  TTemplate& operator=(const TTemplate&) = delete;
  PlxAction* get() const { return handle_; }

  void SetInt32(const char16_t* name, int32_t value) {
    TPlcValueRecord record;
    record.Record.Type = pvtInt32;
    record.Record.Value.Int32 = value;
    ASSERT_TRUE(PlavikMatchAct_SetParameterByName(handle_, name, &record.Record));
  }
  void SetString(const char16_t* name, const char16_t* value) {
    TPlcValueRecord record;
    record.Record.Type = pvtWideString;
    record.Record.Text = SysAllocString(value);
    ASSERT_TRUE(PlavikMatchAct_SetParameterByName(handle_, name, &record.Record));
  }
  void SetChannel(const char16_t* name, int64_t id, const char16_t* channel, int32_t number) {
    TPlcValueRecord record;
    record.Record.Type = pvtMediaChannel;
    record.Record.Value.MediaChannel = {id, channel, number};
    ASSERT_TRUE(PlavikMatchAct_SetParameterByName(handle_, name, &record.Record));
  }
  bool Has(const char16_t* name) const {
    TPlcValueRecord record;
    return PlavikMatchAct_GetParameterByName(handle_, name, &record.Record);
  }
  std::optional<int32_t> Int32(const char16_t* name) const {
    TPlcValueRecord record;
    if (!PlavikMatchAct_GetParameterByName(handle_, name, &record.Record)) return std::nullopt;
    return record.Record.Value.Int32;
  }
  std::optional<std::u16string> String(const char16_t* name) const {
    TPlcValueRecord record;
    if (!PlavikMatchAct_GetParameterByName(handle_, name, &record.Record)) return std::nullopt;
    return CopyText(record.Record.Text);
  }
  std::u16string Description() const {
    const char16_t* text = nullptr;
    EXPECT_TRUE(PlavikMatchAct_GetDescriptionW(handle_, &text));
    return CopyText(text);
  }

 private:
  PlxAction* handle_;
};

class MatchTemplate : public testing::InstalledCatalogue {
 protected:
  void SetUp() override { handles_ = Plavik_Action_GetNumberOfOpenHandles(); }
  void TearDown() override { EXPECT_EQ(Plavik_Action_GetNumberOfOpenHandles(), handles_) << "no handle left open"; }

  // The ZoomIn template of the gate: Camera {12, "Gate camera", 3}, Speed 5, "gate".
  static void FillGate(TTemplate& gate, bool with_speed = true) {
    ASSERT_NE(gate.get(), nullptr);
    ASSERT_TRUE(PlavikMatchAct_SetDescriptionW(gate.get(), u"gate"));
    gate.SetChannel(u"Camera", 12, u"Gate camera", 3);
    if (with_speed) gate.SetInt32(u"Speed", 5);
  }

  int32_t handles_ = 0;
};

TEST_F(MatchTemplate, ATemplateReadsIntoItsActionAndACreatedOneHoldsTheSame) {
  TTemplate gate(u"ZoomIn");
  FillGate(gate);
  TPlavikPlcActionInfoList list(0);
  TPlavikPlcActionInfo* zoom = list.ReadMatchAction(gate.get());
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom, list.FindByActionCode(kZoomIn));
  EXPECT_EQ(zoom->MatchDescription, u"gate");
  const TPlavikPlcParameterInfo& camera = zoom->Parameters[0];
  EXPECT_TRUE(camera.Assigned);
  EXPECT_EQ(camera.Value.Int64Value, 12);
  EXPECT_EQ(camera.Value.IntValue, 3);
  EXPECT_EQ(camera.Value.StringValue, u"Gate camera");
  EXPECT_TRUE(zoom->Parameters[1].Assigned);
  EXPECT_EQ(zoom->Parameters[1].Value.IntValue, 5);

  TTemplate copy(zoom->CreateMatchAction());
  ASSERT_NE(copy.get(), nullptr);
  int32_t code = 0;
  ASSERT_TRUE(PlavikMatchAct_GetActionCode(copy.get(), &code));
  EXPECT_EQ(code, kZoomIn);
  EXPECT_EQ(copy.Description(), u"gate");
  EXPECT_EQ(copy.Int32(u"Speed"), 5);
  TPlcValueRecord record;
  ASSERT_TRUE(PlavikMatchAct_GetParameterByName(copy.get(), u"Camera", &record.Record));
  EXPECT_EQ(record.Record.Value.MediaChannel.id, 12);
  EXPECT_EQ(record.Record.Value.MediaChannel.number, 3);
  EXPECT_EQ(CopyText(record.Record.Value.MediaChannel.name), u"Gate camera");
}

TEST_F(MatchTemplate, AParameterTheTemplateLacksIsUnassignedAndNotWritten) {
  TTemplate full(u"ZoomIn");
  FillGate(full);
  TTemplate lacking(u"ZoomIn");
  FillGate(lacking, false);
  TPlavikPlcActionInfoList list(0);
  ASSERT_NE(list.ReadMatchAction(full.get()), nullptr);
  TPlavikPlcActionInfo* zoom = list.ReadMatchAction(lacking.get());
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->Parameters[0].Assigned);
  EXPECT_FALSE(zoom->Parameters[1].Assigned);
  EXPECT_EQ(zoom->Parameters[1].Value.IntValue, 5) << "the value read before stays";
  TTemplate created(zoom->CreateMatchAction());
  EXPECT_TRUE(created.Has(u"Camera"));
  EXPECT_FALSE(created.Has(u"Speed"));
}

TEST_F(MatchTemplate, NamesAreFoundInAnyLetterCase) {
  TTemplate gate(u"zoomin");
  ASSERT_NE(gate.get(), nullptr);
  gate.SetInt32(u"SPEED", 9);
  gate.SetString(u"clienthost", u"desk");
  TPlavikPlcActionInfoList list(0);
  TPlavikPlcActionInfo* zoom = list.ReadMatchAction(gate.get());
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->Parameters[1].Assigned);
  EXPECT_EQ(zoom->Parameters[1].Value.IntValue, 9);
  TPlavikPlcGenericParameterInfo generic;
  ASSERT_TRUE(generic.ReadMatchAction(gate.get()));
  EXPECT_TRUE(generic.Parameters[1].Assigned);
  EXPECT_EQ(generic.Parameters[1].Value.StringValue, u"desk");
}

TEST_F(MatchTemplate, OnlyTheCataloguesAndTheGenericParametersTravel) {
  TTemplate gate(u"ZoomIn");
  FillGate(gate);
  gate.SetInt32(u"Extra", 77);
  gate.SetString(u"ClientAccount", u"operator");
  TPlavikPlcActionInfoList list(0);
  TPlavikPlcGenericParameterInfo generic;
  TPlavikPlcActionInfo* zoom = list.ReadMatchAction(gate.get());
  ASSERT_NE(zoom, nullptr);
  ASSERT_TRUE(generic.ReadMatchAction(gate.get()));
  for (const auto& parameter : generic.Parameters) {
    EXPECT_EQ(parameter.Assigned, parameter.Names.Name == u"ClientAccount")
        << std::string(parameter.Names.Name.begin(), parameter.Names.Name.end());
  }
  TTemplate created(zoom->CreateMatchAction());
  ASSERT_TRUE(generic.WriteMatchAction(created.get()));
  EXPECT_FALSE(created.Has(u"Extra"));
  EXPECT_EQ(created.String(u"ClientAccount"), u"operator");
  EXPECT_FALSE(created.Has(u"ClientHost"));
  EXPECT_EQ(created.Int32(u"Speed"), 5);
}

TEST_F(MatchTemplate, ATemplateOfAnActionTheListLacksGivesNoneAndChangesNothing) {
  TTemplate audio(u"ABCConnect");
  ASSERT_NE(audio.get(), nullptr);
  ASSERT_TRUE(PlavikMatchAct_SetDescriptionW(audio.get(), u"audio"));
  TPlavikPlcActionInfoList cameras(3);
  ASSERT_FALSE(cameras.empty());
  EXPECT_EQ(cameras.ReadMatchAction(audio.get()), nullptr);
  for (const auto& action : cameras) {
    EXPECT_EQ(action.MatchDescription, u"");
    for (const auto& parameter : action.Parameters) EXPECT_FALSE(parameter.Assigned);
  }
}

TEST_F(MatchTemplate, NullHandlesReadAndWriteNothing) {
  TPlavikPlcActionInfoList list(0);
  EXPECT_EQ(list.ReadMatchAction(nullptr), nullptr);
  TPlavikPlcActionInfo& zoom = *list.FindByActionCode(kZoomIn);
  zoom.MatchDescription = u"kept";
  EXPECT_FALSE(zoom.ReadMatchAction(nullptr));
  EXPECT_EQ(zoom.MatchDescription, u"kept");
  TPlavikPlcGenericParameterInfo generic;
  generic.Parameters[0].Assigned = true;
  EXPECT_FALSE(generic.ReadMatchAction(nullptr));
  EXPECT_TRUE(generic.Parameters[0].Assigned);
  EXPECT_FALSE(generic.WriteMatchAction(nullptr));
}

TEST_F(MatchTemplate, AnEmptyDescriptionIsWrittenAsTheEmptyText) {
  TTemplate gate(u"ZoomIn");
  FillGate(gate);
  TPlavikPlcActionInfoList list(0);
  TPlavikPlcActionInfo* zoom = list.ReadMatchAction(gate.get());
  ASSERT_NE(zoom, nullptr);
  zoom->MatchDescription.clear();
  TTemplate created(zoom->CreateMatchAction());
  EXPECT_EQ(created.Description(), u"");
  uint8_t has = 1;
  ASSERT_TRUE(PlavikMatchAct_HasDescription(created.get(), &has));
  EXPECT_EQ(has, 0);
  TTemplate plain(u"ZoomIn");
  EXPECT_TRUE(zoom->ReadMatchAction(plain.get()));
  EXPECT_EQ(zoom->MatchDescription, u"");
  EXPECT_FALSE(zoom->Parameters[0].Assigned);
}

TEST_F(MatchTemplate, StringsTravelThroughBstrsBothWays) {
  TTemplate gate(u"ZoomIn");
  ASSERT_NE(gate.get(), nullptr);
  gate.SetString(u"ClientHost", u"Pf\u00f6rtner");
  TPlavikPlcGenericParameterInfo generic;
  ASSERT_TRUE(generic.ReadMatchAction(gate.get()));
  EXPECT_EQ(generic.Parameters[1].Value.StringValue, u"Pf\u00f6rtner");
  generic.Parameters[1].Value.StringValue = u"Tor 2";
  TTemplate created(u"ZoomIn");
  ASSERT_TRUE(generic.WriteMatchAction(created.get()));
  EXPECT_EQ(created.String(u"ClientHost"), u"Tor 2");
}

// An action of an extension file with its own String "ClientHost": the
// generic parameter of that name, written last, decides the new template's
// value. The library reads extension files when it loads, so the check runs
// in a child process started with the data folder.

TEST_F(MatchTemplate, ExtensionChild) {
  if (!testing::InExtensionChild()) GTEST_SKIP() << "runs in the child of GenericParametersAreWrittenLast";
  TPlavikPlcActionInfoList list(0);
  TPlavikPlcActionInfo* gate = list.FindByActionCode(9021);
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(gate->Parameters.size(), 1u);
  TPlavikPlcParameterInfo& own = gate->Parameters[0];
  ASSERT_EQ(own.Names.Name, u"ClientHost");
  own.Assigned = true;
  own.Value.StringValue = u"own";
  {
    TTemplate alone(gate->CreateMatchAction());
    EXPECT_EQ(alone.String(u"ClientHost"), u"own");
  }
  TPlavikPlcGenericParameterInfo generic;
  ASSERT_EQ(generic.Parameters[1].Names.Name, u"ClientHost");
  generic.Parameters[1].Assigned = true;
  generic.Parameters[1].Value.StringValue = u"generic";
  TTemplate created(gate->CreateMatchAction());
  ASSERT_TRUE(generic.WriteMatchAction(created.get()));
  EXPECT_EQ(created.String(u"ClientHost"), u"generic");
  testing::ChildPassed();
}

TEST_F(MatchTemplate, GenericParametersAreWrittenLast) {
  testing::RunWithExtension("plcgate.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<PLC>
  <actions>
    <action name="GateRelease" code="9021" class="3">
      <plain>Gate release</plain>
      <parameters><parameter name="ClientHost" type="string"/></parameters>
    </action>
  </actions>
</PLC>)",
                            "MatchTemplate.ExtensionChild");
}

}  // namespace
}  // namespace PlxPLC
