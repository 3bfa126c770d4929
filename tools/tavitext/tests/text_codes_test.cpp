// The codes of a text: the code test, the preview expansion with its verdict,
// and the test for references to macros that hold codes.
#include <gtest/gtest.h>

#include <string>

#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/table_list.h"
#include "tools/tavitext/text_codes.h"

using namespace tavitext;

namespace {

// 29 February 2024, 23:59:07.
compat::CalendarTime LeapNight() {
  compat::CalendarTime now;
  now.year = 2024;
  now.month = 2;
  now.day = 29;
  now.hour = 23;
  now.minute = 59;
  now.second = 7;
  return now;
}

// Holds 100 macros, all empty until a test sets them. SetMacro takes the number as it stands in a
// text, counted from 1, so macro 7 is Entry(6). The fixed time from LeapNight makes the expanded
// dates predictable.
class TextCodes : public ::testing::Test {
 protected:
  TextCodes() { m_macros.Resize(100); }
  void SetMacro(int number, const std::string& text) { m_macros.Entry(number - 1).Text->SetText(text); }
  TTextExpansion Expand(const std::string& text) { return ExpandText(text, LeapNight(), m_macros); }

  TTableList m_macros{TableMacroText};
};

// A reference is five characters, "%", three for the number and "%", with a value of at most 100.
// A sign may take the place of a digit, a space may not. Letters count by case, so "%s" is a code
// and "%S" is none. In "%x %I" the first sign decides, and the later "%I" is not reached.
TEST_F(TextCodes, OnlyTheFirstPercentSignIsLookedAt) {
  const struct {
    const char* text;
    bool code;
  } cases[] = {
      {"%I", true},       {"Cam %O", true},   {"%M", true},     {"%s", true},      {"%S", false},
      {"%007%", true},    {"%100%", true},    {"%101%", false}, {"%-01%", true},   {"%+07%", true},
      {"% 07%", false},   {"%07 %", false},   {"%abc%", false}, {"%12", false},    {"%007", false},
      {"%x %I", false},   {"50\\%", false},   {"no code", false}, {"", false},     {"%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasTextCode(c.text), c.code) << c.text;
}

TEST_F(TextCodes, ThePreviewExpandsTheCodesAndJudgesWhatIsLeft) {
  SetMacro(7, "Gate");
  SetMacro(8, "50\\%");
  const struct {
    const char* text;
    const char* preview;
    bool invalid;
  } cases[] = {
      {"50\\%", "50%", false},
      {"50%", "50%", true},
      {"a\\b", "a\\b", true},
      {"%D.%M.%Y", "29.02.24", false},
      {"%h:%m:%s", "23:59:07", false},
      {"%I", "0000", false},
      {"In %I out %O", "In 0000 out 0000", false},
      {"%x %I", "%x %I", true},          // a stray first "%" keeps the codes after it
      {"%I %x", "0000 %x", true},
      {"Cam %007%", "Cam Gate", false},
      {"%007%%007%", "GateGate", false},
      {"%000%", "%000%", true},          // a reference to no macro is a stray "%"
      {"%-01% %I", "%-01% %I", true},
      {"%101%", "%101%", true},
      {"%008%", "50\\%", true},          // the macro's "\" is not a code of the text
      {"\\%%I\\%", "%0000%", false},
      {"\xc3\x84 %Y", "\xc3\x84 24", false},
  };
  for (const auto& c : cases) {
    const TTextExpansion expansion = Expand(c.text);
    EXPECT_EQ(expansion.Expanded, c.preview) << c.text;
    EXPECT_EQ(expansion.Invalid, c.invalid) << c.text;
    EXPECT_FALSE(expansion.MacroWithCodes) << c.text;
  }
  EXPECT_EQ(TextLength(Expand("%D.%M.%Y").Expanded), 8);
}

TEST_F(TextCodes, AMacroWithCodesStopsTheExpansionAndAnEmptyOneExpandsToNothing) {
  SetMacro(7, "Gate %I");
  const TTextExpansion stopped = Expand("%I Cam %007%");
  EXPECT_TRUE(stopped.MacroWithCodes);
  EXPECT_TRUE(stopped.Invalid);
  // What stands before the reference is already expanded, and the rest stays as typed from the
  // reference on.
  EXPECT_EQ(stopped.Expanded, "0000 Cam %007%");
  SetMacro(7, "");
  const TTextExpansion deleted = Expand("Cam %007%");
  EXPECT_FALSE(deleted.MacroWithCodes);
  EXPECT_FALSE(deleted.Invalid);
  // An empty macro is a valid reference: its five characters vanish and the blank before them
  // stays.
  EXPECT_EQ(deleted.Expanded, "Cam ");
}

TEST_F(TextCodes, AMacroEndingInPercentThatMakesAReferenceWithTheRestStillEnds) {
  // "%0" completes to "%001%" with what follows, every round one character less.
  SetMacro(1, "%0");
  // Each round puts "%0" in place of the leading "%001%", and the following "01%" completes it to
  // a reference again. The length goes 14, 11, 8, 5 and then 2, where the "%0" left over is a
  // stray sign.
  const TTextExpansion expansion = Expand("%001%01%01%01%");
  EXPECT_EQ(expansion.Expanded, "%0");
  EXPECT_TRUE(expansion.Invalid);
}

TEST_F(TextCodes, TheExpansionStopsOnceThePreviewIsLongerThanAsked) {
  // The last argument is the greatest length that still fits: 24 characters pass, 25 do not.
  const auto expand = [this](const std::string& text) { return ExpandText(text, LeapNight(), m_macros, 24); };
  EXPECT_FALSE(expand(std::string(24, 'x')).TooLong);
  EXPECT_TRUE(expand(std::string(25, 'x')).TooLong);
  EXPECT_FALSE(expand("%I%I%I%I%I%I").TooLong) << "six codes of four characters";
  std::string codes;
  for (int n = 0; n < 80000; ++n) codes += "%I";
  const TTextExpansion many = expand(codes);
  EXPECT_TRUE(many.TooLong);
  // The result is cut one character past the limit, even inside a code: seven codes would give 28
  // zeros, but 25 are enough to know that the text is too long.
  EXPECT_EQ(many.Expanded, std::string(25, '0'));
  // References to an empty macro take their five characters away: a long text can fit.
  std::string references;
  // Macro 1 was never set and is empty, so 150000 typed characters expand to nothing. The length
  // of the typed text therefore cannot decide whether the preview fits.
  for (int n = 0; n < 30000; ++n) references += "%001%";
  const TTextExpansion empty = expand(references + "Cam %I");
  EXPECT_FALSE(empty.TooLong);
  EXPECT_FALSE(empty.Invalid);
  EXPECT_EQ(empty.Expanded, "Cam 0000");
  EXPECT_FALSE(RefersToMacroWithCodes(references, m_macros));
}

// Unlike HasTextCode, this search goes on after a stray sign and after a reference to a macro
// without codes. In "%000%007%" the closing sign of the first group also opens "%007%", so the
// search may not skip the whole group when it names no macro.
TEST_F(TextCodes, ReferencesToMacrosWithCodesAreFoundAfterStraySigns) {
  SetMacro(7, "Gate %I");
  SetMacro(9, "Door");
  const struct {
    const char* text;
    bool refers;
  } cases[] = {
      {"%007%", true},     {"Cam %009%", false}, {"%x%007%", true},  {"%000%007%", true},
      {"%009%%007%", true}, {"%007", false},     {"50%", false},     {"", false},
      {"% 07%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RefersToMacroWithCodes(c.text, m_macros), c.refers) << c.text;
}

}  // namespace
