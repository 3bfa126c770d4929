// The working copy of the settings in the registry.
#include <gtest/gtest.h>

#include "compat/registry.h"
#include "tools/tavitext/reg_storage.h"
#include "tools/tavitext/tests/transfer_test_support.h"

using namespace tavitext;
using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;
using tavitext_test::TTransferTest;

namespace {

// The section's values as "name=data" lines, in the registry's order.
std::string SectionValues(const std::string& section) {
  RegistryKey key;
  if (RegistryKey::Open(RegistryHive::kLocalMachine, "Software\\Quandrel\\TaviText\\" + section, &key) !=
      RegistryStatus::kOk)
    return "(missing)";
  std::vector<compat::RegistryValue> values;
  key.EnumValues(&values);
  std::string out;
  for (const auto& value : values) out += value.name + "=" + value.data + "\n";
  return out;
}

RegistryKey SectionKey(const std::string& section) {
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kLocalMachine, "Software\\Quandrel\\TaviText\\" + section, &key),
            RegistryStatus::kOk);
  return key;
}

}  // namespace

class TRegistryCopyTest : public TTransferTest {
 protected:
  int SaveCopy() {
    m_module.UseRegistry = true;
    return m_module.Save();
  }
  int OpenCopy() {
    m_module.UseRegistry = true;
    return m_module.Load();
  }
};

TEST_F(TRegistryCopyTest, ASavedSectionReplacesTheFormerOneWhole) {
  m_document.New();
  m_document.List(TableInputText).Entry(2).Text->SetText("Lobby");
  m_document.List(TableInputText).Entry(7).Text->SetText("Yard");
  m_document.List(TableOutputGroup).Entry(0).Group->SecondGroup = true;
  ASSERT_EQ(SaveCopy(), 0);
  EXPECT_EQ(SectionValues("Input Text"), "0003=Lobby\n0008=Yard\n");
  EXPECT_EQ(SectionValues("Output Group"), "0001=2\n");
  EXPECT_EQ(SectionValues("Alarm Text"), "");
  EXPECT_EQ(SectionValues("Options"),
            "Input Size=32\nOutput Size=32\nDate=%D.%M.%Y\nTime=%h:%m:%s\nVideo Loss=Video loss on input %I\n"
            "Sync Test=Sync Test\n");
  const std::string positions = SectionValues("Positions");
  EXPECT_EQ(std::count(positions.begin(), positions.end(), '\n'), 112);
  EXPECT_EQ(positions.substr(0, 23), "Input I1OA Active=true\n");

  m_document.List(TableInputText).Entry(2).Text->SetText("");
  m_document.List(TableOutputGroup).Entry(0).Group->SecondGroup = false;
  ASSERT_EQ(SaveCopy(), 0);
  EXPECT_EQ(SectionValues("Input Text"), "0008=Yard\n");
  EXPECT_EQ(SectionValues("Output Group"), "");

  TTextTableDocument read;
  TIOModule module(read);
  module.UseRegistry = true;
  ASSERT_EQ(module.Load(), 0);
  EXPECT_EQ(read.List(TableInputText).Entry(7).Text->Text(), "Yard");
  EXPECT_EQ(read.List(TableInputText).Entry(2).Text->Text(), "");
  EXPECT_EQ(read.List(TableInputText).Count(), 32);
  EXPECT_EQ(read.List(TableMacroText).Count(), 100);
}

TEST_F(TRegistryCopyTest, ReadsValuesInTheRegistrysOrderAndSkipsOtherKeys) {
  m_document.New();
  ASSERT_EQ(SaveCopy(), 0);
  const RegistryKey inputs = SectionKey("Input Text");
  inputs.WriteString("0000", "zero");
  inputs.WriteString("0033", "beyond");
  inputs.WriteString("abc", "letters");
  inputs.WriteString("0004", "four");
  inputs.WriteString("0005", "a=b");
  ASSERT_EQ(OpenCopy(), 0);
  const TTableList& list = m_document.List(TableInputText);
  ASSERT_EQ(list.Count(), 32);
  EXPECT_EQ(list.Entry(3).Text->Text(), "four");
  EXPECT_EQ(list.Entry(4).Text->Text(), "a=b");
  for (int i = 0; i < list.Count(); ++i)
    if (i != 3 && i != 4) {
      EXPECT_EQ(list.Entry(i).Text->Text(), "") << i;
    }
  EXPECT_EQ(list.Entry(0).Text->Text(), "");
}

