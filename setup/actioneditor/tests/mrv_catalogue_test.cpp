// The recording product's action catalogue over the action library stand-in,
// the message buffer of libMrvActionsDlgs.so and the conversions of
// libPlxActionsDlgs.so (opened as the setup program opens it).
#include "setup/actioneditor/mrv_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/library_loader.h"
#include "compat/utf8.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/tests/mrv_handle_bytes.h"
#include "setup/actioneditor/text_case.h"

namespace MrvPLC {
namespace {

// The one action of class 9. Its fifteen parameters each have a different type, which lets one
// template exercise every kind of value.
constexpr int32_t kAllTypes = 900;
// AllTypes' parameters by their place.
constexpr size_t kInt32At = 0;
// Up to place 10 a parameter's place equals its type code; from place 11 on, where type 19 stands,
// the two differ.
constexpr size_t kWideStringAt = 4;
constexpr size_t kMediaChannelAt = 8;

std::string Utf8(const std::u16string& text) { return compat::Utf16ToUtf8(text); }

// The current time in milliseconds, shifted by a fixed offset from the system clock's epoch to the
// scale of UTCMilliseconds(), with which the fresh catalogue's moments are compared.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count() +
         11644473600000;
}

// Loads the dialog library once for the whole suite and owns the action handles the tests create.
class MrvCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The final 0 leaves a directory already set in the environment in force; the build's own
    // directory is only the default. It is set before the load so that the loader can find it.
    setenv("HALCYRA_LIB_DIR", PLX_DLGS_LIBRARY_DIR, 0);
    ASSERT_NE(compat::LoadLibrary("libPlxActionsDlgs.so"), nullptr);
  }
  void TearDown() override {
    for (MRVACTIONHANDLE handle : handles_) MrvAct_CloseHandle(handle);
  }
  // Hands the handle over to TearDown(), so a test must not close it itself. Null passes through
  // unrecorded, which leaves the check to the caller.
  MRVACTIONHANDLE Keep(MRVACTIONHANDLE handle) {
    if (handle) handles_.push_back(handle);
    return handle;
  }
  // An AllTypes template: description "door", Int32 7, WideString "x", the channel {77, 4, "Cam"}.
  MRVACTIONHANDLE DoorTemplate(TPlcActionInfoList& list) {
    TPlcActionInfo* all = list.Find(kAllTypes);
    EXPECT_NE(all, nullptr);
    // Values are set on a copy, so the catalogue's own entry stays unfilled and a later
    // FindAndLoad() has something to prove.
    TPlcActionInfo source = *all;
    source.Text = u"door";
    // The flags decide which parameters go into the handle, so all are cleared before the three
    // wanted ones are set.
    for (auto& parameter : source.Parameters) parameter.HasValue = false;
    source.Parameters[kInt32At].HasValue = true;
    source.Parameters[kInt32At].Value.Int32Value = 7;
    source.Parameters[kWideStringAt].HasValue = true;
    source.Parameters[kWideStringAt].Value.WideStringValue = u"x";
    auto& channel = source.Parameters[kMediaChannelAt];
    channel.HasValue = true;
    // A media channel spreads over three fields of one variant: here 77 in the 64-bit field, the
    // channel number 4 in the 32-bit field and the name in the wide string.
    channel.Value.Int64Value = 77;
    channel.Value.Int32Value = 4;
    channel.Value.WideStringValue = u"Cam";
    MRVACTIONHANDLE made = nullptr;
    EXPECT_TRUE(source.CreateHandle(made));
    return Keep(made);
  }

 private:
  std::vector<MRVACTIONHANDLE> handles_;
};

