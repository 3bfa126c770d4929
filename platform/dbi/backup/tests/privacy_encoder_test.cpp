// Channel states of a backup session: the privacy decision, the transcoder of
// the video analysis library's stand-in (a real shared library loaded through
// the project's loader), masked writes and the shrink settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "compat/utf8.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/privacy_encoder.h"
#include "platform/dbi/backup/privacy_session.h"
#include "platform/dbi/backup/tests/setup_tree_xml.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/setup/setup_markers.h"

namespace {

using namespace setup_xml;
using BackupWriter::TPrivacyEncoder;

// Widens byte by byte, which is right for ASCII only; text from the tree goes through
// compat::Utf8ToUtf16 instead.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Writes the low byte first, whatever the host's byte order or the alignment of the address.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
uint32_t Get32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// A media chunk: the 24-byte header (subclass at 9, header length 80 at 10,
// chunk size at 12), the codec part (frame type at 24 + 33, next-chunk offset
// at 36) and the payload; padded with zeros to `padded` bytes.
std::vector<uint8_t> Chunk(uint8_t sub_class, uint8_t frame_type, const std::string& payload, uint32_t next = 0,
                           uint32_t padded = 0) {
  std::vector<uint8_t> chunk(80 + payload.size());
  chunk[9] = sub_class;
  chunk[10] = 80;
  // The size is written before the padding is added, so it counts the header and payload only:
  // "picture" gives 87 even when the chunk is padded to 96.
  Put32(&chunk[12], uint32_t(chunk.size()));
  chunk[24 + 33] = frame_type;
  Put32(&chunk[36], next);
  std::memcpy(&chunk[80], payload.data(), payload.size());
  if (padded > chunk.size()) chunk.resize(padded);
  return chunk;
}

uint32_t StandardCrc32(const std::string& bytes) { return ~BackupCrc32(bytes.data(), bytes.size()); }

// The stand-in offered through HALCYRA_LIB_DIR, its control file in a fresh
// folder; a writer over a fresh file with a cluster session after its header.
class PrivacySession : public ::testing::Test {
 protected:
  // The environment must be in place before the library is bound, so the control path and the
  // folder are set first.
  PrivacySession() {
    setenv("HALCYRA_PLXVCA_CONTROL", control_.c_str(), 1);
    OfferStandIn(true);
    writer_ = new TZBKBackupWriter;
    writer_->Stream = new TDBIBackupFile(Wide(temp_ / "out.bak"), Zantor::kGenericRead | Zantor::kGenericWrite, 0,
                                         Zantor::kCreateAlways, 0);
    writer_->Stream->Overlapped = true;
    writer_->WriteBufferSize = 8192;
    const uint8_t fresh[16] = {1};
    BuildFileHeader(header_, nullptr, 0, 0, 0, 0xFFFFFFFF, nullptr, 5, fresh);
    writer_->SetPosition(4096);
    cluster_ = std::make_unique<TBackupClusterWriter>(*writer_, header_, nullptr);
  }
  ~PrivacySession() override {
    unsetenv("HALCYRA_PLXVCA_CONTROL");
    unsetenv("HALCYRA_LIB_DIR");
    BindPlxVca();
  }

