// The package set: merging packages and device part firmware, ranking,
// indexing and the image lookup, on trees built here and on package files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/blowfish.h"
#include "framework/base/registry.h"
#include "platform/dbi/card/fpc_api.h"
#include "platform/dbi/card/function_packages.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace {

using FPC::FpcApi;
using FPC::MrvFpcRegistry;
using Zantor::TPlxRegNode;

constexpr char kKey[] = "0123456789abcdefFEDCBA9876543210";

// Padded with n bytes of n, each block enciphered on its own (ECB).
std::string Seal(const std::string& image) {
  const size_t pad = 8 - image.size() % 8;
  std::string data = image + std::string(pad, static_cast<char>(pad));
  const Zantor::CBlowFish cipher(kKey, 32);
  for (size_t at = 0; at < data.size(); at += 8) cipher.EncryptRaw(data.data() + at, 8);
  return data;
}

uint32_t RawCrc(const std::string& data) {
  return SetupFileCrc(data.data(), data.size());
}

std::string PackageId(const char* date, uint16_t number, uint16_t revision, const char* rest = "8a3c-5d1e9f20b7c4") {
  char text[64];
  std::snprintf(text, sizeof text, "%s-%04x-%04x-%s", date, number, revision, rest);
  return text;
}

void WriteBin(TPlxRegNode* bin, const std::string& data) {
  bin->WriteBytes("Data", data.data(), static_cast<uint32_t>(data.size()));
  bin->WriteString("File Name", "dsp.ldr");
  bin->WriteInt32("CRC_E", static_cast<int32_t>(RawCrc(data)));
  bin->WriteInt32("CRC_D", 0x1234);
  bin->WriteInt32("Data Size", static_cast<int32_t>(data.size()));
}

// A package node with every part, in the types the merge writes.
TPlxRegNode* AddPackage(Zantor::TPlxRegistry& tree, int32_t number, const std::string& id, const std::string& data) {
  TPlxRegNode* package = tree.GetNode(("/Packages/" + std::to_string(number)).c_str(), true);
  package->WriteString("Version", "1.2");
  package->WriteDateTime("Inserted", Zantor::TZantorDateTime(13000000000000, 0));
  package->WriteString("Package Name", ("package " + std::to_string(number)).c_str());
  package->WriteString("Package ID", id.c_str());
  package->WriteInt16("Function Count", 2);
  WriteBin(package->GetSubNode("Bin", true), data);
  for (int i = 1; i <= 2; ++i) {
    TPlxRegNode* function = package->GetSubNode("Functions", true)->GetSubNode(std::to_string(i).c_str(), true);
    function->WriteString("Function", i == 1 ? "MPEG4" : "G711");
    function->WriteString("Description", i == 1 ? "video" : "audio");
  }
  package->GetSubNode("Hardware", true)->WriteString("DSP Type", "BF561");
  TPlxRegNode* streams = package->GetSubNode("MediaStreams", true);
  streams->WriteString("mcVideo", "1");
  streams->WriteString("mcAudio", "1");
  streams->WriteString("mcReport", "0");
  TPlxRegNode* controls = package->GetSubNode("IOControls", true);
  controls->WriteInt32("ControlGroupCount", 1);
  controls->WriteInt32("IOControlCount", 1);
  TPlxRegNode* group = controls->GetSubNode("SupportedGroups", true)->GetSubNode("1", true);
  group->WriteString("GroupName", "io");
  group->WriteString("GroupDescription", "inputs");
  TPlxRegNode* code = controls->GetSubNode("SupportedControlCodes", true)->GetSubNode("1", true);
  code->WriteInt32("ControlCode", 7);
  code->WriteString("ControlCodeName", "relay");
  code->WriteString("ControlCodeComment", "on");
  tree.GetNode("/Container", true)->WriteInt16("Package Count", static_cast<int16_t>(number));
  return package;
}

void AddFirmware(Zantor::TPlxRegistry& tree, const char* kind, const char* version, const std::string& data = "abc") {
  TPlxRegNode* node = tree.GetNode((std::string("/Firmware/") + kind).c_str(), true);
  if (version != nullptr) node->WriteString("Version", version);
  WriteBin(node->GetSubNode("BIN", true), data);
}

