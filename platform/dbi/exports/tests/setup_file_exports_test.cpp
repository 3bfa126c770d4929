// The registry exports of setup files, clones, marks, XML and resource
// deletion, on registry objects entered in the configuration tree handle list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "compat/tests/temp_dir.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/tests/registry_handles.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace {

using Zantor::TPlxRegNode;

constexpr int32_t kSetu = 0x55544553;
constexpr int32_t kXset = 0x54455358;

ExportLastError Last() { return LastExportError(); }

class SetupFileExportsTest : public RegistryHandlesTest {
 protected:
  std::string Path(const char* name) const { return dir_ / name; }
  std::u16string WidePath(const char* name) const { return Zantor::Utf8ToWide(Path(name)); }

  // A consistent file of the small tree with the magic and tag given.
  std::u16string File(const char* name, const char* magic, int32_t tag) {
    Zantor::TPlxRegistry tree;
    tree.GetNode("/A", true)->WriteInt32("X", 10);
    std::string bytes = Zantor::SetupFileBytes(Zantor::TreeBytes(tree), tag);
    std::memcpy(bytes.data(), magic, 4);
    const uint32_t crc = SetupFileCrc(bytes.data(), 508);
    std::memcpy(bytes.data() + 508, &crc, 4);
    Zantor::WriteFileBytes(Path(name), bytes);
    return WidePath(name);
  }

  compat::testing::TempDir dir_;
};

TEST_F(SetupFileExportsTest, OnlyPlxrFilesAreLoadedByLoadFile) {
  SetupPointer setup;
  const uint32_t handle = NewRegistry(&setup);
  const std::u16string other = File("other.set", "ABCD", 77);
  int32_t tag = -5;
  ASSERT_TRUE(PlxRegistry_LoadFileW(handle, other.c_str(), &tag, false));
  EXPECT_EQ(tag, -5);
  EXPECT_EQ(setup->GetNode("/A"), nullptr);

  int32_t magic = 0;
  ASSERT_TRUE(PlxRegistry_LoadCustomFile(handle, other.c_str(), &magic, &tag, false));
  EXPECT_EQ(magic, 0x44434241);  // "ABCD"
  EXPECT_EQ(tag, 77);
  EXPECT_EQ(setup->GetNode("/A")->ReadInt32("X"), 10);

  // A "PLXR" file through the A form.
  const uint32_t second = NewRegistry(&setup);
  File("plxr.set", "PLXR", kSetu);
  ASSERT_TRUE(PlxRegistry_LoadFileA(second, Path("plxr.set").c_str(), &tag, true));
  EXPECT_EQ(tag, kSetu);
  EXPECT_TRUE(setup->GetNode("/A")->Modified());
}

TEST_F(SetupFileExportsTest, LoadSpecificFileNeedsMagicAndTag) {
  SetupPointer setup;
  const uint32_t handle = NewRegistry(&setup);
  const std::u16string path = File("specific.set", "PLXR", kSetu);
  bool loaded = true;
  ASSERT_TRUE(PlxRegistry_LoadSpecificFile(handle, path.c_str(), 0x52584C50, kXset, &loaded, false));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(setup->GetNode("/A"), nullptr);
  ASSERT_TRUE(PlxRegistry_LoadSpecificFile(handle, path.c_str(), 0x41424344, kSetu, &loaded, false));
  EXPECT_FALSE(loaded);
  ASSERT_TRUE(PlxRegistry_LoadSpecificFile(handle, path.c_str(), 0x52584C50, kSetu, &loaded, false));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(setup->GetNode("/A")->ReadInt32("X"), 10);
  EXPECT_EQ(setup->FileTag(), kSetu);
}