  void OfferStandIn(bool offered) {
    // The temp folder holds no library, so binding against it amounts to a missing one.
    setenv("HALCYRA_LIB_DIR", offered ? PLXVCA_STANDIN_DIR : temp_.path().c_str(), 1);
    BindPlxVca();
  }
  // Opening the stream empties the file, so the request replaces the lines logged up to then.
  // Expectations on ControlLines see what came after it.
  void Request(const std::string& first_line) { std::ofstream(control_) << first_line << "\n"; }
  std::vector<std::string> ControlLines() {
    std::ifstream file(control_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  std::vector<uint8_t> BlobBytes(uint32_t unit, size_t count) {
    // Blob bytes may still sit in the writer's buffer, so they are flushed before the file is
    // read.
    cluster_->FlushBlobBuffer();
    std::vector<uint8_t> bytes(count);
    Zantor::TOverlappedStruct io;
    // SampleDataUnit counts in units of 16 bytes from RunBase: unit 3 starts 48 bytes after it.
    io.ReadFile(writer_->Stream.Get(), cluster_->RunBase + uint64_t(unit) * 16, bytes.data(), uint32_t(count));
    return bytes;
  }
  std::unique_ptr<TBackupPrivacySession> Session(uint32_t mode, const Zantor::Guid& user = {},
                                                 std::vector<TPrivacyListEntry> list = {}, uint8_t reencode = 1) {
    // Each call makes a new session without channel states. The server is null, so texts and
    // rights can come only from the setup tree and the list.
    TBackupPrivacyOptions options;
    options.ReencodeEnabled = reencode;
    options.PrivacyMode = mode;
    options.PrivacyList = std::move(list);
    return std::make_unique<TBackupPrivacySession>(nullptr, setup_.Get(), user, options, &shrink_modes_);
  }
  std::u16string TextOf(const Zantor::Guid& node) {
    return compat::Utf8ToUtf16(setup_->FindNode(node)->AsMrvXML());
  }

  // Members are built in this order, and the path of the control file needs the folder.
  compat::testing::TempDir temp_;
  std::string control_ = temp_ / "control";
  Zantor::ReferencePointer<CPlxClientSetup> setup_ = Load(BackupTree());
  TShrinkModeMap shrink_modes_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
  TBackupFileHeader header_;
  // Last, so that it is destroyed before the writer and the header it was built on.
  std::unique_ptr<TBackupClusterWriter> cluster_;
};

TEST_F(PrivacySession, AlwaysModeMasksOnlyChannelsWithAText) {
  auto session = Session(kPrivacyAlways);
  EXPECT_TRUE(session->PrivacyEnabled);
  TPrivacyEncoder& plain = session->ChannelState(8);  // no privacy entries
  EXPECT_EQ(plain.PrivacyStatus, kPrivacyNone);
  EXPECT_FALSE(plain.HasTranscoder());
  // A channel with nothing to mask must not even create a transcoder.
  EXPECT_TRUE(ControlLines().empty());
  TPrivacyEncoder& masked = session->ChannelState(5);
  EXPECT_EQ(masked.PrivacyStatus, kPrivacyReencoded);
  EXPECT_TRUE(masked.HasTranscoder());
  EXPECT_EQ(masked.PrivacyMaskingSettings, TextOf(kZone));
  EXPECT_EQ(&session->ChannelState(5), &masked);  // created once
  const std::vector<std::string> lines = ControlLines();
  // Two lines after two requests for channel 5: the second one returned the kept state and started
  // no further transcoder.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "create 90");  // quality 0 given
  std::string escaped;
  for (char c : compat::Utf16ToUtf8(TextOf(kZone))) {
    escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  EXPECT_EQ(lines[1], "init " + escaped);
}

TEST_F(PrivacySession, MaskedPicturesCarryTheTranscodersOutputAndBackLinks) {
  auto session = Session(kPrivacyAlways);
  TPrivacyEncoder& state = session->ChannelState(5);
  ASSERT_TRUE(state.HasTranscoder());
  const std::vector<uint8_t> key = Chunk(4, 0, "key picture");
  TPlxSamplesRecord record;
  record.DifferentialType = 0;
  // A stale link, set so that the 0 checked below shows that a key picture clears it.
  record.BackLink = TDbeInt48::FromBits(77);
  EXPECT_EQ(state.WriteVideoMediaMasked(record, 1000, *cluster_, uint32_t(key.size()), key.data()), 0);
  EXPECT_EQ(record.MediaSubClass, 4);
  EXPECT_EQ(record.DifferentialType, 0);
  // 80 bytes of headers and 14 of payload: the mark "PLXVCA", a 4-byte checksum and a 4-byte
  // count.
  EXPECT_EQ(record.SampleDataLength, 94u);
  EXPECT_EQ(record.BackLink.Value(), 0u);
  EXPECT_EQ(state.LastTranscodedKey, 1000u);
  const uint32_t key_unit = record.SampleDataUnit;

  const std::vector<uint8_t> later = Chunk(9, 2, "predicted");
  TPlxSamplesRecord next;
  next.DifferentialType = 2;
  EXPECT_EQ(state.WriteVideoMediaMasked(next, 1001, *cluster_, uint32_t(later.size()), later.data()), 0);
  EXPECT_EQ(next.MediaSubClass, 9);
  // The type comes from the transcoder's output, not from the source picture, which had 2. The
  // back link likewise points to the last key that was transcoded, 1000, and a predicted picture
  // leaves that key as it is.
  EXPECT_EQ(next.DifferentialType, 1);
  EXPECT_EQ(next.BackLink.Value(), 1000u);
  EXPECT_EQ(state.LastTranscodedKey, 1000u);

  const std::vector<uint8_t> blob = BlobBytes(key_unit, 94);
  EXPECT_EQ(blob[9], 4);
  EXPECT_EQ(blob[10], 80);
  EXPECT_EQ(Get32(&blob[12]), 94u);
  EXPECT_EQ(blob[24 + 33], 0);
  EXPECT_EQ(std::string(blob.begin() + 80, blob.begin() + 86), "PLXVCA");
  // The checksum covers the payload alone, so the transcoder was given the picture without its 80
  // header bytes.
  EXPECT_EQ(Get32(&blob[86]), StandardCrc32("key picture"));
  EXPECT_EQ(Get32(&blob[90]), 0u);
  // 9 is the payload length of "predicted" and 2 the picture's type.
  EXPECT_EQ(ControlLines().back(), "transcode 9 2");
}

TEST_F(PrivacySession, PredictedPictureBeforeAnyMaskedKeyIsLoggedAndLeftToTheCaller) {
  auto session = Session(kPrivacyAlways);
  TPrivacyEncoder& state = session->ChannelState(5);
  std::vector<std::string> log;
  state.ErrorLog = [&](const std::string& line) { log.push_back(line); };
  const std::vector<uint8_t> predicted = Chunk(4, 1, "p");
  TPlxSamplesRecord record;
  record.DifferentialType = 1;
  // No key has been transcoded yet, so there is no id that fits the back link and the conversion
  // to TDbeInt48 raises. WriteVideoMediaMasked catches this, writes one log line and still returns
  // 0.
  EXPECT_EQ(state.WriteVideoMediaMasked(record, 5, *cluster_, uint32_t(predicted.size()), predicted.data()), 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], std::string(kWriteMaskedPrefix) + "TDbeInt48: Value out of range.");
}

TEST_F(PrivacySession, SelfContainedSampleWithReferenceChunksFeedsTheDecoderFirst) {
  auto session = Session(kPrivacyAlways);
  TPrivacyEncoder& state = session->ChannelState(5);
  // The picture itself comes first in the blob and its reference chunks follow. The decoder needs
  // the references beforehand, so the calls run in another order: both references, then the
  // picture.
  std::vector<uint8_t> blob = Chunk(4, 4, "picture", 0, 96);
  const std::vector<uint8_t> second = Chunk(4, 0, "reference one", 0, 96);
  const std::vector<uint8_t> third = Chunk(4, 1, "ref two");
  Put32(&blob[36], 96);
  blob.insert(blob.end(), second.begin(), second.end());
  // The offset counts from the start of its own chunk, so the second one also holds 96, not 192.
  Put32(&blob[96 + 36], 96);
  blob.insert(blob.end(), third.begin(), third.end());
  TPlxSamplesRecord record;
  record.DifferentialType = 4;
  EXPECT_EQ(state.WriteVideoMediaMasked(record, 40, *cluster_, uint32_t(blob.size()), blob.data()), 0);
  const std::vector<std::string> lines = ControlLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"decompress 13", "decompress 7", "transcode 7 4"}));
  EXPECT_EQ(record.DifferentialType, 1);  // the stand-in's type for a non-zero input type
  // The count of decoder-only calls lands in the payload.
  EXPECT_EQ(Get32(&BlobBytes(record.SampleDataUnit, 94)[90]), 2u);
}