TEST_F(MrvCatalogue, ListsInTheLibrarysOrder) {
  const TPlcActionClassInfoList classes;
  std::vector<int32_t> codes;
  for (const auto& entry : classes.Classes) {
    codes.push_back(entry.ClassCode);
    EXPECT_FALSE(entry.Names.DisplayName.empty());
  }
  // The codes have a gap: 7 and 8 are absent, so a class code cannot serve as an index into the
  // list.
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 9}));
  TPlcActionInfoList all(kMrvAll);
  EXPECT_EQ(static_cast<int32_t>(all.Actions.size()), MrvAct_GetNumberOfActions());
  EXPECT_EQ(Utf8(all.MatchDescription.Names.Name), "Comment");
  // Given a class code instead of kMrvAll, the list holds only that class's actions.
  const TPlcActionInfoList test(9);
  ASSERT_EQ(test.Actions.size(), 1u);
  EXPECT_EQ(test.Actions[0].ActionCode, kAllTypes);
  EXPECT_EQ(Utf8(test.Actions[0].Names.Name), "AllTypes");
  // An unknown code and a null handle both give null rather than an exception.
  EXPECT_EQ(all.Find(4711), nullptr);
  EXPECT_EQ(all.FindAndLoad(nullptr), nullptr);
}

TEST_F(MrvCatalogue, AFreshCatalogueHoldsNoValuesTheBuildMomentAndNullGuids) {
  // The two readings enclose the constructor, so a moment taken while the catalogue is built must
  // lie between them.
  const int64_t before = NowMs();
  TPlcActionInfoList all(kMrvAll);
  const int64_t after = NowMs();
  const TPlcActionInfo* types = all.Find(kAllTypes);
  ASSERT_NE(types, nullptr);
  std::vector<int32_t> kinds;
  for (const auto& parameter : types->Parameters) kinds.push_back(parameter.Value.Type);
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 100, 101, 102}));
  for (const auto& action : all.Actions) {
    for (const auto& parameter : action.Parameters) {
      EXPECT_FALSE(parameter.HasValue);
      if (parameter.Value.Type == kMrvDateTime) {
        const auto ms = static_cast<int64_t>(parameter.Value.DateTimeValue.UTCMilliseconds());
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after + 1) << "rounded to the millisecond";
      }
      if (parameter.Value.Type == kMrvGuid || parameter.Value.Type == kMrvResource) {
        const TPlxGuid null{};
        EXPECT_EQ(std::memcmp(&parameter.Value.GuidValue, &null, sizeof null), 0);
      }
    }
  }
}

// In a process that has loaded libMrvActionsDlgs.so the display names are the
// texts it installed into the action library.
TEST_F(MrvCatalogue, EnumerationLookUps) {
  const TPlcEnumValuesInfo table;
  std::vector<std::u16string> modes;
  // Starts at -1, so the text of value v is at modes[v + 1]. The text for -1 is collected but not
  // required to be non-empty.
  for (int32_t value = -1; value <= 2; ++value) {
    modes.push_back(table.GetText(10, value));
    if (value >= 0) {
      EXPECT_FALSE(modes.back().empty()) << value;
    }
  }
  // modes[2] belongs to value 1. The text is passed in upper case and still found, for the
  // enumeration as well as for the booleans.
  EXPECT_EQ(table.GetValue(10, UpperCaseText(modes[2])), 1);
  EXPECT_EQ(table.GetValue(kMrvBool, UpperCaseText(table.GetText(kMrvBool, 1))), 1);
  // The two directions fail differently: a value without a text gives an empty string, while a
  // text without a value throws.
  EXPECT_EQ(table.GetText(10, 7), u"");
  try {
    table.GetValue(10, u"Duplicate");
    FAIL() << "no refusal";
  } catch (const TPlcConversionException& refusal) {
    EXPECT_EQ(refusal.Type, 10);
    EXPECT_EQ(Utf8(refusal.Text), "Duplicate");
    // The refusal lists all four texts, from value -1 to 2, so a caller can show what would have
    // been accepted.
    EXPECT_EQ(refusal.AllowedTexts, modes) << "in the order of the values";
  }
}

TPlcParameterVariant Variant(MrvParameterType type) {
  TPlcParameterVariant value;
  value.Type = type;
  return value;
}