TEST_F(SetupFileExportsTest, LoadAndConvertCarriesIdsOverOnlyForSetupTags) {
  // The reference's module S1 numbers its input 0000 as 7; the file's says 3.
  SetupPointer reference;
  const uint32_t reference_handle = NewRegistry(&reference);
  TPlxRegNode* module = reference->GetNode("/Hardware/HardwareModules/M", true);
  module->WriteString("serialnumber", "S1");
  module->GetSubNode("Inputs", true)->GetSubNode("0000", true)->WriteInt32("id", 7);
  CPlxCommonRegistry saved;
  TPlxRegNode* file_module = saved.GetNode("/Hardware/HardwareModules/M", true);
  file_module->WriteString("serialnumber", "S1");
  file_module->GetSubNode("Inputs", true)->GetSubNode("0000", true)->WriteInt32("id", 3);
  for (const int32_t file_tag : {kXset, kSetu, 0x7FFFFFFF}) {
    SCOPED_TRACE(file_tag);
    saved.SaveToFile(Path("convert.set"), file_tag);
    SetupPointer setup;
    const uint32_t handle = NewRegistry(&setup);
    int32_t tag = 0;
    bool converted = true;
    ASSERT_TRUE(PlxRegistry_LoadAndConvertFileW(handle, WidePath("convert.set").c_str(), &tag, &converted, false,
                                                reference_handle))
        << Last().message;
    EXPECT_EQ(tag, file_tag);
    const bool convert = file_tag != 0x7FFFFFFF;
    EXPECT_EQ(converted, convert);
    EXPECT_EQ(setup->GetNode("/Hardware/HardwareModules/M/Inputs/0000")->ReadInt32("id"), convert ? 7 : 3);
  }
}