TEST_F(PrivacySession, FailingTranscodeIsLoggedWithThePrefixAndTheRecordStaysWhole) {
  auto session = Session(kPrivacyAlways);
  TPrivacyEncoder& state = session->ChannelState(5);
  std::vector<std::string> log;
  state.ErrorLog = [&](const std::string& line) { log.push_back(line); };
  // Requested after the channel state exists, so creation and init succeed and only the transcode
  // call fails.
  Request("fail-transcode");
  const std::vector<uint8_t> key = Chunk(4, 0, "key");
  TPlxSamplesRecord record;
  // 80 + 3 bytes, the length of the unmasked chunk. The transcode fails before the record is
  // touched; a half-changed record would describe a picture that was not written.
  record.SampleDataLength = 83;
  record.MediaSubClass = 4;
  EXPECT_EQ(state.WriteVideoMediaMasked(record, 9, *cluster_, uint32_t(key.size()), key.data()), 0);
  EXPECT_EQ(log, (std::vector<std::string>{std::string(kWriteMaskedPrefix) + "PlxVCA transcode failed (7)"}));
  EXPECT_EQ(record.MediaSubClass, 4);
  EXPECT_EQ(record.SampleDataLength, 83u);
  // A broken chunk handed to the decoder only is logged with its own prefix.
  const uint8_t short_chunk[20] = {};
  // 20 bytes don't even hold the 24-byte header. The error goes to the log, and the call returns 0
  // as in the masked write.
  EXPECT_EQ(state.DecompressOnly(short_chunk, sizeof short_chunk), 0);
  EXPECT_EQ(log.back(), std::string(kDecompressOnlyPrefix) + "Invalid media chunk.");
}

