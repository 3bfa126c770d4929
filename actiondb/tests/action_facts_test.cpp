// The in-place reader of an action's facts against the full decode: every
// generated type, cut short, with bytes changed, and the types it leaves to the
// decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "actiondb/action_facts.h"
#include "messages/action_registry.h"
#include "messages/actions/act_video.h"
#include "messages/actions/action_samples.h"
#include "messages/transfer_buffer.h"

using namespace TaviAPI_Namespace;

namespace {

// Takes over the caller's reference: the message is released here after it is written, so callers
// pass a fresh object and must not use it again. The recipient is the negated sender, so a reader
// that mixes up the two yields a different number for any sender but 0.
std::vector<uint8_t> Binary(CTaviMessage* message, int64_t sender) {
  message->SetSender(sender);
  message->SetRecipient(-sender);
  std::vector<uint8_t> bytes(8192);
  int32_t error = 0, used = 0;
  bool written = CTaviMessage::WriteBinary(message, bytes.data(), int32_t(bytes.size()), error, used);
  message->Release();
  EXPECT_TRUE(written) << error;
  // A failed write leaves an empty vector; EXPECT_TRUE records the failure but lets the test run
  // on.
  bytes.resize(written ? size_t(used) : 0);
  return bytes;
}

std::string Show(bool known, const TDB_ActionFacts& f) {
  if (!known) return "not an action";
  return "type " + std::to_string(f.TypeId) + " sender " + std::to_string(f.Sender) + " event " +
         std::to_string(f.EventInstance) + "/" + std::to_string(f.EventType) + " output " +
         std::to_string(f.VideoOutput) + (f.QsmRelation ? " qsm" : "");
}

// Presets that both readers start from. A field that just one of them writes then differs in the
// comparison, unless the value written happens to equal the preset.
TDB_ActionFacts Untouched() {
  TDB_ActionFacts f;
  f.TypeId = -7;
  f.Sender = -7;
  f.EventInstance = -7;
  f.EventType = -7;
  f.VideoOutput = -7;
  f.QsmRelation = true;
  return f;
}

// Both readers on the same bytes: same answer, same facts (and untouched ones when refused).
void ExpectSameFacts(const uint8_t* bytes, int32_t length, const std::string& what) {
  TDB_ActionFacts fast = Untouched(), full = Untouched();
  bool fast_known = DB_ReadActionFacts(bytes, length, &fast);
  bool full_known = DB_ReadActionFactsDecoded(bytes, length, &full);
  EXPECT_EQ(Show(fast_known, fast), Show(full_known, full)) << what;
  // Needed besides the line before: for a refused input that one compares only "not an action" on
  // both sides, while passing true here prints the fields and shows what a refusing reader has
  // written.
  EXPECT_EQ(Show(true, fast), Show(true, full)) << what;
}

TEST(ActionFacts, EveryGeneratedTypeReadsAsDecoded) {
  for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
    const TActionSample& sample = g_ActionSamples[i];
    // The eight bytes of the sender differ from each other, so a wrong offset or byte order
    // changes the value read.
    std::vector<uint8_t> bytes = Binary(sample.MakeAction(), 0x0102030405060708 + i);
    TDB_ActionFacts facts;
    // Asserted apart from the comparison, which would also pass if both readers refused the
    // sample.
    ASSERT_TRUE(DB_ReadActionFacts(bytes.data(), int32_t(bytes.size()), &facts)) << sample.Name;
    EXPECT_EQ(facts.TypeId, sample.TypeId) << sample.Name;
    ExpectSameFacts(bytes.data(), int32_t(bytes.size()), sample.Name);
    // Bytes after the action are not part of it.
    bytes.resize(bytes.size() + 5, 0xEE);
    ExpectSameFacts(bytes.data(), int32_t(bytes.size()), std::string(sample.Name) + " with bytes after it");
  }
}

TEST(ActionFacts, KnownValuesOfChosenTypes) {
  std::vector<uint8_t> bytes = Binary(new CActCrossSwitch(12, 3, 0), 44);
  TDB_ActionFacts facts;
  ASSERT_TRUE(DB_ReadActionFacts(bytes.data(), int32_t(bytes.size()), &facts));
  // The expected text is written out by hand, so a mistake shared by both readers shows too. The
  // output is the second argument, 3, not the 12 before it.
  EXPECT_EQ(Show(true, facts), "type 100 sender 44 event 0/0 output 3");
}