std::string Text(const TPlxRegNode* node, const char* name) {
  std::string text;
  node->ReadString(name, text);
  return text;
}

// The subtree's XML without ids, the node's own name left out.
std::string Content(const TPlxRegNode* node) {
  const std::string xml = node->AsCompactXML(false);
  return xml.substr(xml.find('>'));
}

class FpcApiTest : public ::testing::Test {
 protected:
  FpcApiTest() : registry_env_("HALCYRA_REGISTRY", registry_.path()) { SetKey(kKey); }

  static void SetKey(const char* key) {
    const Zantor::TWindowsRegistry dbi(Zantor::kLocalMachine, FPC::kFirmwareKeyPath,
                                       Zantor::kKeyRead | Zantor::kKeyWrite, true);
    dbi.WriteString("", FPC::kFirmwareKeyName, key);
  }

  void WritePackageFile(const std::string& name, Zantor::TPlxRegistry& tree) {
    Zantor::WriteFileBytes(folder_ / name, Zantor::SetupFileBytes(Zantor::TreeBytes(tree)));
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_;
  compat::testing::TempDir folder_;
};

TEST(PackageDateTest, LeadingDigitsOfEachPart) {
  struct Case {
    const char* id;
    int32_t day, month, year;
  } cases[] = {
      {"05022021-1001", 5, 2, 2021}, {"0a022021", 0, 2, 2021}, {"1x02y021", 1, 2, 0},
      {"{0502202", 0, 50, 2202},     {"31", 31, 0, 0},          {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const FPC::PackageDate date = FPC::ReadPackageDate(c.id);
    EXPECT_EQ(date.day, c.day) << c.id;
    EXPECT_EQ(date.month, c.month) << c.id;
    EXPECT_EQ(date.year, c.year) << c.id;
  }
  using D = FPC::PackageDate;
  EXPECT_TRUE(FPC::IsLaterPackageDate(D{1, 1, 2022}, D{31, 12, 2021}));
  EXPECT_TRUE(FPC::IsLaterPackageDate(D{1, 3, 2022}, D{28, 2, 2022}));
  EXPECT_TRUE(FPC::IsLaterPackageDate(D{5, 2, 2021}, D{4, 2, 2021}));
  EXPECT_FALSE(FPC::IsLaterPackageDate(D{5, 2, 2021}, D{5, 2, 2021}));
  EXPECT_FALSE(FPC::IsLaterPackageDate(D{31, 12, 2021}, D{1, 1, 2022}));
}

TEST(PackageCountTest, AnyIntegerTypeAsSigned16Bits) {
  struct Case {
    std::function<void(TPlxRegNode*)> write;
    int16_t count;
  } cases[] = {
      {[](TPlxRegNode* n) { n->WriteInt8("Package Count", -1); }, -1},
      {[](TPlxRegNode* n) { n->WriteInt16("Package Count", 3); }, 3},
      {[](TPlxRegNode* n) { n->WriteInt32("Package Count", 0x10002); }, 2},
      {[](TPlxRegNode* n) { n->WriteInt64("Package Count", 0x100000007); }, 7},
      {[](TPlxRegNode* n) { n->WriteGenerator("Package Count", 0xFFFF); }, -1},
      {[](TPlxRegNode*) {}, 0},
  };
  for (const auto& c : cases) {
    MrvFpcRegistry tree;
    c.write(tree.GetNode("/Container", true));
    EXPECT_EQ(FPC::PackageCount(tree), c.count);
  }
  MrvFpcRegistry none;
  EXPECT_EQ(FPC::PackageCount(none), 0);
  MrvFpcRegistry text;
  text.GetNode("/Container", true)->WriteString("Package Count", "2");
  Zantor::ExpectRegistryError([&] { FPC::PackageCount(text); }, 5,
                              "Cannot cast a value of ntString to ntInt16 during read.");
}

TEST_F(FpcApiTest, AppendCopiesEveryPart) {
  FpcApi api("");
  AddPackage(api.Tree(), 1, PackageId("01012021", 0x1001, 1), Seal("one"));
  MrvFpcRegistry file;
  const TPlxRegNode* offered = AddPackage(file, 1, PackageId("01012021", 0x1002, 1), Seal("two"));
  EXPECT_TRUE(api.MergePackages(file));
  EXPECT_EQ(FPC::PackageCount(api.Tree()), 2);
  const TPlxRegNode* appended = api.Tree().GetNode("/Packages/2");
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(Content(appended), Content(offered));
  EXPECT_EQ(appended->FindSubNode("Bin")->FindValue("Data")->Type(), Zantor::ntBytes);
  EXPECT_EQ(api.LastErrorText(), "");
}

TEST_F(FpcApiTest, AppendTakesTheReadersTypesAndOptionalParts) {
  FpcApi api("");
  AddPackage(api.Tree(), 1, PackageId("01012021", 0x1001, 1), Seal("one"));
  MrvFpcRegistry file;
  TPlxRegNode* offered = AddPackage(file, 1, PackageId("01012021", 0x1002, 1), Seal("two"));
  offered->DeleteValue("Function Count");
  offered->DeleteValue("Version");
  offered->GetSubNode("MediaStreams", false)->DeleteValue("mcAudio");
  offered->FindSubNode("Bin")->DeleteValue("File Name");
  TPlxRegNode* controls = offered->FindSubNode("IOControls");
  controls->DeleteValue("IOControlCount");
  controls->WriteInt8("IoControlCount", 1);
  controls->FindSubNode("SupportedControlCodes")->FindSubNode("1")->WriteInt8("ControlCode", -3);
  EXPECT_TRUE(api.MergePackages(file));
  const TPlxRegNode* appended = api.Tree().GetNode("/Packages/2");
  EXPECT_EQ(appended->FindSubNode("Functions"), nullptr);
  EXPECT_EQ(appended->FindValue("Version"), nullptr);
  EXPECT_EQ(appended->FindSubNode("MediaStreams")->FindValue("mcAudio"), nullptr);
  EXPECT_EQ(appended->FindSubNode("Bin")->FindValue("File Name"), nullptr);
  const TPlxRegNode* copied = appended->FindSubNode("IOControls");
  EXPECT_STREQ(copied->FindValue("IOControlCount")->Name(), "IOControlCount");
  EXPECT_EQ(copied->FindValue("IOControlCount")->Type(), Zantor::ntInt32);
  const TPlxRegNode* code = copied->FindSubNode("SupportedControlCodes")->FindSubNode("1");
  EXPECT_EQ(code->FindValue("ControlCode")->Type(), Zantor::ntInt32);
  EXPECT_EQ(code->ReadInt32("ControlCode"), -3);
  // Without "SupportedControlCodes" none are copied.
  controls->DeleteSubNode("SupportedControlCodes");
  offered->WriteString("Package ID", PackageId("01012021", 0x1003, 1).c_str());
  EXPECT_TRUE(api.MergePackages(file));
  EXPECT_EQ(api.Tree().GetNode("/Packages/3/IOControls")->FindSubNode("SupportedControlCodes"), nullptr);
}

TEST_F(FpcApiTest, FailedAppendLeavesThePartialNodeUncounted) {
  struct Case {
    const char* name;
    std::function<void(TPlxRegNode*)> damage;
    const char* error;
  } cases[] = {
      {"no Bin", [](TPlxRegNode* p) { p->DeleteSubNode("Bin"); }, "Node Bin does not exist in /Packages/1/"},
      {"no Data", [](TPlxRegNode* p) { p->FindSubNode("Bin")->DeleteValue("Data"); },
       "Value Data does not exist in /Packages/1/Bin/"},
      {"no CRC_D", [](TPlxRegNode* p) { p->FindSubNode("Bin")->DeleteValue("CRC_D"); },
       "Value CRC_D does not exist in /Packages/1/Bin/"},
      {"Inserted of another type", [](TPlxRegNode* p) { p->WriteInt32("Inserted", 5); },
       "Cannot cast a value of ntInt32 to ntDateTime during read."},
      {"Functions missing", [](TPlxRegNode* p) { p->DeleteSubNode("Functions"); },
       "Node Functions does not exist in /Packages/1/"},
      {"no DSP Type", [](TPlxRegNode* p) { p->FindSubNode("Hardware")->DeleteValue("DSP Type"); },
       "Value DSP Type does not exist in /Packages/1/Hardware/"},
      {"no MediaStreams", [](TPlxRegNode* p) { p->DeleteSubNode("MediaStreams"); },
       "Node MediaStreams does not exist in /Packages/1/"},
      {"no SupportedGroups", [](TPlxRegNode* p) { p->FindSubNode("IOControls")->DeleteSubNode("SupportedGroups"); },
       "Node SupportedGroups does not exist in /Packages/1/IOControls/"},
      {"no group count", [](TPlxRegNode* p) { p->FindSubNode("IOControls")->DeleteValue("ControlGroupCount"); },
       "Value ControlGroupCount does not exist in /Packages/1/IOControls/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FpcApi api("");
    AddPackage(api.Tree(), 1, PackageId("01012021", 0x1001, 1), Seal("one"));
    MrvFpcRegistry file;
    c.damage(AddPackage(file, 1, PackageId("01012021", 0x1002, 1), Seal("two")));
    AddPackage(file, 2, PackageId("01012021", 0x1003, 1), Seal("three"));
    EXPECT_FALSE(api.MergePackages(file));
    EXPECT_EQ(api.LastErrorText(), c.error);
    // The partial node stays, the count does not take it, and the merge ended there.
    EXPECT_EQ(FPC::PackageCount(api.Tree()), 1);
    const TPlxRegNode* partial = api.Tree().GetNode("/Packages/2");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(Text(partial, "Version"), "1.2");
    EXPECT_EQ(api.Tree().GetNode("/Packages/3"), nullptr);
  }
}

TEST_F(FpcApiTest, MergeNeedsPackagesOnBothSidesAndComparesWithTheEarlierOnes) {
  FpcApi api("");
  MrvFpcRegistry file;
  AddPackage(file, 1, PackageId("01012021", 0x1002, 1), Seal("two"));
  EXPECT_TRUE(api.MergePackages(file));
  EXPECT_EQ(api.Tree().GetNode("/Packages"), nullptr);
  AddPackage(api.Tree(), 1, PackageId("01012021", 0x1001, 1), Seal("one"));
  MrvFpcRegistry empty;
  EXPECT_TRUE(api.MergePackages(empty));
  EXPECT_EQ(FPC::PackageCount(api.Tree()), 1);
  // Two new packages of one ID: both are compared with the packages before
  // this file only, so both are appended.
  AddPackage(file, 2, PackageId("01012021", 0x1002, 1), Seal("two again"));
  AddPackage(file, 3, PackageId("01012021", 0x1001, 1), Seal("one again"));
  EXPECT_TRUE(api.MergePackages(file));
  EXPECT_EQ(FPC::PackageCount(api.Tree()), 3);
  EXPECT_EQ(Text(api.Tree().GetNode("/Packages/3"), "Package Name"), "package 2");
}

TEST_F(FpcApiTest, CountsOfControlsCostOnlyTheNodesThatExist) {
  FpcApi api("");
  AddPackage(api.Tree(), 1, PackageId("01012021", 0x1001, 1), Seal("one"));
  MrvFpcRegistry file;
  TPlxRegNode* offered = AddPackage(file, 1, PackageId("01012021", 0x1002, 1), Seal("two"));
  TPlxRegNode* controls = offered->FindSubNode("IOControls");
  controls->WriteInt32("ControlGroupCount", 0x7FFFFFFF);
  controls->WriteInt32("IOControlCount", 2);
  TPlxRegNode* groups = controls->FindSubNode("SupportedGroups");
  for (const char* name : {"01", "2147483646"}) {
    TPlxRegNode* group = groups->GetSubNode(name, true);
    group->WriteString("GroupName", name);
    group->WriteString("GroupDescription", "");
  }
  TPlxRegNode* beyond = controls->FindSubNode("SupportedControlCodes")->GetSubNode("3", true);
  beyond->WriteInt32("ControlCode", 3);
  EXPECT_TRUE(api.MergePackages(file));
  const TPlxRegNode* copied = api.Tree().GetNode("/Packages/2/IOControls");
  EXPECT_EQ(copied->ReadInt32("ControlGroupCount"), 0x7FFFFFFF);
  const TPlxRegNode* copied_groups = copied->FindSubNode("SupportedGroups");
  EXPECT_EQ(copied_groups->SubNodeCount(), 2);  // "1" and "2147483646", not "01"
  EXPECT_EQ(Text(copied_groups->FindSubNode("2147483646"), "GroupName"), "2147483646");
  EXPECT_EQ(copied->FindSubNode("SupportedControlCodes")->SubNodeCount(), 1);
}

TEST_F(FpcApiTest, FirmwareKindsByVersion) {
  FpcApi api("");
  AddFirmware(api.Tree(), "FPGA", "2.10", "old fpga");
  AddFirmware(api.Tree(), "ALIO", "2.5", "old alio");
  AddFirmware(api.Tree(), "DISPLAY_HEX", "abc");  // not a number: never replaced
  MrvFpcRegistry file;
  AddFirmware(file, "FPGA", " 2.9 ", "new fpga");
  AddFirmware(file, "ALIO", "2.50", "new alio");
  AddFirmware(file, "DISPLAY_HEX", "3");
  AddFirmware(file, "DISPLAY_IIC", "1,5");  // the C locale's decimal point only
  EXPECT_TRUE(api.MergeFirmware(file));
  EXPECT_EQ(Text(api.Tree().GetNode("/Firmware/FPGA/BIN"), "Data"), "new fpga");
  EXPECT_EQ(Text(api.Tree().GetNode("/Firmware/ALIO/BIN"), "Data"), "old alio");
  EXPECT_EQ(Text(api.Tree().GetNode("/Firmware/DISPLAY_HEX"), "Version"), "abc");
  EXPECT_EQ(api.Tree().GetNode("/Firmware/DISPLAY_IIC"), nullptr);
  const TPlxRegNode* bin = api.Tree().GetNode("/Firmware/FPGA/BIN");
  EXPECT_EQ(Content(bin), Content(file.GetNode("/Firmware/FPGA/BIN")));
}

TEST_F(FpcApiTest, SameIdTwiceInOneFileRanksTheFirstAndFindsTheLater) {
  MrvFpcRegistry tree;
  const std::string id = PackageId("01012021", 0x1001, 1);
  AddPackage(tree, 1, id, Seal("first node"));
  AddPackage(tree, 2, id, Seal("second node"));
  WritePackageFile("a.fpc", tree);
  Zantor::ReferencePointer<Plx::FunctionPackages> packages(new Plx::FunctionPackages(folder_.path().c_str()));
  std::string found;
  const Zantor::Buffer::PtrType image = packages->GetFirmware(0x1001, found);
  ASSERT_TRUE(image);
  EXPECT_EQ(found, id);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->Data()), image->DataSize()), "second node");
}