TEST_F(PrivacySession, RefusedInitAndDisabledReencodingGiveStatusTwo) {
  Request("refuse-init");
  auto session = Session(kPrivacyAlways);
  EXPECT_EQ(session->ChannelState(5).PrivacyStatus, kPrivacyNotApplied);
  EXPECT_FALSE(session->ChannelState(5).HasTranscoder());
  // A transcoder that refuses its settings is given back at once, not kept in the state.
  EXPECT_EQ(ControlLines().back(), "release");
  auto disabled = Session(kPrivacyAlways, {}, {}, 0);
  EXPECT_EQ(disabled->ChannelState(5).PrivacyStatus, kPrivacyNotApplied);
}

TEST_F(PrivacySession, WithoutTheLibraryAMaskedChannelFailsEveryTime) {
  OfferStandIn(false);
  EXPECT_EQ(PlxVcaTranscoderFactory(), nullptr);
  auto session = Session(kPrivacyAlways);
  EXPECT_EQ(session->ChannelState(8).PrivacyStatus, kPrivacyNone);  // nothing to mask: no library needed
  // The second attempt has to raise as well. A state kept from the first failure would be handed
  // out as if the channel were ready.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const raised_test::Raised raised = raised_test::Catch([&] { session->ChannelState(5); });
    EXPECT_EQ(raised.message,
              "Privacy transcoder could not be initialized. PlxVCA.dll is required for privacy reencoding!");
  }
  // The library offers no object: the same.
  OfferStandIn(true);
  Request("no-object");
  const raised_test::Raised raised = raised_test::Catch([&] { session->ChannelState(5); });
  EXPECT_EQ(raised.message, kPrivacyTranscoderMissing);
}

