#include "platform/actions/model/text_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "compat/com/com.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

std::u16string Text(TPlxAction& action) {
  TPlxTextWriter writer;
  action.StoreToText(writer);
  return writer.text;
}

class TextFormTest : public SeededCatalogueTest {
 protected:
  TPlxAction* ZoomIn(TPlxAction* action, const char16_t* camera = u"Gate camera") {
    const TMediaChannelID gate{12, camera, 3};
    action->SetMediaChannelParameter(u"Camera", &gate);
    action->SetInt32Parameter(u"Speed", 5);
    return action;
  }
  TOwned<TPlxAction> Read(std::u16string_view text, int32_t& consumed, int32_t filter = kAcceptAny) {
    return TOwned<TPlxAction>(ReadTextMessage(text.data(), static_cast<int32_t>(text.size()), filter, true, &consumed));
  }
  TOwned<TPlxAction> Read(std::u16string_view text) {
    int32_t consumed = 0;
    return Read(text, consumed);
  }
  // The one parameter of `X (...)` read back.
  const TPlxParameter* Single(const TOwned<TPlxAction>& action, const char16_t* name) {
    return action ? action->Parameters().Find(name) : nullptr;
  }
};

TEST_F(TextFormTest, ActionAndTemplateWriteAndReadBack) {
  TOwned action(ZoomIn(new TPlxAction(u"ZoomIn", true)));
  const std::u16string text = Text(*action.p);
  EXPECT_EQ(text, u"ZoomIn (Camera: { 12, 3, \"Gate camera\" }, Speed: 5)");
  EXPECT_EQ(text.size(), 51u);
  int32_t consumed = 0;
  TOwned read = Read(text, consumed);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Equal(action.p));
  EXPECT_EQ(consumed, 51);

  TOwned match_action(static_cast<TPlxMatchAction*>(ZoomIn(new TPlxMatchAction(u"ZoomIn", true))));
  match_action->SetDescription(u"Gate");
  const std::u16string template_text = Text(*match_action.p);
  EXPECT_EQ(template_text, u"@ ZoomIn (Comment: \"Gate\", Camera: { 12, 3, \"Gate camera\" }, Speed: 5)");
  TOwned read_template = Read(template_text, consumed);
  ASSERT_TRUE(read_template);
  EXPECT_EQ(read_template->GetMessageClass(), kClassMatchAction);
  EXPECT_TRUE(read_template->Equal(match_action.p));
  EXPECT_EQ(consumed, static_cast<int32_t>(template_text.size()));
  EXPECT_FALSE(Read(template_text, consumed, 1));
  EXPECT_FALSE(Read(text, consumed, 4));

  // The published slot.
  BSTR stored = nullptr;
  action->StoreToTextBufferW(&stored);
  EXPECT_EQ(std::u16string(stored), text);
  SysFreeString(stored);
}

TEST_F(TextFormTest, NarrowTextCountsBytes) {
  const std::string utf8 =
      "ZoomIn (Camera: { 12, 3, \"Kamera S\xc3\xbc"
      "d\" }, Speed: 5) and more";
  int32_t consumed = 0;
  TOwned narrow(ReadTextMessageA(utf8.data(), static_cast<int32_t>(utf8.size()), 0, true, true, &consumed));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(consumed, 51);
  TOwned expected(ZoomIn(new TPlxAction(u"ZoomIn", true), u"Kamera S\u00fcd"));
  EXPECT_TRUE(narrow->Equal(expected.p));

  const std::u16string wide = Zantor::Utf8ToWide(utf8);
  TOwned read = Read(wide, consumed);
  ASSERT_TRUE(read);
  EXPECT_EQ(consumed, 50);
  EXPECT_TRUE(read->Equal(expected.p));
}

