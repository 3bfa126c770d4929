/*
 * Checks an RTSP client without a live connection: its defaults, request counter, clock, thread,
 * and what it takes from the registry. The tests build a QuietClient and read its fields directly.
 * Where settings matter, they write registry keys first and then call ReadRtspSettings or
 * OpenRtspLog to have them taken over. The fixture of those tests points the registry at a
 * temporary folder through an environment variable, which has to be in place before a key is
 * created.
 */
#include "framework/rtsp/rtsp_client.h"

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"
#include "framework/rtsp/tests/rtsp_test_client.h"

namespace Zantor {
namespace {

TEST(RtspClientTest, NewClientState) {
  ReferencePointer<QuietClient> client(new QuietClient());
  EXPECT_EQ(client->Name(), "");
  EXPECT_TRUE(client->streaming);
  EXPECT_EQ(client->lastSocketState, 4);
  EXPECT_EQ(client->scanPosition, -1);
  EXPECT_EQ(client->startCode, (std::array<uint8_t, 3>{0, 0, 1}));
  ASSERT_TRUE(client->emptyBuffer);
  EXPECT_EQ(client->emptyBuffer->DataSize(), 0u);
  EXPECT_GE(client->emptyBuffer->Capacity(), 1u);
  ASSERT_TRUE(client->videoFrame);
  EXPECT_GE(client->videoFrame->Capacity(), 65536u);
  EXPECT_EQ(client->videoFrame->DataSize(), 0u);
  ASSERT_TRUE(client->heldIntraFrame);
  EXPECT_GE(client->heldIntraFrame->Capacity(), 65536u);
  EXPECT_FALSE(client->audioFrame);
  // Two separate buffers are needed because an MPEG intra picture can be held back while the next
  // picture is being collected.
  EXPECT_NE(client->videoFrame.Get(), client->heldIntraFrame.Get());
  EXPECT_EQ(client->waitIndexes, (std::array<int32_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
  // This is 40 percent of 60 seconds, the same ratio that a timeout in a SETUP answer is turned
  // into.
  EXPECT_EQ(client->keepAliveIntervalMs, 24000);
  EXPECT_EQ(client->reconnectDelayMs, 30000);
  EXPECT_EQ(client->socketReceiveBufferSize, 256000);
  EXPECT_EQ(client->multicastTtl, 7);
  EXPECT_EQ(client->audioRtcpChannel, 3);
  EXPECT_FALSE(client->rtspLog.Enabled());
  // The counters are indexed by the numeric value of a step, so a step with a number above 67
  // needs a larger array.
  EXPECT_EQ(client->stepStatistics.totalCounts.size(), 68u);
  // The settings' defaults.
  EXPECT_EQ(client->settings.transport, RtspTransport::Automatic);
  EXPECT_EQ(client->settings.firstMediaLine, "m=video");
  EXPECT_EQ(client->settings.secondMediaLine, "m=audio");
  EXPECT_TRUE(client->settings.noAudio);
  EXPECT_TRUE(client->settings.forcePreferedRTSPKeepAlive);
  EXPECT_FALSE(client->settings.discardDamagedVideo);
}

TEST(RtspClientTest, CSeqCountsFromOne) {
  ReferencePointer<QuietClient> client(new QuietClient());
  EXPECT_EQ(client->NextCSeq(), "1");
  EXPECT_EQ(client->NextCSeq(), "2");
  EXPECT_EQ(client->cseq, 2);
  // The counter is raised before it is printed, so -2 yields "-1"; negative values are neither
  // skipped nor reset.
  client->cseq = -2;
  EXPECT_EQ(client->NextCSeq(), "-1");
}

TEST(RtspClientTest, TimeStampsComeFromTheClock) {
  // The clock is read during construction already, so whatever the function uses must exist before
  // the client does.
  ReferencePointer<QuietClient> client(new QuietClient("", [] { return int64_t{4242}; }));
  EXPECT_EQ(client->lastPictureTime, 4242);
  EXPECT_EQ(client->lastSequenceErrorLogTime, 4242);
  EXPECT_EQ(client->lastDoublePacketLogTime, 4242);
  EXPECT_EQ(client->stepStatistics.minuteStart, 4242);
}

TEST(RtspClientTest, TheThreadBodyReturns) {
  ReferencePointer<QuietClient> client(new QuietClient("rtsp"));
  ASSERT_TRUE(client->Start());
  // The limit turns a thread body that hangs into a failed test instead of a blocked run.
  EXPECT_TRUE(client->WaitFor(30000));
}

TEST(RtspClientTest, MediaDescriptionResetKeepsTheSdpPorts) {
  RtspClient::MediaDescription media;
  media.videoAddress = "239.1.1.1";
  media.videoRtpPort = media.videoRtcpPort = media.audioRtpPort = media.audioRtcpPort = 5000;
  media.videoPayloadType = media.audioPayloadType = 96;
  media.videoClockRate = media.audioClockRate = 90000;
  // The two SDP ports are the fields that Reset must leave alone; the others set here have to
  // return to their defaults.
  media.videoSdpPort = 554;
  media.audioSdpPort = 556;
  media.videoCodec = media.audioCodec = "H264";
  media.audioAddress = "239.1.1.2";
  media.sps = media.vps = {1, 2};
  media.ppsById[0] = {3};
  media.hasDonFields = true;
  media.pictureCounter = 9;
  media.tileCount = 4;
  media.Reset();
  EXPECT_EQ(media.videoAddress, "");
  EXPECT_EQ(media.audioAddress, "");
  EXPECT_EQ(media.videoRtpPort, -1);
  EXPECT_EQ(media.videoRtcpPort, -1);
  EXPECT_EQ(media.audioRtpPort, -1);
  EXPECT_EQ(media.audioRtcpPort, -1);
  EXPECT_EQ(media.videoPayloadType, 0u);
  EXPECT_EQ(media.audioPayloadType, 0u);
  EXPECT_EQ(media.videoClockRate, 0u);
  EXPECT_EQ(media.audioClockRate, 0u);
  EXPECT_EQ(media.videoCodec, "");
  EXPECT_EQ(media.audioCodec, "");
  EXPECT_TRUE(media.sps.empty());
  EXPECT_TRUE(media.vps.empty());
  EXPECT_TRUE(media.ppsById.empty());
  EXPECT_FALSE(media.hasDonFields);
  EXPECT_EQ(media.pictureCounter, 0);
  // The default is 1, not 0, unlike the picture counter.
  EXPECT_EQ(media.tileCount, 1);
  EXPECT_EQ(media.videoSdpPort, 554);
  EXPECT_EQ(media.audioSdpPort, 556);
}

class RtspClientSettingsTest : public ::testing::Test {
 protected:
  // The folder is declared before the variable that takes its path, and it is destroyed after that
  // variable is restored.
  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
};

TEST_F(RtspClientSettingsTest, OwnersDiscardSwitchStaysUnlessOverwritten) {
  compat::RegistryKey main;
  compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, "SOFTWARE\\Quandrel\\PLX\\RTSPParameters",
                              &main);
  ReferencePointer<QuietClient> client(new QuietClient());
  client->settings.discardDamagedVideo = true;
  // Without the overwrite value this 0 has no effect, and the owner's true stays.
  main.WriteDword("DiscardDamagedVideo.EnableIfOverwriteIsSet", 0);
  client->ReadRtspSettings();
  EXPECT_TRUE(client->settings.discardDamagedVideo);
  // A number other than 0 or 1 counts as set too, and reading the settings normalizes the stored
  // value.
  main.WriteDword("DiscardDamagedVideo.OverwritePluginSettings", 7);
  client->ReadRtspSettings();
  EXPECT_FALSE(client->settings.discardDamagedVideo);
  compat::RegistryValue stored;
  ASSERT_EQ(main.QueryValue("DiscardDamagedVideo.OverwritePluginSettings", &stored), compat::RegistryStatus::kOk);
  // The explicit length is needed because the text contains zero bytes; the DWORD is stored with
  // its low byte first.
  EXPECT_EQ(stored.data, std::string("\x01\x00\x00\x00", 4));  // written back as 1
}

TEST_F(RtspClientSettingsTest, NoHostMeansNoLogFile) {
  compat::RegistryKey debug;
  compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, RtspClient::kLogKey, &debug);
  compat::testing::TempDir folder;
  debug.WriteDword("Log.EnableLog", 1);
  debug.WriteString("Log.PathToLog", folder.path());
  ReferencePointer<QuietClient> client(new QuietClient());
  UsePlentyOfDiskSpace(client->rtspLog);
  // The URL names a host, but the file name is built from hostText, which is still empty.
  client->url = "rtsp://10.0.0.1/";
  client->OpenRtspLog(false);
  EXPECT_TRUE(client->rtspLog.Enabled());
  EXPECT_EQ(client->rtspLog.FileName(), "");
  client->hostText = "10.0.0.1";
  client->OpenRtspLog(false);
  // Searching backwards from position 0 tests for a prefix; the object id behind it differs from
  // run to run.
  EXPECT_EQ(client->rtspLog.FileName().rfind(folder.path() + "/Log_from_10.0.0.1_PlxServer_ObjectId_0x", 0), 0u);
  // A long host name is cut so that the name still fits a file system's limit.
  client->hostText = std::string(300, 'h');
  client->OpenRtspLog(false);
  const std::string name = client->rtspLog.FileName().substr(folder.path().size() + 1);
  // The cut has to fall before the extension, so that ".txt" is still the end of the 255
  // characters.
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  EXPECT_TRUE(client->rtspLog.WriteLine("x", false));
}

}  // namespace
}  // namespace Zantor