TEST_F(PrivacySession, ListModeMasksListedChannelsWhoseSwitchIsOn) {
  // An entry is the ChannelID, the switch and a text of its own, which may be empty.
  auto session = Session(kPrivacyByList, {},
                         {{5, true, u"listed zones"}, {6, false, u"off"}, {7, true, u""}, {8, true, u""}});
  EXPECT_TRUE(session->PrivacyEnabled);
  TPrivacyEncoder& listed = session->ChannelState(5);
  EXPECT_EQ(listed.PrivacyStatus, kPrivacyReencoded);
  // The list's text takes precedence over the zone text that the tree has for channel 5.
  EXPECT_EQ(listed.PrivacyMaskingSettings, u"listed zones");
  EXPECT_EQ(ControlLines().back(), "init listed zones");
  // Channel 6 has a zone text in the tree, yet the switch decides: off means no masking.
  EXPECT_EQ(session->ChannelState(6).PrivacyStatus, kPrivacyNone);   // switch off
  EXPECT_EQ(session->ChannelState(7).PrivacyStatus, kPrivacyNone);   // no text anywhere
  EXPECT_EQ(session->ChannelState(99).PrivacyStatus, kPrivacyNone);  // not listed
  EXPECT_FALSE(Session(kPrivacyByList)->PrivacyEnabled);             // an empty list
  EXPECT_FALSE(Session(kPrivacyNever)->PrivacyEnabled);
}

TEST_F(PrivacySession, OtherModesFollowTheUsersRights) {
  struct Case {
    Zantor::Guid user;
    bool enabled;
  } cases[] = {
      {Zantor::Guid{}, false}, {ProtectedUserGuid, false}, {kAdmin, false}, {kLimited, true},
      {kNoPassword, true},  // no credentials: the restrictions query fails, so enabled
  };
  // Users without restrictions get a session without masking. Where the rights can't be read, the
  // answer is on the side of masking.
  for (const Case& c : cases) EXPECT_EQ(Session(0, c.user)->PrivacyEnabled, c.enabled) << Id(c.user);
  // Mode 7 goes by the user's rights just as mode 0 does; within such a session the channel's own
  // switches decide.
  auto session = Session(7, kLimited);
  EXPECT_EQ(session->ChannelState(5).PrivacyStatus, kPrivacyReencoded);  // BlockClientPrivacyZones
  EXPECT_EQ(session->ChannelState(7).PrivacyStatus, kPrivacyNone);       // an entry without the switches
  EXPECT_EQ(session->ChannelState(6).PrivacyStatus, kPrivacyNone);       // no entry
  // Without a configuration tree the session is never privacy-enabled.
  TBackupPrivacyOptions options;
  EXPECT_FALSE(TBackupPrivacySession(nullptr, nullptr, kLimited, options, nullptr).PrivacyEnabled);
}

TEST_F(PrivacySession, ChannelStatesCarryTheTextsAndTheWritersShrinkSettings) {
  shrink_modes_.EnableShrinkMode(kShrinkByTime, 1000, 6);
  shrink_modes_.EnableShrinkMode(kShrinkByCount, 10, 7);
  // There is one setting for each ChannelID, the last argument, so the count 12 takes the place of
  // 10.
  shrink_modes_.EnableShrinkMode(kShrinkByCount, 12, 7);  // replaces
  shrink_modes_.EnableShrinkMode(kShrinkByTime, 500, 8);
  shrink_modes_.EnableShrinkMode(5, 500, 8);  // removes
  auto session = Session(kPrivacyNever);
  TPrivacyEncoder& edge = session->ChannelState(6);
  EXPECT_EQ(edge.DewarpSettings, TextOf(kFishEyeSettings));
  // The session never masks, but the state still carries both texts of the channel.
  EXPECT_EQ(edge.PrivacyMaskingSettings, TextOf(kZone));
  EXPECT_EQ(edge.Shrink.Mode, kShrinkByTime);
  EXPECT_EQ(edge.Shrink.Interval, 1000);
  EXPECT_EQ(session->ChannelState(7).Shrink.Count, 12);
  EXPECT_EQ(session->ChannelState(8).Shrink.Mode, kShrinkOff);
  EXPECT_FALSE(session->ChannelState(8).Shrink.Configured);
  // A ChannelID the tree does not know, without a server: empty texts.
  EXPECT_EQ(session->ChannelState(1234).PrivacyMaskingSettings, u"");
}