TEST_F(SetupFileExportsTest, SaveThenLoadIntoAClearedRegistry) {
  SetupPointer source;
  const uint32_t handle = NewRegistry(&source);
  for (int i = 0; i < 50; ++i) source->GetNode(("/N" + std::to_string(i)).c_str(), true)->WriteInt32("V", i);
  const std::string before = Zantor::TreeBytes(*source);
  ASSERT_TRUE(PlxRegistry_SaveFileW(handle, WidePath("saved.set").c_str(), 0x7FFFFFFF));
  EXPECT_FALSE(source->GetNode("/N3")->Modified());
  struct stat st{};
  ASSERT_EQ(stat(Path("saved.set").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(PlxRegistry_SaveFileA(handle, Path("saved_a.set").c_str(), kSetu));

  SetupPointer target;
  const uint32_t loaded = NewRegistry(&target);
  int32_t tag = 0;
  ASSERT_TRUE(PlxRegistry_LoadFileW(loaded, WidePath("saved.set").c_str(), &tag, false));
  EXPECT_EQ(tag, 0x7FFFFFFF);
  EXPECT_EQ(Zantor::TreeBytes(*target), before);
  target->Clear();
  ASSERT_TRUE(PlxRegistry_LoadFileA(loaded, Path("saved_a.set").c_str(), &tag, false));
  EXPECT_EQ(tag, kSetu);
  EXPECT_EQ(Zantor::TreeBytes(*target), before);
}

TEST_F(SetupFileExportsTest, FileErrorsComeBeforeTheHandleAndSavesNeedTheHandle) {
  const uint32_t unknown = 0x7FFF0001;
  int32_t tag = 0;
  EXPECT_FALSE(PlxRegistry_LoadFileW(unknown, WidePath("none.set").c_str(), &tag, false));
  EXPECT_NE(Last().message.find("THugeFileStream::CheckedOpen: file create/open error!"), std::string::npos);
  const std::u16string valid = File("valid.set", "PLXR", 1);
  EXPECT_FALSE(PlxRegistry_LoadFileW(unknown, valid.c_str(), &tag, false));
  EXPECT_EQ(Last().message, "Invalid handle value");
  // A corrupt header with a good handle: code 1003 of class 6.
  const uint32_t handle = NewRegistry();
  std::string bytes = Zantor::SetupFileBytes("x");
  bytes[4] = 2;
  Zantor::WriteFileBytes(Path("bad.set"), bytes);
  EXPECT_FALSE(PlxRegistry_LoadFileA(handle, Path("bad.set").c_str(), &tag, false));
  EXPECT_EQ(Last().error_class, 6);
  EXPECT_EQ(Last().code, 1003);
  // A save with an unknown handle leaves the existing file as it was.
  EXPECT_FALSE(PlxRegistry_SaveFileW(unknown, valid.c_str(), 5));
  EXPECT_EQ(Last().message, "Invalid handle value");
  bool loaded = false;
  EXPECT_TRUE(PlxRegistry_LoadSpecificFile(handle, valid.c_str(), 0x52584C50, 1, &loaded, false));
  EXPECT_TRUE(loaded);
}

TEST_F(SetupFileExportsTest, ClonesReplaceTheTargetsTree) {
  SetupPointer source;
  const uint32_t source_handle = NewRegistry(&source);
  source->GetNode("/A/B/C", true)->WriteInt32("Z", 3);
  source->GetNode("/A", true)->WriteInt32("X", 1);
  source->GetNode("/Other", true);
  const std::string whole = Zantor::TreeBytes(*source);

  ASSERT_TRUE(PlxRegistry_Clone(source_handle, source_handle));
  EXPECT_EQ(Zantor::TreeBytes(*source), whole);

  SetupPointer target;
  const uint32_t target_handle = NewRegistry(&target);
  target->GetNode("/Stale", true);
  ASSERT_TRUE(PlxRegistry_Clone(source_handle, target_handle));
  EXPECT_EQ(Zantor::TreeBytes(*target), whole);

  ASSERT_TRUE(PlxRegistry_CloneByPath(source_handle, target_handle, u"/A/Missing/Deeper"));
  EXPECT_EQ(target->Root()->SubNodeCount(), 1);
  EXPECT_EQ(target->GetNode("/A")->NodeGuid(), source->GetNode("/A")->NodeGuid());
  EXPECT_EQ(target->GetNode("/A")->ValueCount() + target->GetNode("/A")->SubNodeCount(), 0);

  ASSERT_TRUE(PlxRegistry_CloneByPath(source_handle, target_handle, u"/A/B"));
  EXPECT_EQ(target->GetNode("/A/B/C")->ReadInt32("Z"), 3);
  EXPECT_EQ(target->GetNode("/A")->ValueCount(), 0);

  EXPECT_FALSE(PlxRegistry_Clone(source_handle, 0x7FFF0002));
  EXPECT_EQ(Last().message, "Invalid handle value");
  EXPECT_EQ(target->GetNode("/A/B/C")->ReadInt32("Z"), 3);
}

TEST_F(SetupFileExportsTest, MarksXmlAndResourceDeletion) {
  SetupPointer setup;
  const uint32_t handle = NewRegistry(&setup);
  setup->GetNode("/A/B", true)->WriteInt32("X", 1);
  setup->GetNode("/C", true);
  ASSERT_TRUE(PlxRegistry_ResetModified(handle, "/A"));
  EXPECT_FALSE(setup->GetNode("/A/B")->Modified());
  EXPECT_TRUE(setup->GetNode("/C")->Modified());
  EXPECT_FALSE(PlxRegistry_ResetModified(handle, "/A/Missing"));
  EXPECT_EQ(Last().error_class, 6);
  EXPECT_EQ(Last().code, 11);

  const std::string before = Zantor::TreeBytes(*setup);
  ASSERT_TRUE(PlxRegistry_CreateFromMrvXML(
      handle, "<Node Name=\"\"><Value Name=\"X\" ValueType=\"ntInt32\" Value=\"0x1\"/></Node>"));
  EXPECT_EQ(Zantor::TreeBytes(*setup), before);
  {
    const Zantor::Guid other_root = Zantor::TestGuid(42);
    Zantor::TPlxRegistry other(&other_root);
    other.GetNode("/Q", true)->WriteInt32("V", 4);
    SetupPointer replaced;
    const uint32_t replaced_handle = NewRegistry(&replaced);
    replaced->GetNode("/Old", true);
    ASSERT_TRUE(PlxRegistry_CreateFromMrvXML(replaced_handle, other.Root()->AsMrvXML().c_str()));
    EXPECT_EQ(replaced->GetNode("/Old"), nullptr);
    EXPECT_EQ(replaced->Root()->NodeGuid(), other_root);
    EXPECT_EQ(replaced->GetNode("/Q")->ReadInt32("V"), 4);
    EXPECT_FALSE(replaced->GetNode("/Q")->Modified());
  }

  const Zantor::Guid root = setup->Root()->NodeGuid();
  int32_t result = -1;
  ASSERT_TRUE(PlxRegistry_DeleteResource(handle, reinterpret_cast<const uint8_t*>(&root), &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Zantor::TreeBytes(*setup), before);
  const Zantor::Guid unknown = Zantor::TestGuid(99);
  ASSERT_TRUE(PlxRegistry_DeleteResource(handle, reinterpret_cast<const uint8_t*>(&unknown), &result));
  EXPECT_EQ(result, 1);
  const Zantor::Guid b = setup->GetNode("/A/B")->NodeGuid();
  ASSERT_TRUE(PlxRegistry_DeleteResource(handle, reinterpret_cast<const uint8_t*>(&b), &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(setup->GetNode("/A/B"), nullptr);

  EXPECT_TRUE(PlxRegistry_ScanRemoteDevices(handle));
  EXPECT_TRUE(PlxRegistry_GetPixovaneList(handle));
  EXPECT_FALSE(PlxRegistry_GetPixovaneList(0x7FFF0003));
  EXPECT_EQ(Last().message, "Invalid handle value");
}

}  // namespace
