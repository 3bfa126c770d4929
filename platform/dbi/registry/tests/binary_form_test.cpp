// The binary node form: exact bytes of saves, merge-loads and their marks,
// corrupt and truncated input.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/comm/thread.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/tests/memory_streams.h"
#include "platform/dbi/registry/tests/random_tree.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
  return out;
}

std::string Save(TPlxRegistry& tree, const char* path, uint32_t flags) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  MemoryOutStream out(buffer);
  tree.SaveToStream(out, path, flags);
  return BytesOf(buffer);
}

void Load(TPlxRegistry& tree, const std::string& bytes, uint32_t flags) {
  MemoryInStream in(BufferOf(bytes));
  tree.LoadFromStream(in, flags);
}

std::vector<std::string> MarkedPaths(TPlxRegistry& tree) {
  std::vector<std::string> marked;
  for (int32_t k = 0; k < tree.NodeIndex().Count(); ++k) {
    auto* node = static_cast<TPlxRegNode*>(tree.NodeIndex().Get(k));
    if (node->Modified()) marked.push_back(node->PathName(true));
  }
  return marked;
}

// The GUID 00 01 ... 0F in memory order.
const std::string kGuidBytes = Unhex("000102030405060708090A0B0C0D0E0F");
const std::string kRootWithX = Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000") + Unhex("0501580A000000");