TEST_F(TextFormTest, ValuesReadByTheirShape) {
  TOwned numbers = Read(u"X (A: 4294967296, B: 12, C: 010, D: 1.5, E: 1.0e3, F: -7)");
  ASSERT_TRUE(numbers);
  int64_t big = 0;
  EXPECT_EQ(numbers->GetParameterType(u"A"), pvtInt64);
  EXPECT_TRUE(numbers->GetInt64Parameter(u"A", &big));
  EXPECT_EQ(big, 4294967296LL);
  int32_t small = 0;
  EXPECT_EQ(numbers->GetParameterType(u"B"), pvtInt32);
  EXPECT_TRUE(numbers->GetInt32Parameter(u"B", &small));
  EXPECT_EQ(small, 12);
  EXPECT_TRUE(numbers->GetInt32Parameter(u"C", &small));
  EXPECT_EQ(numbers->GetParameterType(u"C"), pvtInt32);
  EXPECT_EQ(small, 8);
  double real = 0;
  EXPECT_EQ(numbers->GetParameterType(u"D"), pvtDouble);
  EXPECT_TRUE(numbers->GetDoubleParameter(u"D", &real));
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(numbers->GetParameterType(u"E"), pvtDouble);
  EXPECT_TRUE(numbers->GetDoubleParameter(u"E", &real));
  EXPECT_EQ(real, 1000.0);
  EXPECT_TRUE(numbers->GetInt32Parameter(u"F", &small));
  EXPECT_EQ(small, -7);
  // Beyond int64 the number saturates.
  TOwned huge = Read(u"X (A: 99999999999999999999)");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->GetInt64Parameter(u"A", &big));
  EXPECT_EQ(big, INT64_MAX);

  // The real pattern needs a point: "1e3" leaves a nameless 3, the recording product's shape.
  EXPECT_FALSE(Read(u"X (A: 1e3)"));

  TOwned guid = Read(u"X (G: \"00112233-4455-6677-8899-aabbccddeeff\")");
  ASSERT_TRUE(guid);
  TPlxGuid id{};
  ASSERT_TRUE(guid->GetGuidParameter(u"G", &id));
  EXPECT_EQ(id.Data1, 0x00112233u);
  EXPECT_EQ(id.Data4[7], 0xff);

  const std::u16string date = u"X (T: \"2024/03/05 12:00:00,000 GMT+01:00\")";
  TOwned time = Read(date);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->GetParameterType(u"T"), pvtDateTime);
  EXPECT_EQ(Text(*time.p), date);

  TOwned markup = Read(u"X (N: \"<a href=\"x\">y</a>\")");
  ASSERT_TRUE(markup);
  std::u16string value;
  ASSERT_TRUE(markup->Parameters().GetText(u"N", value));
  EXPECT_EQ(value, u"<a href=\"x\">y</a>");

  TOwned escaped = Read(u"X (S: \"a\\\"b\")");
  ASSERT_TRUE(escaped);
  ASSERT_TRUE(escaped->Parameters().GetText(u"S", value));
  EXPECT_EQ(value, u"a\\\"b");

  // Tuples and the empty string.
  TOwned tuples = Read(
      u"X (R: { 1, 2, 3, 70000 }, E: { 4, \"door\" }, Q: { \"00112233-4455-6677-8899-aabbccddeeff\", "
      u"\"hall\" }, D: { { 1, 2, 3, 4, 5, \"a\" }, { 6, 7, 8, 9, 10, \"b\" } }, S: \"\")");
  ASSERT_TRUE(tuples);
  TPlcRect rect{};
  ASSERT_TRUE(tuples->GetRectParameter(u"R", &rect));
  EXPECT_EQ(rect.bottom, static_cast<int16_t>(70000 & 0xffff));
  TEventTypeID event_type{};
  ASSERT_TRUE(tuples->GetEventTypeParameter(u"E", &event_type));
  EXPECT_EQ(event_type.id, 4);
  EXPECT_EQ(std::u16string(event_type.name), u"door");
  TResourceID resource{};
  ASSERT_TRUE(tuples->GetResourceParameter(u"Q", &resource));
  EXPECT_EQ(resource.id.Data2, 0x4455);
  const TPlcDataSetRecord* records = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(tuples->GetDataSetParameter(u"D", &records, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[1].value5, 10);
  ASSERT_TRUE(tuples->Parameters().GetText(u"S", value));
  EXPECT_EQ(value, u"");
}

TEST_F(TextFormTest, CatalogueParametersTakeTheirTypes) {
  // Speed is an Int32 in the catalogue: the real is converted; an unknown name stays as read.
  TOwned read = Read(u"ZoomIn (Speed: 2.5, Other: 2.5)");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetParameterType(u"Speed"), pvtInt32);
  EXPECT_EQ(read->GetParameterType(u"Other"), pvtDouble);
  // A real cannot become a MediaChannel: it stays as read.
  TOwned kept = Read(u"ZoomIn (Camera: 1.5)");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetParameterType(u"Camera"), pvtDouble);
}