TEST_F(MrvCatalogue, ValuesShown) {
  const TPlcEnumValuesInfo table;
  TPlcParameterVariant number = Variant(kMrvInt32);
  number.Int32Value = -5;
  EXPECT_EQ(Utf8(ParameterValueToText(number, &table)), "-5");
  // Reals are shown with six significant digits: 1234567 is rounded to 1.23457e+06, so the text of
  // a real may not read back to the same value.
  for (const auto& [value, shown] : std::vector<std::pair<double, const char*>>{
           {0.1, "0.1"}, {1234567, "1.23457e+06"}, {0.5, "0.5"}}) {
    TPlcParameterVariant real = Variant(kMrvDouble);
    real.DoubleValue = value;
    EXPECT_EQ(Utf8(ParameterValueToText(real, &table)), shown);
  }
  TPlcParameterVariant flag = Variant(kMrvBool);
  flag.BoolValue = true;
  EXPECT_EQ(ParameterValueToText(flag, &table), table.GetText(kMrvBool, 1));
  EXPECT_FALSE(table.GetText(kMrvBool, 1).empty());
  // Without a table there are no display names, and the boolean falls back to its number.
  EXPECT_EQ(Utf8(ParameterValueToText(flag, nullptr)), "1");
  TPlcParameterVariant parts = Variant(kMrvInt16x4);
  // Part n occupies the 16 bits from bit 16 * n, with the first part lowest. The third and fourth
  // are widened to 64 bits first, because shifting a 32-bit int that far is undefined.
  parts.Int64Value = 1 | (2 << 16) | (int64_t{3} << 32) | (int64_t{4} << 48);
  EXPECT_EQ(Utf8(ParameterValueToText(parts, &table)), "1 2 3 4");
  TPlcParameterVariant mode = Variant(10);
  mode.EnumValue = 2;
  EXPECT_EQ(ParameterValueToText(mode, &table), table.GetText(10, 2));
  EXPECT_FALSE(table.GetText(10, 2).empty());
  // An entry list without content is shown as one entry of five zeros and an empty text.
  EXPECT_EQ(Utf8(ParameterValueToText(Variant(kMrvEntryList), &table)), "0 0 0 0 0 ''");
}

TEST_F(MrvCatalogue, TextsRead) {
  TPlcParameterVariant number = Variant(kMrvInt32);
  // Reading takes the leading number and ignores the rest, so "12abc" gives 12 without a refusal.
  ParameterTextToValue(number, u"12abc", nullptr);
  EXPECT_EQ(number.Int32Value, 12);
  TPlcParameterVariant big = Variant(kMrvInt64);
  big.Int64Value = 33;
  ParameterTextToValue(big, u"abc", nullptr);
  // With no leading number the variant keeps its earlier value; it is not reset to 0.
  EXPECT_EQ(big.Int64Value, 33);
  TPlcParameterVariant real = Variant(kMrvDouble);
  ParameterTextToValue(real, u"1.5e3x", nullptr);
  EXPECT_EQ(real.DoubleValue, 1500);
  TPlcParameterVariant parts = Variant(kMrvInt16x4);
  ParameterTextToValue(parts, u"65535 0 0 0", nullptr);
  // Each part is a signed 16-bit number, so 65535 is accepted and wraps to -1.
  EXPECT_EQ(Utf8(ParameterValueToText(parts, nullptr)), "-1 0 0 0");
  // These four types are held as text. They refuse a double quote but take a single one, and the
  // same variant is usable again after a refusal.
  for (MrvParameterType type : {kMrvString, kMrvWideString, kMrvEventType, kMrvResource}) {
    TPlcParameterVariant text = Variant(type);
    try {
      ParameterTextToValue(text, u"a\"b", nullptr);
      ADD_FAILURE() << "no refusal for " << type;
    } catch (const TPlcConversionException& refusal) {
      EXPECT_EQ(refusal.Type, type);
      // Unlike an enumeration, these types have no fixed set of texts to offer.
      EXPECT_TRUE(refusal.AllowedTexts.empty());
    }
    ParameterTextToValue(text, u"it's", nullptr);
    EXPECT_EQ(Utf8(ParameterValueToText(text, nullptr)), "it's");
  }
  TPlcParameterVariant apples = Variant(kMrvString);
  ParameterTextToValue(apples, u"\u00c4pfel", nullptr);
  // A kMrvString value is stored as UTF-8: the one UTF-16 unit U+00C4 becomes the two bytes C3 84,
  // and showing it converts back.
  EXPECT_EQ(apples.StringValue, "\xC3\x84" "pfel");
  EXPECT_EQ(ParameterValueToText(apples, nullptr), u"\u00c4pfel");
}