TEST(ActionFacts, EveryCutAndChangedByteAsDecoded) {
  // Zero, one and the edges of a signed byte. In the top byte of a little-endian integer, 0x7F
  // gives a huge positive number, 0x80 and 0xFF negative ones.
  const uint8_t kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
    const TActionSample& sample = g_ActionSamples[i];
    const std::vector<uint8_t> bytes = Binary(sample.MakeAction(), 9 + i);
    // Cut short at every length; the cut copy lives in a buffer of its own size.
    for (size_t length = 0; length < bytes.size(); ++length) {
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
      ExpectSameFacts(cut.empty() ? nullptr : cut.data(), int32_t(length),
                      std::string(sample.Name) + " cut to " + std::to_string(length));
    }
    // Each byte changed: kind, type id, string lengths and values.
    for (size_t at = 0; at < bytes.size(); ++at) {
      for (uint8_t value : kValues) {
        // A new copy for each value keeps the change to a single byte.
        std::vector<uint8_t> changed = bytes;
        changed[at] = value;
        ExpectSameFacts(changed.data(), int32_t(changed.size()),
                        std::string(sample.Name) + " byte " + std::to_string(at) + " = " + std::to_string(value));
      }
    }
  }
}

TEST(ActionFacts, StringLengthsAtTheLimits) {
  // VideoTextOut: video output, then a string.
  std::vector<uint8_t> bytes = Binary(new CActVideoTextOut(6, "ab"), 1);
  // The string comes last: 2 bytes of text with a 4-byte length before them, so the length starts
  // 6 bytes from the end.
  const size_t length_at = bytes.size() - 2 - 4;
  // Crossed with the room below: 511 in 511 bytes fits exactly, 3 in 2 bytes is one short, and 512
  // in 600 leaves 88 over. Negative lengths would pass a check for an upper bound alone, and
  // 0x7FFFFFFF overflows 32 bits when a position is added.
  const int32_t kLengths[] = {0, 2, 3, 511, 512, -1, 0x7FFFFFFF, int32_t(0x80000000)};
  for (int32_t length : kLengths) {
    for (size_t room : {size_t(0), size_t(2), size_t(511), size_t(600)}) {
      std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + length_at);
      changed.resize(changed.size() + 4 + room, 'x');
      std::memcpy(changed.data() + length_at, &length, 4);
      ExpectSameFacts(changed.data(), int32_t(changed.size()),
                      "length " + std::to_string(length) + " with " + std::to_string(room) + " bytes");
    }
  }
}

// A type registered at run time: its layout is unknown to the in-place reader.
constexpr int32_t kRuntimeTypeId = 47;

class CActRuntime final : public CAction {
 public:
  explicit CActRuntime(int32_t output) : CAction(1, kRuntimeTypeId), output_(output) {}
  // The single parameter written here must match what ReadRuntime takes from the buffer.
  bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override {
    WriteStart(buffer);
    buffer.WriteVideoOutputParam(output_);
    return FinishWrite(buffer, error, used);
  }
  int32_t GetVideoOutput() override {
    if (output_ < 0) throw std::runtime_error("no output");
    return output_;
  }

 private:
  int32_t output_;
};

CAction* ReadRuntime(CTaviTransferBuffer& buffer) {
  int32_t output = 0;
  return buffer.ReadVideoOutputParam(output) ? new CActRuntime(output) : nullptr;
}

// The registry hands back this very address, so the object has to outlive the registration; at
// namespace scope it does.
const TActionTypeInfo kRuntimeInfo = {kRuntimeTypeId, 1, "@FactsRuntimeType", ReadRuntime, nullptr};

TEST(ActionFacts, TypesRegisteredAtRunTimeAreDecoded) {
  // Without this check the test could pass through the in-place reader and say nothing about the
  // decoder.
  ASSERT_EQ(g_ActionWireForms[kRuntimeTypeId].Params, nullptr);
  RegisterActionType(&kRuntimeInfo);
  ASSERT_EQ(FindActionType(kRuntimeTypeId), &kRuntimeInfo);
  std::vector<uint8_t> bytes = Binary(new CActRuntime(31), 5);
  TDB_ActionFacts facts;
  ASSERT_TRUE(DB_ReadActionFacts(bytes.data(), int32_t(bytes.size()), &facts));
  EXPECT_EQ(Show(true, facts), "type 47 sender 5 event 0/0 output 31");
  // What a getter throws passes on.
  bytes = Binary(new CActRuntime(-1), 5);
  // The output -1 is written and read back like any other value; only the getter throws, once the
  // action has been decoded.
  EXPECT_THROW(DB_ReadActionFacts(bytes.data(), int32_t(bytes.size()), &facts), std::runtime_error);
}

}  // namespace