TEST_F(FpcApiTest, LookupsFromSeveralThreads) {
  MrvFpcRegistry tree;
  AddPackage(tree, 1, PackageId("01012021", 0x1001, 1), Seal("good image"));
  AddPackage(tree, 2, PackageId("01012021", 0x1002, 1), Seal("bad image"));
  tree.GetNode("/Packages/2/Bin")->WriteInt32("CRC_E", 1);
  WritePackageFile("a.fpc", tree);
  Zantor::ReferencePointer<Plx::FunctionPackages> packages(new Plx::FunctionPackages(folder_.path().c_str()));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::string id;
        const Zantor::Buffer::PtrType good = packages->GetFirmware(0x1001, id);
        if (!good || std::string(reinterpret_cast<const char*>(good->Data()), good->DataSize()) != "good image") {
          ++wrong;
        }
        if (packages->GetFirmware(0x1002, id) || packages->LastErrorText() != FPC::kTextCrcMismatch) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FpcApiTest, FolderRelativeToTheProgram) {
  char self[1024];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  std::string program(self, static_cast<size_t>(length));
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  EXPECT_EQ(Plx::ProgramFolder(), folder);
  struct Case {
    const char* given;
    std::string resolved;
  } cases[] = {{"fw", folder + "fw"}, {nullptr, folder}, {"", folder}, {"/abs/fw", "/abs/fw"}};
  for (const Case& c : cases) {
    Zantor::ReferencePointer<Plx::FunctionPackages> packages(new Plx::FunctionPackages(c.given));
    EXPECT_EQ(packages->Folder(), c.resolved);
    // A missing folder is no error: an empty set.
    EXPECT_TRUE(packages->Api());
    std::string id = "stale";
    EXPECT_FALSE(packages->GetFirmware(0x1001, id));
    EXPECT_EQ(id, "");
  }
}

}  // namespace