TEST_F(MrvCatalogue, EntryLists) {
  // Each entry is five numbers and a text in single quotes. The list is stored in a normal form:
  // 65535 wraps to -1, extra commas and blanks collapse, and reading stops at a missing comma. If
  // not even the first entry is complete, one zero entry is stored.
  const struct {
    std::u16string text;
    const char* stored;
  } cases[] = {
      {u"1 2 3 4 5 'a', 6 7 8 9 10 'b'", "1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
      {u"65535 0 0 0 7 'x'", "-1 0 0 0 7 'x'"},
      {u"1 2 3 4 5 'a',,  6 7 8 9 10 'b'", "1 2 3 4 5 'a', 6 7 8 9 10 'b'"},
      {u"1 2 3 4 5 'a' 6 7 8 9 10 'b'", "1 2 3 4 5 'a'"},
      {u"abc", "0 0 0 0 0 ''"},
      {u"1 2 3 4 5", "0 0 0 0 0 ''"},
  };
  for (const auto& c : cases) {
    TPlcParameterVariant list = Variant(kMrvEntryList);
    ParameterTextToValue(list, c.text, nullptr);
    EXPECT_EQ(Utf8(list.WideStringValue), c.stored) << Utf8(c.text);
  }
}

TEST_F(MrvCatalogue, TemplatesRoundTrip) {
  TPlcActionInfoList all(kMrvAll);
  MRVACTIONHANDLE source = DoorTemplate(all);
  ASSERT_NE(source, nullptr);
  // Finds the entry by the action code in the handle and fills it in place. The pointer leads into
  // the catalogue, so the changes made through it below alter the catalogue's own entry.
  TPlcActionInfo* entry = all.FindAndLoad(source);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Utf8(entry->Text), "door");
  for (size_t i = 0; i < entry->Parameters.size(); ++i)
    EXPECT_EQ(entry->Parameters[i].HasValue, i == kInt32At || i == kWideStringAt || i == kMediaChannelAt) << i;
  EXPECT_EQ(entry->Parameters[kInt32At].Value.Int32Value, 7);
  TPlcParameterInfo& channel = entry->Parameters[kMediaChannelAt];
  // A plain number replaces only the channel number; the 77 and "Cam" loaded from the source
  // remain, as the byte comparison below confirms.
  ParameterTextToValue(channel.Value, u"9", nullptr);
  MRVACTIONHANDLE made = nullptr;
  ASSERT_TRUE(entry->CreateHandle(made));
  Keep(made);
  // The source's bytes with the channel number 4 made 9.
  TPlcActionInfo expected = *entry;
  expected.Parameters[kMediaChannelAt].Value.Int32Value = 4;
  MRVACTIONHANDLE four = nullptr;
  ASSERT_TRUE(expected.CreateHandle(four));
  Keep(four);
  // Putting the 4 back gives the source's exact bytes, so loading and rebuilding a template loses
  // nothing.
  EXPECT_EQ(MrvHandleBytes(four), MrvHandleBytes(source));
  std::vector<uint8_t> nine = MrvHandleBytes(source);
  std::vector<uint8_t> madeBytes = MrvHandleBytes(made);
  ASSERT_EQ(nine.size(), madeBytes.size());
  size_t differing = 0;
  // Each comparison adds 0 or 1. Both 4 and 9 fit in a single byte, so changing one to the other
  // may alter only one position.
  for (size_t i = 0; i < nine.size(); ++i) differing += nine[i] != madeBytes[i];
  EXPECT_EQ(differing, 1u) << "only the number";

  // An action of another code changes nothing.
  const std::vector<int32_t> zeros(static_cast<size_t>(MrvAct_GetNumberOfActionParameters(25)), 0);
  MRVACTIONHANDLE other = Keep(MrvActTest_Create(25, zeros.data(), static_cast<int32_t>(zeros.size())));
  ASSERT_NE(other, nullptr);
  const std::u16string text = entry->Text;
  // The action codes are compared before anything is written: 25 does not match 900, so the text
  // and the flags stay as they were.
  EXPECT_FALSE(entry->LoadValues(other));
  EXPECT_EQ(entry->Text, text);
  EXPECT_TRUE(entry->Parameters[kInt32At].HasValue);

  // A template without the WideString clears its flag and keeps its value.
  TPlcActionInfo without = *entry;
  without.Parameters[kWideStringAt].HasValue = false;
  MRVACTIONHANDLE lacking = nullptr;
  ASSERT_TRUE(without.CreateHandle(lacking));
  Keep(lacking);
  EXPECT_TRUE(entry->LoadValues(lacking));
  EXPECT_FALSE(entry->Parameters[kWideStringAt].HasValue);
  // The old value survives behind a cleared flag, so code must test HasValue before it uses Value.
  EXPECT_EQ(Utf8(entry->Parameters[kWideStringAt].Value.WideStringValue), "x");
}

