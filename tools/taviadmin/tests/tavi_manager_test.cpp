#include "tools/taviadmin/tavi_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "compat/registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/dask/tests/temporary_registry.h"

namespace {

namespace fs = std::filesystem;

const std::string kKeyMissing = "Registry key is missing. Program is not installed succesfully!";
const std::string kWrongValue = "Registry key has a wrong value. Program file is moved or damaged!";

class TaviManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "taviadmin-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  // The key with its default value; none: the key alone.
  static void WriteKey(std::optional<std::string> value) {
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kTaviAdminKey, &key),
              compat::RegistryStatus::kOk);
    if (value) {
      ASSERT_EQ(key.WriteString("", *value), compat::RegistryStatus::kOk);
    }
  }

  std::string File(const std::string& name, const std::string& text, bool executable) const {
    const std::string path = (m_folder / name).string();
    std::ofstream(path) << text;
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }

  // Runs the activation and answers its box, if any; what the box said.
  static std::string Activate(TScriptedDialogServices& dialogs, const std::string& expectedText) {
    if (!expectedText.empty()) dialogs.ExpectMessage("Halcyra Manager", expectedText, 1);
    TTaviManager().AppletModuleActivate();
    return dialogs.Messages().empty() ? "" : dialogs.Messages().back().Text;
  }

  TTemporaryRegistry m_registry;
  fs::path m_folder;
};

TEST_F(TaviManagerTest, WhatTheRegistryHoldsDecidesTheBox) {
  struct TCase {
    const char* Name;
    bool Key;
    std::optional<std::string> Value;
    std::string Box;
  };
  const std::string missingFile = (m_folder / "gone" / "admin").string();
  // 511 bytes and the zero fill the buffer; one more is not read.
  std::string longest = missingFile + "/";
  longest += std::string(511 - longest.size(), 'x');
  const TCase cases[] = {
      {"no key", false, std::nullopt, kKeyMissing},
      {"no value", true, std::nullopt, kKeyMissing},
      {"empty value", true, std::string(), kKeyMissing},
      {"600 bytes", true, std::string(600, 'a'), kKeyMissing},
      {"512 bytes", true, longest + "x", kKeyMissing},
      {"511 bytes, no such file", true, longest, kWrongValue},
      {"no such file", true, missingFile, kWrongValue},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    compat::RegistryKey::DeleteTree(compat::RegistryHive::kLocalMachine, kTaviAdminKey);
    if (c.Key) WriteKey(c.Value);
    TScriptedDialogServices dialogs;
    EXPECT_EQ(Activate(dialogs, c.Box), c.Box);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Type, TMessageType::Error);
    EXPECT_EQ(dialogs.Messages()[0].Buttons, ButtonOk);
    EXPECT_TRUE(dialogs.OpenedDocuments().empty());
    EXPECT_EQ(dialogs.Problems(), "");
  }
}

TEST_F(TaviManagerTest, AProgramFileStartsWithoutArgumentsInTheCallersFolder) {
  const std::string marker = (m_folder / "marker").string();
  // The program writes its arguments' count and its folder into the marker.
  WriteKey(File("admin.sh", "#!/bin/sh\necho \"$# $(pwd)\" > '" + marker + ".part'\nmv '" + marker + ".part' '" + marker + "'\n",
                true));
  TScriptedDialogServices dialogs;
  testing::internal::CaptureStderr();
  TTaviManager().AppletModuleActivate();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("TaviAdmin starting " + (m_folder / "admin.sh").string()), std::string::npos) << log;
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_TRUE(dialogs.OpenedDocuments().empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string line;
  std::getline(std::ifstream(marker), line);
  EXPECT_EQ(line, "0 " + fs::current_path().string());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(TaviManagerTest, AnotherFileGoesToTheDesktopAndItsRefusalShowsTheWrongValue) {
  const std::string document = File("readme.txt", "text\n", false);
  WriteKey(document);
  {
    TScriptedDialogServices dialogs;
    TTaviManager().AppletModuleActivate();
    EXPECT_EQ(dialogs.OpenedDocuments(), std::vector<std::string>{document});
    EXPECT_TRUE(dialogs.Messages().empty());
  }
  TScriptedDialogServices dialogs;
  dialogs.OpenDocumentResult = false;
  EXPECT_EQ(Activate(dialogs, kWrongValue), kWrongValue);
  EXPECT_EQ(dialogs.OpenedDocuments(), std::vector<std::string>{document});
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(TaviManagerTest, AProgramThatCannotRunShowsTheWrongValue) {
  // Executable but no program: the exec fails.
  WriteKey(File("broken", "\x7f" "ELF garbage", true));
  TScriptedDialogServices dialogs;
  EXPECT_EQ(Activate(dialogs, kWrongValue), kWrongValue);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(TaviManagerInquiry, TheRecordCarriesTheCaptionAndTheHelpText) {
  TNewCplInfo info;
  std::memset(&info, 0xAB, sizeof info);
  TTaviManager().Inquire(info);
  EXPECT_EQ(info.dwSize, sizeof(TNewCplInfo));
  EXPECT_EQ(info.lData, 0);
  EXPECT_EQ(std::u16string(info.szName), u"Halcyra Manager");
  EXPECT_EQ(std::u16string(info.szInfo), u"Halcyra manager to administrate the installation");
  EXPECT_EQ(std::u16string(info.szHelpFile), u"");
  // The rest of each array is zero.
  EXPECT_EQ(info.szName[31], u'\0');
  EXPECT_EQ(info.szInfo[63], u'\0');
}

}  // namespace