TEST_F(TextFormTest, HeadersNamesAndEnds) {
  EXPECT_FALSE(Read(u"? X ()"));
  EXPECT_FALSE(Read(u"! X ()"));
  EXPECT_FALSE(Read(u"no header"));

  TOwned named(new TPlxAction(u"My Action", true));
  named->SetInt32Parameter(u"Two words", 1);
  const std::u16string text = Text(*named.p);
  EXPECT_EQ(text, u"\"My Action\" (\"Two words\": 1)");
  TOwned read = Read(text);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Equal(named.p));
  // Letters beyond ASCII make an identifier.
  TOwned umlaut(new TPlxAction(u"Kamera1\u00fc", true));
  umlaut->SetInt32Parameter(u"n", 1);
  EXPECT_EQ(Text(*umlaut.p), u"Kamera1\u00fc (n: 1)");

  int32_t consumed = 0;
  TOwned both = Read(u"ZoomIn (Speed: 1) ZoomOut (Speed: 2)", consumed);
  ASSERT_TRUE(both);
  int32_t speed = 0;
  EXPECT_TRUE(both->GetInt32Parameter(u"Speed", &speed));
  EXPECT_EQ(speed, 2);
  EXPECT_EQ(std::u16string(both->Name()), u"ZoomIn");

  EXPECT_FALSE(Read(u"ZoomIn (Speed: 1", consumed));
  TOwned tail = Read(u"ZoomIn (Speed: 1) and more", consumed);
  ASSERT_TRUE(tail);
  EXPECT_EQ(consumed, 17);
  // Leading lines that do not match are skipped.
  TOwned later = Read(u"garbage\r\nZoomIn (Speed: 1)", consumed);
  ASSERT_TRUE(later);
  EXPECT_EQ(consumed, 26);
}

TEST_F(TextFormTest, MendedValuesReadBack) {
  TOwned action(new TPlxAction(u"X", true));
  const double million = 1e6;
  const double small = 0.05;
  action->SetDoubleParameter(u"M", &million);
  action->SetDoubleParameter(u"S", &small);
  const TPlcRect rect{-5, 2, 3, 4};
  action->SetRectParameter(u"R", &rect);
  const TMediaChannelID channel{-7, u"back", -2};
  action->SetMediaChannelParameter(u"C", &channel);
  const TEventTypeID event_type{-9, u"e"};
  action->SetEventTypeParameter(u"E", &event_type);
  action->SetDataSetParameter(u"D", nullptr, 0);
  const std::u16string text = Text(*action.p);
  EXPECT_EQ(text,
            u"X (C: { -7, -2, \"back\" }, D: {  }, E: { -9, \"e\" }, M: 1.0e+06, R: { -5, 2, 3, 4 }, S: 5.0e-02)");
  TOwned read = Read(text);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Equal(action.p));
  EXPECT_EQ(read->GetParameterType(u"D"), pvtDataSet);
}

TEST_F(TextFormTest, ValueTextsOfEveryType) {
  TPlxParameterValue value;
  const struct {
    std::function<void(TPlxParameterValue&)> set;
    std::u16string text;
  } cases[] = {
      {[](TPlxParameterValue& v) { v.SetBool(true); }, u"1"},
      {[](TPlxParameterValue& v) { v.SetInt64(-1); }, u"-1"},
      {[](TPlxParameterValue& v) { v.SetDouble(1.0); }, u"1"},
      {[](TPlxParameterValue& v) { v.SetDouble(0.5); }, u"0.5"},
      {[](TPlxParameterValue& v) { v.SetDouble(0.0); }, u"0"},
      {[](TPlxParameterValue& v) { v.SetDouble(NAN); }, u"nan"},
      {[](TPlxParameterValue& v) { v.SetString(u"a\"b"); }, u"\"a\"b\""},
      {[](TPlxParameterValue& v) {
         v.SetEventType(TEventTypeID{0, u"door"});
       },
       u"\"door\""},
      {[](TPlxParameterValue& v) {
         v.SetMediaChannel(TMediaChannelID{0, u"", 4});
       },
       u"4"},
      {[](TPlxParameterValue& v) {
         v.SetResource(TResourceID{TPlxGuid{}, u"hall"});
       },
       u"\"hall\""},
      {[](TPlxParameterValue& v) { v.SetTypeOnly(13); }, u"unknown"},
  };
  for (const auto& c : cases) {
    c.set(value);
    EXPECT_EQ(TextFormValue(value), c.text);
  }
}

// Accepts every text and answers one fixed platform text.
class RecordingProductTexts : public TPlxForeignForms {
 public:
  bool TextToText(std::u16string_view text, std::u16string& platform_text) override {
    seen = text;
    platform_text = u"ZoomIn (Speed: 4)";
    return true;
  }
  std::u16string seen;
};

