// The writer settings that the backup writer exports leave behind and no
// export reads back: limits, shrink entries, the session's options from the
// registry or the caller's record. Files, sessions and stores through ctypes
// are in tests/acceptance/test_plxdbi_backup_writer_exports.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/session.h"
#include "platform/dbi/backup/tests/samples_file.h"
#include "platform/dbi/backup/write_settings.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/exports/backup_device.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/tests/registry_handles.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/local_server.h"
#include "platform/dbi/server/remote_server.h"

namespace {

using Zantor::ReferencePointer;

class BackupWriterExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlxBackupWriter_Create(&handle_));
    writer_ = BackupWriterHandles().FindAs<TZBKBackupWriter>(handle_);
  }
  void TearDown() override {
    PlxBackupWriter_Destroy(handle_);
    if (server_handle_ != 0) ServerHandles().Remove(server_handle_);
    if (server_) server_->Disconnect(-1);
  }

  void SetValue(const char* name, uint32_t value) {
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kPlxDbiRegistryPath, &key),
              compat::RegistryStatus::kOk);
    ASSERT_EQ(key.WriteDword(name, value), compat::RegistryStatus::kOk);
  }

  // A connected local server over a backup file of two samples, as a handle.
  uint32_t Server() {
    const std::string path = temp_ / "source.bak";
    const std::vector<uint8_t> bytes = SamplesFile({true, true});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    server_ = new TPlxLocalServer(u"Quelle");
    server_->SetFileParams(Zantor::Utf8ToWide(path), nullptr, 0);
    EXPECT_EQ(server_->Connect(nullptr, nullptr), 0);
    server_handle_ = ServerHandles().Add(DBIObjectPointer(server_.Get()));
    return server_handle_;
  }

  // The writer opened on a file of the folder.
  void OpenDevice() {
    const std::u16string name = Zantor::Utf8ToWide(temp_ / "out.bak");
    TBackupWriterOpenDeviceParams params{};
    params.Size = sizeof params;
    params.FileName = name.c_str();
    int32_t result = -1;
    ASSERT_TRUE(PlxBackupWriter_OpenDeviceEx(handle_, &result, &params)) << LastExportError().message;
    ASSERT_EQ(result, 0);
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  uint32_t handle_ = 0;
  ReferencePointer<TZBKBackupWriter> writer_;
  ReferencePointer<TPlxLocalServer> server_;
  uint32_t server_handle_ = 0;
};

TEST_F(BackupWriterExports, FileLimitsAreRaisedToTheirSmallestValuesAndZeroIsNone) {
  struct Case {
    int64_t size, rate;
    uint64_t stored_size, stored_rate;
  };
  const Case cases[] = {
      {1, 1, 30000000, 100000},
      {0, 0, 0, 0},
      {40000000, 200000, 40000000, 200000},
      {29999999, 99999, 30000000, 100000},
      {30000000, 100000, 30000000, 100000},
      {0, 5, 0, 100000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PlxBackupWriter_SetFileLimits(handle_, c.size, c.rate));
    EXPECT_EQ(writer_->MaxFileSize, c.stored_size) << c.size;
    EXPECT_EQ(writer_->MaxBytesPerSecond, c.stored_rate) << c.rate;
  }
  // A negative limit is refused and changes nothing.
  EXPECT_FALSE(PlxBackupWriter_SetFileLimits(handle_, -1, 0));
  EXPECT_EQ(LastExportError().message, "Parameter MaxFileSize invalid in function PlxBackupWriter_SetFileLimits");
  EXPECT_EQ(writer_->MaxBytesPerSecond, 100000u);
}

TEST_F(BackupWriterExports, OpenDeviceHandsTheRecordsLimitsToTheWriter) {
  const std::u16string name = Zantor::Utf8ToWide(temp_ / "limits.bak");
  TBackupWriterOpenDeviceParams params{};
  params.Size = sizeof params;
  params.FileName = name.c_str();
  params.MaxFileSize = 1;
  params.MaxBytesPerSecond = 250000;
  int32_t result = -1;
  ASSERT_TRUE(PlxBackupWriter_OpenDeviceEx(handle_, &result, &params)) << LastExportError().message;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(writer_->MaxFileSize, 30000000u);
  EXPECT_EQ(writer_->MaxBytesPerSecond, 250000u);
  ASSERT_TRUE(writer_->Stream);
  EXPECT_EQ(writer_->Stream->DriveType, kDriveFixed);
  EXPECT_NE(writer_->Stream->SizeLimit, 0u);
  ASSERT_TRUE(PlxBackupWriter_CloseDevice(handle_, 0xDEADBEEF));
  EXPECT_FALSE(writer_->Stream);
}

TEST_F(BackupWriterExports, ShrinkModesZeroAndOneSetTheChannelsEntryOthersRemoveIt) {
  ASSERT_TRUE(PlxBackupWriter_EnableShrinkMode(handle_, 0, 500, 7));
  ASSERT_TRUE(PlxBackupWriter_EnableShrinkMode(handle_, 1, 10, 8));
  ASSERT_TRUE(PlxBackupWriter_EnableShrinkMode(handle_, 1, 12, 7));  // replaces
  auto seven = writer_->ShrinkModes.Find(7);
  auto eight = writer_->ShrinkModes.Find(8);
  ASSERT_TRUE(seven && eight);
  EXPECT_EQ(seven->Mode, 1);
  EXPECT_EQ(seven->Value, 12);
  EXPECT_EQ(eight->Mode, 1);
  EXPECT_EQ(eight->Value, 10);
  ASSERT_TRUE(PlxBackupWriter_EnableShrinkMode(handle_, 2, 500, 7));
  ASSERT_TRUE(PlxBackupWriter_EnableShrinkMode(handle_, -1, 0, 8));
  EXPECT_FALSE(writer_->ShrinkModes.Find(7));
  EXPECT_FALSE(writer_->ShrinkModes.Find(8));
}

