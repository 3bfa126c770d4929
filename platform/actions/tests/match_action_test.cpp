#include "platform/actions/model/match_action.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/actions/model/generic_action.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

// Seeded entries, and every object released by the end of the test.
class MatchActionTest : public SeededCatalogueTest {};

TMediaChannelID Channel(int64_t id, const char16_t* name, int32_t number) { return TMediaChannelID{id, name, number}; }

TEST_F(MatchActionTest, TemplatesMatchByNameAndTheirOwnParameters) {
  TOwned any(new TPlxMatchAction(u"ZoomIn", true));
  TOwned zoom(new TPlxAction(u"ZOOMIN", true));
  const TMediaChannelID gate = Channel(12, u"Gate camera", 3);
  zoom->SetMediaChannelParameter(u"Camera", &gate);
  zoom->SetInt32Parameter(u"Speed", 2);
  EXPECT_TRUE(any->Matches(zoom.p));
  EXPECT_TRUE(any->Matches(TOwned(new TPlxAction(u"zoomin", true)).p));
  EXPECT_FALSE(any->Matches(TOwned(new TPlxAction(u"ZoomOut", true)).p));
  EXPECT_FALSE(any->Matches(nullptr));

  TOwned camera(new TPlxMatchAction(u"ZoomIn", true));
  const TMediaChannelID pattern = Channel(0, u"gate camera", 0);
  camera->SetMediaChannelParameter(u"camera", &pattern);
  EXPECT_TRUE(camera->Matches(zoom.p));
  camera->SetInt32Parameter(u"Speed", 3);
  EXPECT_FALSE(camera->Matches(zoom.p));
  camera->SetInt32Parameter(u"Speed", 2);
  EXPECT_TRUE(camera->Matches(zoom.p));
  camera->SetInt32Parameter(u"Missing", 2);
  EXPECT_FALSE(camera->Matches(zoom.p));

  // Through the published slot of the template's table.
  auto* c = reinterpret_cast<PlxAction*>(static_cast<IPlavikMatchAction*>(any.p));
  EXPECT_TRUE(c->lpVtbl->Matches(c, reinterpret_cast<PlxAction*>(static_cast<IPlavikAction*>(zoom.p))));
  EXPECT_EQ(c->lpVtbl->GetMessageClass(c), 4);
}

TEST_F(MatchActionTest, DescriptionCopiesAndEquality) {
  TOwned action(new TPlxAction(u"ZoomIn", true));
  action->SetInt32Parameter(u"Speed", 1);
  IPlavikMatchAction* made = action->CreateMatchAction();
  made->AddRef();
  auto* first = static_cast<TPlxMatchAction*>(made);
  EXPECT_EQ(first->Description(), u"");
  EXPECT_EQ(first->GetMessageClass(), 4);
  EXPECT_EQ(first->GetNumberOfParameters(), 1);
  TOwned second(first->CreateMatchTemplate());
  EXPECT_TRUE(first->Equal(second.p));
  second->SetDescription(u"Gate");
  EXPECT_EQ(second->Description(), u"Gate");
  EXPECT_STREQ(second->DescriptionA(), "Gate");
  EXPECT_FALSE(first->Equal(second.p));
  EXPECT_FALSE(first->Equal(static_cast<TPlxMessage*>(second.p)));
  TOwned clone(second->Clone());
  EXPECT_TRUE(static_cast<TPlxMatchAction*>(clone.p)->Equal(second.p));
  EXPECT_EQ(clone->GetMessageClass(), 4);
  second->SetDescription(nullptr);
  EXPECT_TRUE(first->Equal(second.p));
  EXPECT_EQ(made->Release(), 0u);
}

TEST_F(MatchActionTest, CreateActionFromTemplateFillsGapsFromTheTrigger) {
  TOwned pattern(new TPlxMatchAction(u"ZoomIn", true));
  pattern->SetInt32Parameter(u"Speed", 7);
  TOwned trigger(new TPlxAction(u"ZoomIn", true));
  const TMediaChannelID camera = Channel(12, u"c", 3);
  trigger->SetMediaChannelParameter(u"Camera", &camera);
  trigger->SetInt32Parameter(u"Speed", 1);
  trigger->SetInt32Parameter(u"Extra", 1);
  TOwned made(pattern->CreateActionFromTemplate(trigger.p));
  EXPECT_EQ(made->GetMessageClass(), 3);
  TMediaChannelID read{};
  ASSERT_TRUE(made->GetMediaChannelParameter(u"camera", &read));
  EXPECT_EQ(read.id, 12);
  int32_t speed = 0;
  ASSERT_TRUE(made->GetInt32Parameter(u"speed", &speed));
  EXPECT_EQ(speed, 7);
  EXPECT_FALSE(made->HasParameter(u"extra"));

  // The slot form has no trigger.
  IPlavikAction* plain = pattern->CreateActionFromTemplate();
  EXPECT_EQ(plain->GetNumberOfParameters(), 1);
  EXPECT_EQ(plain->Release(), 0u);
}