TEST_F(MrvCatalogue, ALongBinaryFormIsStoredWithASecondCall) {
  TPlcActionInfoList all(kMrvAll);
  TPlcActionInfo entry = *all.Find(kAllTypes);
  // The first call offers room for 240 bytes. A text of 200 characters needs more and forces a
  // second call, while one of 20 fits at once.
  for (const auto& [length, calls] : std::vector<std::pair<size_t, int32_t>>{{200, 2}, {20, 1}}) {
    entry.Parameters[kWideStringAt].HasValue = true;
    entry.Parameters[kWideStringAt].Value.WideStringValue = std::u16string(length, u'w');
    MRVACTIONHANDLE made = nullptr;
    ASSERT_TRUE(entry.CreateHandle(made));
    Keep(made);
    // Forgets the rooms recorded so far, so that the count below covers StoreActionToBytes()
    // alone.
    MrvActTest_ClearBinRooms();
    std::vector<uint8_t> bytes;
    const int32_t size = StoreActionToBytes(bytes, made);
    int32_t rooms[16] = {};
    EXPECT_EQ(MrvActTest_BinRooms(rooms, 16), calls) << length;
    EXPECT_EQ(rooms[0], 240);
    // The returned size says how many bytes are valid. The buffer may be longer, so only that much
    // of it is compared.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), MrvHandleBytes(made));
    if (calls == 2) {
      EXPECT_GT(size, 240);
    }
  }
}

TEST_F(MrvCatalogue, TheModuleStartUpInstallsTheMirraneCatalogue) {
  // The parts have to be registered before the start-up, which builds the catalogues from them.
  RegisterMrvCatalogueParts();
  ActionEditorStartup();
  ASSERT_NE(MrvActionClasses(), nullptr);
  ASSERT_NE(MrvActions(), nullptr);
  ASSERT_NE(MrvEnumValues(), nullptr);
  IForeignActionCatalogue& mirrane = ForeignCatalogues().Mirrane();
  EXPECT_EQ(mirrane.Actions().size(), MrvActions()->Actions.size());
  EXPECT_EQ(mirrane.Classes().size(), 7u);
  EXPECT_EQ(mirrane.ActionClassOf(kAllTypes), 9);
  // An unknown action code gives no class at all, not a class code of 0.
  EXPECT_EQ(mirrane.ActionClassOf(4711), std::nullopt);
  ActionEditorShutdown();
  EXPECT_EQ(MrvActions(), nullptr);
  // After the shutdown the catalogue is fetched afresh and is still there to ask, but it lists no
  // actions.
  EXPECT_TRUE(ForeignCatalogues().Mirrane().Actions().empty());
  // The builders outlive the fixture, so all of them are cleared to keep later tests in the same
  // process from starting with these parts.
  for (int i = 0; i < kModulePartCount; ++i) SetModulePartBuilder(static_cast<TModulePart>(i), nullptr);
}

}  // namespace
}  // namespace MrvPLC