TEST_F(BackupWriterExports, RegistrySettingsOutsideTheirRangesGiveZero) {
  struct Case {
    std::optional<uint32_t> enabled, quality, mode;
    uint8_t want_enabled, want_quality;
    int32_t want_mode;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 0, 0, 0},
      {1, 300, 4, 1, 0, 0},
      {0, 255, 3, 0, 255, 3},
      {7, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0},
      {0, 90, 1, 0, 90, 1},
  };
  for (const Case& c : cases) {
    if (c.enabled) SetValue("BackupWriter_ReencodingEnabled", *c.enabled);
    if (c.quality) SetValue("BackupWriter_ReencodingQuality", *c.quality);
    if (c.mode) SetValue("BackupWriter_ExplicitPrivacyMode", *c.mode);
    const TBackupWriterInitializeParams params = RegistrySessionParams();
    EXPECT_EQ(params.Size, 56u);
    EXPECT_EQ(params.ReencodingEnabled, c.want_enabled);
    EXPECT_EQ(params.ReencodingQuality, c.want_quality) << c.quality.value_or(0);
    EXPECT_EQ(params.ExplicitPrivacyMode, c.want_mode) << c.mode.value_or(0);
    EXPECT_EQ(params.PrivacyChannels, nullptr);
    EXPECT_EQ(params.PrivacyChannelCount, 0u);
  }
}

TEST_F(BackupWriterExports, InitializeSessionReadsTheRegistryAtEachCall) {
  const uint32_t server = Server();
  OpenDevice();
  SetValue("BackupWriter_ReencodingQuality", 300);
  SetValue("BackupWriter_ExplicitPrivacyMode", 2);
  ASSERT_TRUE(PlxBackupWriter_InitializeSession(handle_, server)) << LastExportError().message;
  ASSERT_NE(writer_->CurrentSession(), nullptr);
  EXPECT_EQ(writer_->CurrentSession()->Privacy.Quality, 90);  // the record's 0
  EXPECT_EQ(writer_->CurrentSession()->Privacy.PrivacyMode, 2u);
  SetValue("BackupWriter_ReencodingQuality", 40);
  ASSERT_TRUE(PlxBackupWriter_InitializeSession(handle_, server));
  EXPECT_EQ(writer_->CurrentSession()->Privacy.Quality, 40);
  ASSERT_TRUE(PlxBackupWriter_FinalizeSession(handle_));
  EXPECT_EQ(writer_->CurrentSession(), nullptr);
}

TEST_F(BackupWriterExports, InitializeSessionExTakesTheCallersPrivacyList) {
  const uint32_t server = Server();
  OpenDevice();
  const std::u16string mask = u"<Privacy zones=\"1\"/>";
  TBackupWriterPrivacyChannel channels[2] = {};
  channels[0].ChannelID = 5;
  channels[0].Enabled = 1;
  channels[0].PrivacyMaskingSettings = mask.c_str();
  channels[1].ChannelID = 9;
  TBackupWriterInitializeParams params{};
  params.Size = sizeof params;
  params.ReencodingQuality = 120;
  params.ExplicitPrivacyMode = 3;
  params.PrivacyChannels = channels;
  params.PrivacyChannelCount = 2;
  ASSERT_TRUE(PlxBackupWriter_InitializeSessionEx(handle_, server, &params)) << LastExportError().message;
  const TBackupPrivacySession& privacy = writer_->CurrentSession()->Privacy;
  EXPECT_EQ(privacy.Quality, 100);
  EXPECT_EQ(privacy.PrivacyMode, 3u);
  EXPECT_TRUE(privacy.PrivacyEnabled);
  ASSERT_EQ(privacy.PrivacyList.size(), 2u);
  EXPECT_TRUE(privacy.PrivacyList.at(5).Enabled);
  EXPECT_EQ(privacy.PrivacyList.at(5).PrivacyMaskingSettings, mask);
  EXPECT_FALSE(privacy.PrivacyList.at(9).Enabled);
  EXPECT_EQ(privacy.PrivacyList.at(9).PrivacyMaskingSettings, u"");
}

TEST_F(BackupWriterExports, SessionsNeedAKnownServerBeforeTheWriter) {
  const uint32_t server = Server();
  EXPECT_FALSE(PlxBackupWriter_InitializeSession(handle_, 0xBAD));
  EXPECT_EQ(LastExportError().message, "Invalid handle value");
  EXPECT_FALSE(PlxBackupWriter_InitializeSession(0xBAD, server));
  EXPECT_EQ(LastExportError().message, "Invalid handle value");
  EXPECT_EQ(writer_->CurrentSession(), nullptr);
}

TEST(BackupDeviceFile, FileSystemsGiveTheirLargestFile) {
  EXPECT_EQ(FileSystemSizeLimit(0xEF53), 0x0000100000000000ull);     // ext4
  EXPECT_EQ(FileSystemSizeLimit(0x4D44), 0xFFFFFFFFull);             // vfat
  EXPECT_EQ(FileSystemSizeLimit(0x2011BAB0), 0x0002000000000000ull); // exfat
  EXPECT_EQ(FileSystemSizeLimit(0x01021994), kDefaultBackupSizeLimit);  // tmpfs
}

}  // namespace