TEST(BinaryFormTest, PeerRootLoadsAndSavesBackByteForByte) {
  ASSERT_EQ(kRootWithX.size(), 37u);
  for (uint32_t flags : {0u, 1u}) {
    TPlxRegistry tree;
    Load(tree, kRootWithX, flags);
    EXPECT_EQ(GuidToString(tree.Root()->NodeGuid()), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    EXPECT_EQ(tree.Root()->ReadInt32("X"), 10);
    EXPECT_EQ(MarkedPaths(tree), flags == 1 ? std::vector<std::string>{"/"} : std::vector<std::string>{});
    EXPECT_EQ(Hex(Save(tree, "", 0)), Hex(kRootWithX));
  }
}

TEST(BinaryFormTest, SavedRecordsHaveTheTableLayout) {
  const Guid guid = TestGuid(7);
  TPlxRegistry tree(&guid);
  const std::string guid_hex = Hex(std::string(reinterpret_cast<const char*>(&guid), 16));
  // A node without items: 30 + n bytes, count 0.
  TPlxRegNode* a = tree.Root()->CreateSubNode("Ab", &guid);
  EXPECT_EQ(Hex(Save(tree, "/Ab", kRegSaveNoChain)), "0102" + Hex("Ab") + guid_hex + std::string(24, '0'));
  a->SetClassWord(0x01020304);
  a->SetSecondWord(0xA0B0C0D0);
  a->WriteString("X", "");
  a->CreateLink("L", static_cast<const Guid*>(nullptr), pliDeleteLink);
  a->WriteDateTime("T", TZantorDateTime(0x123456789ABCLL, -60));
  a->WriteInt16("S", -2);
  a->WriteFloat("F", 1.0f);
  a->WriteWords("W", std::vector<uint16_t>{0x1234, 0x00AB}.data(), 2);
  const std::string saved = Hex(Save(tree, "Ab", kRegSaveNoChain));
  EXPECT_EQ(saved, "0102" + Hex("Ab") + guid_hex + "04030201" + "D0C0B0A0" + "06000000" + "0A0146" + "0000803F" +
                       "10014C" + "43606EB504787D42B1B6BFCB869962C1" + "040153FEFF" + "090154" + "BC9A7856" + "3412" +
                       "C4FF" + "13015704000000" + "3412AB00" + "0C015800000000");
}

TEST(BinaryFormTest, ChainStopsAtAMissingSegment) {
  const Guid guid = TestGuid(1);
  TPlxRegistry tree(&guid);
  TPlxRegNode* a = tree.Root()->CreateSubNode("A");
  a->WriteInt32("V", 1);
  tree.Root()->WriteInt32("R", 2);
  const std::string root_head = Hex(Unhex("0100") + std::string(reinterpret_cast<const char*>(&guid), 16)) +
                                std::string(16, '0');
  const std::string a_head = Hex(Unhex("010141") + std::string(reinterpret_cast<const char*>(&a->NodeGuid()), 16)) +
                             std::string(16, '0');
  EXPECT_EQ(Hex(Save(tree, "A/B", 0)), root_head + "01000000" + a_head + "00000000");
  // With flag 1 only the addressed node's record; a missing one writes nothing.
  EXPECT_EQ(Hex(Save(tree, "/A", kRegSaveNoChain)), a_head + "01000000" + "050156" + "01000000");
  EXPECT_EQ(Save(tree, "A/B", kRegSaveNoChain), "");
  // A chain merges into a tree from the root down.
  TPlxRegistry other;
  Load(other, Save(tree, "/A", 0), 0);
  EXPECT_EQ(other.GetNode("A")->ReadInt32("V"), 1);
  EXPECT_EQ(other.Root()->FindValue("R"), nullptr);
}

TEST(BinaryFormTest, SavesClearMarksUnlessKept) {
  TPlxRegistry tree;
  tree.Root()->CreateSubNode("A")->WriteInt32("V", 1);
  Save(tree, "", kRegSaveKeepMarks);
  EXPECT_EQ(MarkedPaths(tree).size(), 2u);
  Save(tree, "", 0);
  EXPECT_TRUE(MarkedPaths(tree).empty());
}

// A tree with every value type at two levels.
void Populate(TPlxRegistry& tree) {
  TPlxRegNode* root = tree.Root();
  TPlxRegNode* a = root->CreateSubNode("A");
  TPlxRegNode* b = a->CreateSubNode("B");
  for (TPlxRegNode* node : {root, a, b}) {
    node->WriteBool("bool", true);
    node->WriteInt8("i8", -1);
    node->WriteInt16("i16", -2);
    node->WriteInt32("i32", 10);
    node->WriteInt64("i64", -3);
    node->WriteGenerator("gen", 5);
    node->WriteFileTime("ft", 0x01D0000000000000ULL);
    node->WriteDateTime("dt", TZantorDateTime(1709636400000LL, -60));
    node->WriteFloat("f", 0.5f);
    node->WriteDouble("d", 1.0 / 3);
    node->WriteString("s", "text");
    node->WriteBytes("by", "\x0A\xFF", 2);
    node->WriteWideString("w", u"w\u00FC");
    node->WriteWords("wo", std::vector<uint16_t>{1, 2}.data(), 2);
    node->CreateLink("l14", b, pliStrictIntegrity);
    node->CreateLink("l15", a, pliSetLinkNull);
    node->CreateLink("l16", root, pliDeleteLink);
    node->CreateLink("l17", static_cast<const Guid*>(nullptr), pliDeleteNode);
  }
  a->SetClassWord(3);
}

TEST(BinaryFormTest, MergeMarksOnlyWhatDiffers) {
  TPlxRegistry tree;
  Populate(tree);
  const std::string saved = Save(tree, "", 0);
  // The tree's own save back with flag 1: no mark.
  Load(tree, saved, kRegLoadKeepMarks);
  EXPECT_TRUE(MarkedPaths(tree).empty());
  EXPECT_EQ(Save(tree, "", 0), saved);
  // One int32 changed in the bytes: only its node.
  std::string changed = saved;
  const std::string a_record = "\x01\x01" "A";
  const size_t a_at = changed.find(a_record);
  const size_t i32_at = changed.find(std::string("\x05\x03i32", 5), a_at);
  ASSERT_NE(i32_at, std::string::npos);
  changed[i32_at + 5] = 11;
  Load(tree, changed, kRegLoadKeepMarks);
  EXPECT_EQ(MarkedPaths(tree), std::vector<std::string>{"/A/"});
  EXPECT_EQ(tree.GetNode("A")->ReadInt32("i32"), 11);
  // Without flag 1 the marks are cleared at each node's end.
  Load(tree, saved, 0);
  EXPECT_TRUE(MarkedPaths(tree).empty());
  // Into an empty tree everything is equal afterwards.
  TPlxRegistry copy;
  Load(copy, saved, 0);
  EXPECT_EQ(Save(copy, "", 0), saved);
  EXPECT_EQ(copy.Root()->ReadLink("l14"), copy.GetNode("A/B"));
}

TEST(BinaryFormTest, DateTimeDifferingInTheBiasOnlyKeepsTheStoredValue) {
  TPlxRegistry tree;
  tree.Root()->WriteDateTime("T", TZantorDateTime(1000, -60));
  TPlxRegistry other(&tree.Root()->NodeGuid());
  other.Root()->WriteDateTime("T", TZantorDateTime(1000, 120));
  const std::string bytes = Save(other, "", 0);
  tree.Root()->ClearModified();
  Load(tree, bytes, kRegLoadKeepMarks);
  EXPECT_EQ(tree.Root()->ReadDateTime("T").Bias(), -60);
  EXPECT_TRUE(MarkedPaths(tree).empty());
}

TEST(BinaryFormTest, ValueAndSubNodeOfOneName) {
  // Value X (int32 and string) into a node with sub-node X: read and dropped,
  // the record after it reads correctly.
  for (const std::string& record : {Unhex("050158") + Unhex("07000000"), Unhex("0C0158") + Unhex("03000000") + "abc"}) {
    TPlxRegistry tree;
    tree.Root()->CreateSubNode("X");
    const std::string bytes = Unhex("0100") + kGuidBytes + Unhex("000000000000000002000000") + record +
                              Unhex("050159") + Unhex("09000000");
    Load(tree, bytes, 0);
    EXPECT_EQ(tree.Root()->FindValue("X"), nullptr);
    EXPECT_EQ(tree.Root()->ReadInt32("Y"), 9);
  }
  // A sub-node record X into a node with value X: the sub-node beside it.
  TPlxRegistry tree;
  tree.Root()->WriteInt32("X", 1);
  const std::string bytes = Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000") + Unhex("010158") +
                            std::string(16, '\x11') + Unhex("000000000000000000000000");
  Load(tree, bytes, 0);
  EXPECT_EQ(tree.Root()->ReadInt32("X"), 1);
  ASSERT_NE(tree.Root()->FindSubNode("X"), nullptr);
  EXPECT_EQ(tree.FindNode(tree.Root()->FindSubNode("X")->NodeGuid()), tree.Root()->FindSubNode("X"));
}

// A GUID given to two nodes files the first; the second takes its place in the
// index when the first leaves it, as a fresh load of the same tree files it.
TEST(BinaryFormTest, NodeOfAGuidGivenTwiceIsFoundWhenTheOtherLeaves) {
  const std::string g1(16, '\x11');
  const std::string g2(16, '\x22');
  const auto sub = [](const char* name, const std::string& guid) {
    return Unhex("01") + std::string(1, static_cast<char>(std::strlen(name))) + name + guid +
           Unhex("000000000000000000000000");
  };
  const std::string two = Unhex("0100") + kGuidBytes + Unhex("000000000000000002000000") + sub("B", g1) + sub("C", g1);
  const std::string renamed =
      Unhex("0100") + kGuidBytes + Unhex("000000000000000003000000") + sub("B", g1) + sub("C", g1) + sub("B", g2);
  // B takes another GUID while the stream is read.
  TPlxRegistry tree;
  Load(tree, renamed, 0);
  EXPECT_EQ(tree.FindNode(*reinterpret_cast<const Guid*>(g1.data())), tree.GetNode("C"));
  EXPECT_EQ(tree.FindNode(*reinterpret_cast<const Guid*>(g2.data())), tree.GetNode("B"));
  TPlxRegistry copy;
  Load(copy, Save(tree, "", 0), 0);
  EXPECT_EQ(tree.NodeIndex().Count(), 3);
  EXPECT_EQ(copy.NodeIndex().Count(), 3);
  // B is deleted.
  TPlxRegistry deleted;
  Load(deleted, two, 0);
  ASSERT_EQ(deleted.FindNode(*reinterpret_cast<const Guid*>(g1.data())), deleted.GetNode("B"));
  ASSERT_TRUE(deleted.DeleteNode("B"));
  EXPECT_EQ(deleted.FindNode(*reinterpret_cast<const Guid*>(g1.data())), deleted.GetNode("C"));
  EXPECT_EQ(deleted.NodeIndex().Count(), 2);
  // C, the shadowed one, is deleted: B stays filed and nothing points at C.
  TPlxRegistry shadow_deleted;
  Load(shadow_deleted, two, 0);
  TPlxRegNode* b = shadow_deleted.GetNode("B");
  ASSERT_TRUE(shadow_deleted.DeleteNode("C"));
  EXPECT_EQ(shadow_deleted.FindNode(*reinterpret_cast<const Guid*>(g1.data())), b);
  EXPECT_EQ(shadow_deleted.NodeIndex().Count(), 2);
}

TEST(BinaryFormTest, ValuesOnlyStopsAtTheFirstSubNodeRecord) {
  TPlxRegistry source;
  source.Root()->WriteInt32("V", 4);
  source.Root()->CreateSubNode("S")->WriteInt32("W", 1);
  source.Root()->WriteString("Z", "z");
  TPlxRegistry tree;
  Load(tree, Save(source, "", 0), kRegLoadValuesOnly);
  EXPECT_EQ(tree.Root()->ReadInt32("V"), 4);
  EXPECT_NE(tree.Root()->FindValue("Z"), nullptr);
  EXPECT_EQ(tree.Root()->SubNodeCount(), 0);
}

TEST(BinaryFormTest, CorruptRecordsRaise) {
  for (const char* type : {"00", "14", "FF"}) {
    TPlxRegistry tree;
    ExpectRegistryError(
        [&] { Load(tree, Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000") + Unhex(type) + Unhex("0158"), 0); },
        1, "TPlxRegNode::LoadNodeAttrs: Unknown node type in registry.");
  }
  TPlxRegistry tree;
  ExpectRegistryError([&] { Load(tree, Unhex("0501580A000000"), 0); }, 10, "Node expected in TPlxRegistry!");
  // A bad name of a new item.
  ExpectRegistryError(
      [&] { Load(tree, Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000") + Unhex("05012F00000000"), 0); },
      3, "Invalid character for TPlxRegistry node/value name.");
}

TEST(BinaryFormTest, TruncatedStreamsRaiseTheUnderrunAndKeepWhatWasRead) {
  std::string two = Unhex("0100") + kGuidBytes + Unhex("000000000000000002000000") + Unhex("0501580A000000") +
                    Unhex("050159");
  for (size_t cut : {size_t(1), size_t(10), size_t(20), two.size()}) {
    TPlxRegistry tree;
    try {
      Load(tree, two.substr(0, cut), 0);
      ADD_FAILURE() << "no error at " << cut;
    } catch (const BufferException& e) {
      EXPECT_EQ(e.Message(), "read failed - not enough bytes in buffer");
    }
    if (cut == two.size()) {
      EXPECT_EQ(tree.Root()->ReadInt32("X"), 10);
    }
  }
}

// Bytes held in mmapped blocks, the largest seen at any call on the stream.
class WatchedInStream : public MemoryInStream {
 public:
  using MemoryInStream::MemoryInStream;
  void Read(void* data, int32_t length) override {
    Watch();
    MemoryInStream::Read(data, length);
  }
  uint64_t Remaining() const override {
    Watch();
    return MemoryInStream::Remaining();
  }
  [[noreturn]] void RaiseEndOfData() const override {
    Watch();
    MemoryInStream::RaiseEndOfData();
  }
  mutable size_t most = 0;

 private:
  void Watch() const { most = std::max(most, mallinfo2().hblkhd); }
};

TEST(BinaryFormTest, HugeCountFailsBeforeAllocating) {
  // Header 30 bytes, a string record announcing 0xFFFFFFF0 bytes, padding to 60.
  std::string bytes = Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000") + Unhex("0C0158F0FFFFFF");
  bytes += std::string(60 - bytes.size(), 'p');
  for (bool with_sub_node : {false, true}) {
    TPlxRegistry tree;
    if (with_sub_node) tree.Root()->CreateSubNode("X");
    const size_t before = mallinfo2().hblkhd;
    WatchedInStream in(BufferOf(bytes));
    try {
      tree.LoadFromStream(in, 0);
      ADD_FAILURE() << "no error";
    } catch (const BufferException& e) {
      EXPECT_EQ(e.Message(), "read failed - not enough bytes in buffer");
    }
    EXPECT_LT(in.most, before + (1u << 20));
  }
}

TEST(BinaryFormTest, NestingBeyondTheLimitIsRefusedKeepingWhatWasRead) {
  std::string bytes = Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000");
  for (uint32_t level = 1; level <= kMaxNodeLevel + 1; ++level) {
    const Guid guid = TestGuid(level);
    bytes += Unhex("010141") + std::string(reinterpret_cast<const char*>(&guid), 16) +
             Unhex("000000000000000001000000");
  }
  TPlxRegistry tree;
  ExpectRegistryError([&] { Load(tree, bytes, 0); }, 1, "Zantor::TPlxRegistry: Node nesting too deep.");
  EXPECT_EQ(tree.NodeIndex().Count(), static_cast<int32_t>(kMaxNodeLevel) + 1);
}

// Runs the work on a framework thread, with the stack of the library's pool threads.
class SmallStackThread : public Thread {
 public:
  explicit SmallStackThread(std::function<void()> work) : Thread("SmallStack"), work_(std::move(work)) {}
  void ThreadMain() override { work_(); }

 private:
  std::function<void()> work_;
};

void OnSmallStack(std::function<void()> work) {
  ReferencePointer<SmallStackThread> thread(new SmallStackThread(std::move(work)));
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(thread->WaitFor(static_cast<uint32_t>(compat::kInfinite)));
}

// The deepest tree the forms take is read, saved, written as MrvXML, read
// back from it and freed on a pool thread's stack.
TEST(BinaryFormTest, TheDeepestTreeFitsAPoolThreadsStack) {
  std::string bytes = Unhex("0100") + kGuidBytes + Unhex("000000000000000001000000");
  for (uint32_t level = 1; level <= kMaxNodeLevel; ++level) {
    const Guid guid = TestGuid(level);
    bytes += Unhex("010141") + std::string(reinterpret_cast<const char*>(&guid), 16) + Unhex("0000000000000000") +
             (level < kMaxNodeLevel ? Unhex("01000000") : Unhex("00000000"));
  }
  size_t saved = 0, nodes = 0, xml_nodes = 0;
  OnSmallStack([&] {
    TPlxRegistry tree;
    Load(tree, bytes, 0);
    nodes = size_t(tree.NodeIndex().Count());
    saved = Save(tree, "", 0).size();
    const std::string xml = tree.Root()->AsMrvXML();
    TPlxRegistry copy;
    copy.CreateFromMrvXML(xml);
    xml_nodes = size_t(copy.NodeIndex().Count());
  });
  EXPECT_EQ(nodes, kMaxNodeLevel + 1);
  EXPECT_EQ(saved, bytes.size());
  EXPECT_EQ(xml_nodes, kMaxNodeLevel + 1);
}

// Elements that are no nodes nest in MrvXML as deep as the XML reader lets
// them (1000): beyond the tree's depth they are refused as well.
TEST(BinaryFormTest, DeepContainersInMrvXmlAreRefusedOnAPoolThreadsStack) {
  std::string text = "<Node NodeID=\"{00000000-0000-0000-0000-000000000001}\">";
  for (int i = 0; i < 998; ++i) text += "<a>";
  for (int i = 0; i < 998; ++i) text += "</a>";
  text += "</Node>";
  std::string message;
  OnSmallStack([&] {
    TPlxRegistry tree;
    try {
      tree.CreateFromMrvXML(text);
    } catch (const ZantorException& e) {
      message = e.Message();
    }
  });
  EXPECT_EQ(message, "Zantor::TPlxRegistry: Node nesting too deep.");
}

// Random trees of every type survive a save and a load with identical saves.
TEST(BinaryFormTest, RandomTreesSurviveTheRoundTrip) {
  std::mt19937 random(106);
  for (int round = 0; round < 30; ++round) {
    TPlxRegistry tree;
    BuildRandomTree(tree, random, 150, true);
    const std::string saved = Save(tree, "", kRegSaveKeepMarks);
    TPlxRegistry copy;
    Load(copy, saved, 0);
    ASSERT_EQ(Hex(Save(copy, "", 0)), Hex(saved)) << "round " << round;
    ASSERT_EQ(copy.NodeIndex().Count(), tree.NodeIndex().Count());
    ASSERT_EQ(copy.LinkIndex().Count(), tree.LinkIndex().Count());
  }
}

}  // namespace
}  // namespace Zantor