TEST_F(MatchActionTest, GenericTriggerHandsOverItsChannelsAndValue) {
  TOwned pattern(new TPlxMatchAction(u"ZoomIn", true));
  const TMediaChannelID input = Channel(0, u"", 9);
  TOwned generic(new TPlxGenericAction(&input, nullptr, nullptr, nullptr, 4));
  TOwned made(pattern->CreateActionFromTemplate(generic.p));
  TMediaChannelID camera{};
  ASSERT_TRUE(made->GetMediaChannelParameter(u"Camera", &camera));
  EXPECT_EQ(camera.id, 0);
  EXPECT_EQ(camera.number, 9);
  EXPECT_EQ(std::u16string(camera.name), u"");
  int32_t speed = 0;
  ASSERT_TRUE(made->GetInt32Parameter(u"Speed", &speed));
  EXPECT_EQ(speed, 4);

  // A set Speed stays; a template camera stays.
  pattern->SetInt32Parameter(u"Speed", 8);
  const TMediaChannelID own = Channel(1, u"own", 1);
  pattern->SetMediaChannelParameter(u"Camera", &own);
  TOwned kept(pattern->CreateActionFromTemplate(generic.p));
  ASSERT_TRUE(kept->GetInt32Parameter(u"Speed", &speed));
  EXPECT_EQ(speed, 8);
  ASSERT_TRUE(kept->GetMediaChannelParameter(u"Camera", &camera));
  EXPECT_EQ(camera.id, 1);

  TOwned empty(new TPlxGenericAction(nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(empty->VideoInput(), nullptr);
  EXPECT_EQ(empty->VideoOutput(), nullptr);
  EXPECT_EQ(empty->InputContact(), nullptr);
  EXPECT_EQ(empty->OutputContact(), nullptr);
  TOwned fresh(new TPlxMatchAction(u"ZoomIn", true));
  TOwned from_empty(fresh->CreateActionFromTemplate(empty.p));
  EXPECT_FALSE(from_empty->HasParameter(u"Camera"));
  ASSERT_TRUE(from_empty->GetInt32Parameter(u"Speed", &speed));
  EXPECT_EQ(speed, 0);

  const TMediaChannelID named = Channel(0, u"x", 0);
  TOwned one_name(new TPlxGenericAction(&named, nullptr, nullptr, &named, 0));
  ASSERT_NE(one_name->VideoInput(), nullptr);
  EXPECT_EQ(std::u16string(one_name->VideoInput()->name), u"x");
  EXPECT_EQ(one_name->VideoOutput(), nullptr);
  EXPECT_NE(one_name->OutputContact(), nullptr);
}

TEST_F(MatchActionTest, GenericActionHasNoFormsNoEntryAndClonesItsRecords) {
  const TMediaChannelID input = Channel(3, u"in", 4);
  const TMediaChannelID contact = Channel(5, u"contact", 6);
  TOwned generic(new TPlxGenericAction(&input, nullptr, &contact, nullptr, 11));
  EXPECT_EQ(generic->GetActionCode(), 0);
  EXPECT_EQ(generic->GetMessageClass(), 3);
  EXPECT_EQ(std::u16string(generic->GetActionName()), u"");
  EXPECT_FALSE(generic->SetVideoInput(input));
  BSTR text = nullptr;
  generic->StoreToTextBufferW(&text);
  EXPECT_EQ(SysStringLen(text), 0u);
  SysFreeString(text);
  generic->StoreToDisplayTextBuffer(&text);
  EXPECT_EQ(SysStringLen(text), 0u);
  SysFreeString(text);
  void* block = nullptr;
  int32_t size = -1;
  generic->StoreToBinBuffer(&block, &size);
  EXPECT_EQ(size, 0);
  CoTaskMemFree(block);

  TOwned clone(generic->Clone());
  auto* copy = dynamic_cast<TPlxGenericAction*>(clone.p);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GenericInt32(), 11);
  EXPECT_EQ(std::u16string(copy->VideoInput()->name), u"in");
  EXPECT_EQ(copy->InputContact()->number, 6);
  EXPECT_EQ(copy->VideoOutput(), nullptr);
}

}  // namespace
}  // namespace PlxPLC