TEST_F(TextFormTest, RecordingProductActionsGoThroughItsLibrary) {
  // A nameless parameter marks the recording product's action: not accepted, no object.
  EXPECT_FALSE(Read(u"X (3)"));
  RecordingProductTexts forms;
  SetForeignForms(&forms);
  int32_t consumed = 0;
  TOwned read = Read(u"X (3) rest", consumed);
  SetForeignForms(nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(forms.seen, u"X (3) rest");
  EXPECT_EQ(std::u16string(read->Name()), u"ZoomIn");
  EXPECT_EQ(consumed, 17);
}

// Texts on which a grammar with ambiguous repetitions backtracks without end
// (found by fuzzing: 400 bytes took a second and then raised the regular
// expression library's complexity error): each reads at once, with the result
// the grammar gives.
TEST_F(TextFormTest, HostileTextsReadWithoutBacktrackingWithoutEnd) {
  std::u16string items;
  for (int i = 0; i < 300; ++i) items += u"{1,2,3,4,5,\"a\"}   ,   ";
  std::u16string unquoted;
  for (int i = 0; i < 1000; ++i) unquoted += u"a=";
  struct Case {
    const char* name;
    std::u16string text;
    bool read;
  };
  const Case cases[] = {
      {"backslashes in an open quote", u"X (A: \"" + std::u16string(5000, u'\\') + u" , B: 1", false},
      {"backslashes in a closed quote", u"X (A: \"" + std::u16string(5001, u'\\') + u"\")", true},
      {"blanks before a name", u"X (" + std::u16string(20000, u' ') + u"A", false},
      {"blanks before a value", u"X (A:" + std::u16string(20000, u' ') + u"1)", true},
      {"an open item list", u"X (L: {" + items + u" x", false},
      {"the fuzzed text", u"ZoomIn (Camera: { \uFFFDZoo\uFFFDZoomIn (Cam , Spee444" + std::u16string(14, u'\\') +
                              u"444444444444, Spee444" + std::u16string(14, u'\\') + u"44444445)", false},
      // A tag's attribute names and unquoted values that a quote cuts short: the
      // tag search must not try every split of them.
      {"a long attribute name in an unclosed tag", u"X (N: \"<a " + std::u16string(3000, u'n') + u"\", B: 1) >", true},
      {"a long unquoted value in an unclosed tag", u"X (N: \"<a b=" + unquoted + u"\", B: 1) >", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t consumed = 0;
    bool read = false;
    EXPECT_NO_THROW(read = static_cast<bool>(Read(c.text, consumed)));
    EXPECT_EQ(read, c.read);
  }
  // The quotes of a tag with several attributes stay in the value.
  TOwned tag = Read(u"X (N: \"<a b=\"1\" c=2 d e = 'x'>t</a>\")");
  ASSERT_TRUE(tag);
  std::u16string markup;
  ASSERT_TRUE(Single(tag, u"N")->Value().AsText(markup));
  EXPECT_EQ(markup, u"<a b=\"1\" c=2 d e = 'x'>t</a>");
  // A lone backslash before the closing quote is still the value's last character.
  TOwned read = Read(u"X (A: \"a\\\")");
  ASSERT_TRUE(read);
  std::u16string text;
  ASSERT_TRUE(Single(read, u"A")->Value().AsText(text));
  EXPECT_EQ(text, u"a\\");
}

// A quoted text of 100,000 backslashes and letters (or escaped quotes) reads at
// once, and as a text of the same shape with 100 of them reads; the
// expressions gave up on such texts with their complexity error.
TEST_F(TextFormTest, LongQuotedTextsReadAsShortOnesOfTheSameShape) {
  struct Shape {
    const char* name;
    std::u16string unit;
    std::u16string tail;
    // A's text for k units, or nothing; B's value 1 is there when `b` is.
    std::function<std::u16string(const std::u16string& units)> a;
    bool b;
  };
  const Shape shapes[] = {
      {"closed", u"\\a", u"\")", [](const std::u16string& units) { return units; }, false},
      {"open, then a parameter", u"\\a", u" , B: 1)", nullptr, true},
      {"escaped quotes, closed", u"\\\"", u"\")", [](const std::u16string& units) { return units; }, false},
      {"escaped quotes, the last one closing", u"\\\"", u", B: 1)",
       [](const std::u16string& units) { return units.substr(0, units.size() - 1); }, true},
  };
  for (const Shape& shape : shapes) {
    for (const int count : {50, 50000}) {
      SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(count));
      std::u16string units;
      for (int i = 0; i < count; ++i) units += shape.unit;
      const std::u16string text = u"X (A: \"" + units + shape.tail;
      const auto start = std::chrono::steady_clock::now();
      int32_t consumed = 0;
      TOwned read = Read(text, consumed);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
      ASSERT_TRUE(read);
      EXPECT_EQ(consumed, static_cast<int32_t>(text.size()));
      EXPECT_EQ(read->Parameters().Count(), (shape.a ? 1u : 0u) + (shape.b ? 1u : 0u));
      if (shape.a) {
        std::u16string a;
        ASSERT_TRUE(Single(read, u"A")->Value().AsText(a));
        EXPECT_EQ(a, shape.a(units));
      }
      if (shape.b) {
        int32_t b = 0;
        EXPECT_TRUE(read->GetInt32Parameter(u"B", &b));
        EXPECT_EQ(b, 1);
      }
    }
  }
}

}  // namespace
}  // namespace PlxPLC
