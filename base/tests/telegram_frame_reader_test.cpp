// Frames read without blocking (CFrameReader, CIPConnection::TryReceive): the
// same frames, refusals and time-outs as the blocking receive, however the
// bytes arrive.
#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"
#include "base/frame_reader.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "base/tests/telegram_test_util.h"

using namespace telegram_test;

namespace {

// A plain frame, an inverted one and one of a megabyte less its header.
struct Stream {
    std::vector<Bytes> payloads;
    Bytes bytes;
};

Stream ThreeFrames()
{
    Stream stream;
    stream.payloads = {Hex("01100000 89 07000000"), Hex("20 00 ff 01 02"), Bytes(70000, 0x5A)};
    Bytes inverted = stream.payloads[1];
    for (uint8_t& b : inverted)
        b = static_cast<uint8_t>(~b);
    stream.bytes = Concat({Frame(stream.payloads[0]), Frame(inverted, telegram::kCodedTrailerBase + 1),
                           Frame(stream.payloads[2])});
    return stream;
}

// Polls TryReceive until it has a frame; false after the deadline.
bool ReceiveSoon(CIPConnection& connection, CFrameReader& frames, int timeout_ms = 5000)
{
    for (int waited = 0; waited < timeout_ms; waited += 2) {
        if (connection.TryReceive(frames))
            return true;
        connection.WaitReadable(2);
    }
    return false;
}

}  // namespace

TEST(TelegramFrameReader, FramesArriveWholeAndInOrderFromAnySplit)
{
    const Stream stream = ThreeFrames();
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{8}, size_t{13}, size_t{4096}, stream.bytes.size()}) {
        CFrameReader frames;
        CQSMIIBuf buffer;
        std::vector<Bytes> got;
        for (size_t at = 0; at < stream.bytes.size(); at += piece) {
            frames.Append(stream.bytes.data() + at, std::min(piece, stream.bytes.size() - at));
            int32_t result;
            while ((result = frames.Next(buffer)) == 0)
                got.push_back(Payload(buffer, buffer.GetLength()));
            ASSERT_EQ(result, telegram::kFrameIncomplete) << piece;
        }
        EXPECT_EQ(got, stream.payloads) << "pieces of " << piece;
        EXPECT_FALSE(frames.HasPartial()) << piece;
    }
}

TEST(TelegramFrameReader, TryReceiveTakesWhatArrivesWithoutWaiting)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    CFrameReader frames;
    EXPECT_FALSE(pair.connection.TryReceive(frames)) << "nothing there";
    const Stream stream = ThreeFrames();
    // Half of the stream, then the rest: each frame once it is whole.
    const size_t half = stream.bytes.size() / 2;
    SendAll(pair.client, Bytes(stream.bytes.begin(), stream.bytes.begin() + half));
    std::vector<Bytes> got;
    CQSMIIBuf& buffer = pair.connection.GetReceiveBuffer();
    while (got.size() < 2 && ReceiveSoon(pair.connection, frames, 2000))
        got.push_back(Payload(buffer, buffer.GetLength()));
    EXPECT_EQ(got.size(), 2u);
    EXPECT_FALSE(pair.connection.TryReceive(frames)) << "the third frame is not whole yet";
    EXPECT_TRUE(frames.HasPartial());
    SendAll(pair.client, Bytes(stream.bytes.begin() + half, stream.bytes.end()));
    ASSERT_TRUE(ReceiveSoon(pair.connection, frames));
    got.push_back(Payload(buffer, buffer.GetLength()));
    EXPECT_EQ(got, stream.payloads);
    EXPECT_TRUE(pair.connection.IsConnected());
}

// What the blocking receive refuses, TryReceive refuses alike: the same
// exception, the connection closed, nothing grown for a length it refused.
TEST(TelegramFrameReader, CorruptAndTruncatedFramesCloseTheConnectionAsTheBlockingReceive)
{
    for (const CorruptFrame& c : CorruptFrames()) {
        CFrameReader frames;
        ExpectRefused(c, [&frames](CIPConnection& connection) { ReceiveSoon(connection, frames); });
    }
}

// The owner's own time limit: quiet while no byte of a telegram has come, an
// error (the connection closed) once one has.
TEST(TelegramFrameReader, TimeOutIsQuietOnlyBeforeATelegramBegins)
{
    {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        CFrameReader frames;
        EXPECT_FALSE(pair.connection.TryReceive(frames));
        pair.connection.ReceiveTimedOut(frames);
        EXPECT_TRUE(pair.connection.IsConnected());
        EXPECT_TRUE(pair.connection.GetReceiveBuffer().IsEmpty());
    }
    for (size_t part : {size_t{3}, size_t{10}}) {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        const Bytes frame = Frame(Hex("01100000 89 07000000"));
        SendAll(pair.client, Bytes(frame.begin(), frame.begin() + part));
        CFrameReader frames;
        EXPECT_FALSE(ReceiveSoon(pair.connection, frames, 300)) << part;
        try {
            pair.connection.ReceiveTimedOut(frames);
            ADD_FAILURE() << part << " bytes: reported as quiet";
        } catch (const CIPConnectionException& e) {
            EXPECT_EQ(e.Error(), 10060) << part;
        }
        EXPECT_FALSE(pair.connection.IsConnected()) << part;
    }
}