TEST_F(TRegistryCopyTest, AValueThatIsNoStringEndsTheLoadWithInvalidData) {
  m_document.New();
  m_document.List(TableAlarmText).Entry(0).Text->SetText("before");
  ASSERT_EQ(SaveCopy(), 0);
  const RegistryKey alarms = SectionKey("Alarm Text");
  alarms.WriteDword("0002", 7);
  alarms.WriteString("0003", "after");
  ASSERT_EQ(OpenCopy(), 13);
  const TTableList& list = m_document.List(TableAlarmText);
  EXPECT_EQ(list.Entry(0).Text->Text(), "before");
  EXPECT_EQ(list.Entry(2).Text->Text(), "");
  EXPECT_FALSE(list.InUpdate());
}

TEST_F(TRegistryCopyTest, AMissingCopyGivesFileNotFound) {
  m_document.New();
  m_document.List(TableInputText).Entry(0).Text->SetText("kept");
  EXPECT_EQ(OpenCopy(), 2);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "kept");
  // A missing table section, as in a file.
  ASSERT_EQ(SaveCopy(), 0);
  ASSERT_EQ(RegistryKey::DeleteTree(RegistryHive::kLocalMachine, SectionKeyPath("Output Text")), RegistryStatus::kOk);
  m_document.List(TableOutputGroup).Entry(0).Group->SecondGroup = true;
  EXPECT_EQ(OpenCopy(), 2);
  EXPECT_TRUE(m_document.List(TableOutputGroup).Entry(0).Group->SecondGroup);
}

TEST_F(TRegistryCopyTest, FullTablesOf4096InputsGoThereAndBack) {
  m_document.New();
  m_document.InputSize = 4096;
  for (const int kind : {TableInputText, TableAlarmText, TableInputGroup}) m_document.List(kind).Resize(4096);
  for (int i = 0; i < 4096; ++i) {
    m_document.List(TableInputText).Entry(i).Text->SetText("Input " + std::to_string(i + 1));
    m_document.List(TableAlarmText).Entry(i).Text->SetText("Alarm " + std::to_string(i + 1));
    m_document.List(TableInputGroup).Entry(i).Group->SecondGroup = i % 2 == 1;
  }
  ASSERT_EQ(SaveCopy(), 0);
  TTextTableDocument read;
  TIOModule module(read);
  module.UseRegistry = true;
  ASSERT_EQ(module.Load(), 0);
  ASSERT_EQ(read.InputSize, 4096);
  for (const int i : {0, 1, 2047, 4095}) {
    EXPECT_EQ(read.List(TableInputText).Entry(i).Text->Text(), "Input " + std::to_string(i + 1));
    EXPECT_EQ(read.List(TableAlarmText).Entry(i).Cell, "Alarm " + std::to_string(i + 1));
    EXPECT_EQ(read.List(TableInputGroup).Entry(i).Group->SecondGroup, i % 2 == 1);
  }
  EXPECT_EQ(SectionValues("Input Group").substr(0, 14), "0002=2\n0004=2\n");
}

TEST(RegistryErrorCode, GivesTheWindowsNumbers) {
  EXPECT_EQ(RegistryErrorCode(RegistryStatus::kOk), 0);
  EXPECT_EQ(RegistryErrorCode(RegistryStatus::kNotFound), 2);
  EXPECT_EQ(RegistryErrorCode(RegistryStatus::kWrongType), 13);
  EXPECT_EQ(RegistryErrorCode(RegistryStatus::kBadFile), 13);
  EXPECT_EQ(RegistryErrorCode(RegistryStatus::kBadArgument), 87);
}