TEST(PrivacyOptions, QualityAndStatement) {
  // 0 stands for "not given" and becomes 90; other values are kept up to 100 and cut to 100 above
  // it.
  EXPECT_EQ(SessionQuality(0), 90);
  EXPECT_EQ(SessionQuality(1), 1);
  EXPECT_EQ(SessionQuality(100), 100);
  EXPECT_EQ(SessionQuality(101), 100);
  EXPECT_EQ(SessionQuality(255), 100);
  // The largest 48-bit id must appear in full as a decimal number.
  EXPECT_EQ(ChannelTextsStatement(281474976710655),
            "select DewarpSettings, PrivacyMaskingSettings from MediaChannels with "
            "MediaChannels.ChannelID=281474976710655");
}

TEST(PrivacyEncoder, FreshStateAndReferenceBookkeeping) {
  TPrivacyEncoder state(u"p", u"d");
  EXPECT_EQ(state.Shrink.Mode, 0x7FFFFFFF);
  EXPECT_EQ(state.Shrink.LastTimeStamp, -1);
  // The largest 48-bit id serves as the starting value; LastKey starts at 0 instead.
  EXPECT_EQ(state.Shrink.LastSample, (uint64_t(1) << 48) - 1);
  EXPECT_EQ(state.Shrink.LastKey, 0u);
  EXPECT_EQ(state.PrivacyStatus, 0);
  // The state remembers eight keys, so the ninth drops the oldest, 1, and 2 to 9 remain.
  for (uint64_t id = 1; id <= 9; ++id) state.NoteKeySample(id);
  EXPECT_TRUE(state.ReferenceMissing(1));  // pushed out by the ninth
  for (uint64_t id = 2; id <= 9; ++id) EXPECT_FALSE(state.ReferenceMissing(id)) << id;
  // The anchor counts as present without being among the noted keys.
  state.LastAnchor = 50;
  EXPECT_FALSE(state.ReferenceMissing(50));
  EXPECT_TRUE(state.ReferenceMissing(51));
}

TEST(MediaChunks, SplitByNextChunkOffsetOrRoundedChunkSize) {
  // Without a next-chunk offset, the chunk size rounded up to a multiple of 16 gives the start of
  // the next chunk: 80 + 20 = 100 becomes 112.
  std::vector<uint8_t> blob = Chunk(4, 4, std::string(20, 'a'), 0, 112);  // size 100 -> 112
  const std::vector<uint8_t> rest = Chunk(4, 0, std::string(30, 'b'));
  blob.insert(blob.end(), rest.begin(), rest.end());
  std::vector<TMediaPiece> pieces = SplitChunks(blob.data(), uint32_t(blob.size()));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].Length, 112u);
  // The last piece takes what is left, 80 + 30 bytes, without rounding.
  EXPECT_EQ(pieces[1].Length, 110u);
  // The blob has 222 bytes, so offsets from 80 to 141 are accepted. 96 is among them and overrides
  // the 112 that the size would give.
  Put32(&blob[36], 96);  // an offset inside 80 .. length - 81 wins
  uint32_t first = 0;
  ASSERT_TRUE(FirstChunkLength(blob.data(), uint32_t(blob.size()), first));
  EXPECT_EQ(first, 96u);
  // Too short to split: one piece when valid, none when not.
  const std::vector<uint8_t> single = Chunk(4, 0, "x");
  pieces = SplitChunks(single.data(), uint32_t(single.size()));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].Length, 81u);
  // 79 bytes are one short of the 80 header bytes, so there is no valid chunk to return.
  EXPECT_TRUE(SplitChunks(single.data(), 79).empty());
  std::vector<uint8_t> lying = single;
  Put32(&lying[12], 5000);  // a chunk size beyond the blob
  EXPECT_FALSE(IsValidChunk(lying.data(), uint32_t(lying.size())));
}

}  // namespace
