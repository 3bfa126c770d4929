// The .set stream against reference streams of an independent writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "setupmodel/registry.h"
#include "setupmodel/tests/fixture_files.h"

namespace {

TEST(SetStream, EmptySetupIsExactly24Bytes) {
  TQsmRegistry tree(setfile::kSetupRootName);
  const std::string bytes = StreamOf(tree);
  // 1 byte for the node type, 1 for the name length 0x12 = 18, 18 for the name and 4 for a child
  // count of zero make 24. The explicit length is needed because the literal contains zero bytes,
  // at which a plain conversion would stop.
  EXPECT_EQ(bytes, std::string("\x00\x12Halcyra Parameters\x00\x00\x00\x00", 24));
  EXPECT_EQ(bytes, ReadFixture("empty.set"));
}

TEST(SetStream, EmptySubNodeMatchesReference) {
  TQsmRegistry tree(setfile::kSetupRootName);
  ASSERT_NE(tree.Root().OpenKey("Globals", true), nullptr);
  EXPECT_EQ(StreamOf(tree), ReadFixture("globals.set"));
}

// A comparison by character code would put the lower-case b last, as A, C, b. Both insertion
// orders have to end in the same stream, so the order of writing leaves no trace.
TEST(SetStream, ChildrenAreWrittenSortedWithoutRegardToCase) {
  TQsmRegistry tree(setfile::kSetupRootName);
  tree.Root().WriteInt("b", 2);
  tree.Root().WriteInt("A", 1);
  tree.Root().WriteInt("C", 3);
  EXPECT_EQ(StreamOf(tree), ReadFixture("order_AbC.set"));

  TQsmRegistry reversed(setfile::kSetupRootName);
  reversed.Root().WriteInt("C", 3);
  reversed.Root().WriteInt("b", 2);
  reversed.Root().WriteInt("A", 1);
  EXPECT_EQ(StreamOf(reversed), ReadFixture("order_AbC.set"));
}

// Builds in code the tree that all_types.set holds, with the limits of each integer type and both
// empty and long contents. The tests compare byte for byte, so a change here needs the same change
// in the fixture.
void BuildAllTypes(TQsmRegistry& tree) {
  TQsmRegNode* v = tree.Root().OpenKey("Values", true);
  v->WriteBool("Bool0", false);
  v->WriteBool("Bool1", true);
  v->WriteChar("Int8Min", -128);
  v->WriteChar("Int8Max", 127);
  v->WriteShort("Int16Min", -32768);
  v->WriteShort("Int16Max", 32767);
  v->WriteInt("Int32Min", INT32_MIN);
  v->WriteInt("Int32Max", INT32_MAX);
  v->WriteInt64("Int64Min", INT64_MIN);
  v->WriteInt64("Int64Max", INT64_MAX);
  v->WriteDateTime("Date", TQsmNativeDateTime{45296789, 738886});
  v->WriteString("TextEmpty", "");
  // Contains a two-byte and a three-byte character: 9 bytes for 6 characters, so a length counted
  // in characters would show.
  v->WriteString("Text", "caf\xc3\xa9 \xe2\x82\xac");
  v->WriteString("TextFull", std::string(65535, 'x'));
  v->WriteBytes("BytesEmpty", "", 0);
  std::string all_bytes;
  // Every byte value occurs once, zero included, so the data cannot pass if it is handled as
  // zero-terminated text.
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  v->WriteBytes("Bytes", all_bytes.data(), all_bytes.size());
  tree.OpenKeyPath("Deep/Level1/Level2", true)->WriteInt("Leaf", 42);
  // An empty name is allowed for a node and gives a real child of the root. The names of 255 bytes
  // below are the longest that a single length byte can describe.
  tree.Root().OpenKey("", true);
  tree.Root().OpenKey(std::string(255, 'N'), true)->WriteInt(std::string(255, 'V'), 7);
}

TEST(SetStream, EveryValueTypeWritesLikeTheReference) {
  TQsmRegistry tree(setfile::kSetupRootName);
  BuildAllTypes(tree);
  EXPECT_EQ(StreamOf(tree), ReadFixture("all_types.set"));
}

TEST(SetStream, EveryValueTypeReadsBackFromTheReference) {
  const std::string bytes = ReadFixture("all_types.set");
  TRegMemoryStream in(bytes);
  TQsmRegistry tree(setfile::kSetupRootName, in);
  const TQsmRegNode* v = tree.Root().OpenKey("Values");
  ASSERT_NE(v, nullptr);
  // Each variable starts with a value other than the expected one, so a read that returns true
  // without storing anything still fails.
  bool b0 = true, b1 = false;
  int8_t i8min = 0, i8max = 0;
  int16_t i16min = 0, i16max = 0;
  int32_t i32min = 0, i32max = 0;
  int64_t i64min = 0, i64max = 0;
  TQsmNativeDateTime date{0, 0};
  EXPECT_TRUE(v->ReadBool("Bool0", b0) && !b0);
  // Asks for bool1 although the name is stored as Bool1: lookup ignores case.
  EXPECT_TRUE(v->ReadBool("bool1", b1) && b1);
  EXPECT_TRUE(v->ReadChar("Int8Min", i8min) && i8min == -128);
  EXPECT_TRUE(v->ReadChar("Int8Max", i8max) && i8max == 127);
  EXPECT_TRUE(v->ReadShort("Int16Min", i16min) && i16min == -32768);
  EXPECT_TRUE(v->ReadShort("Int16Max", i16max) && i16max == 32767);
  EXPECT_TRUE(v->ReadInt("Int32Min", i32min) && i32min == INT32_MIN);
  EXPECT_TRUE(v->ReadInt("Int32Max", i32max) && i32max == INT32_MAX);
  EXPECT_TRUE(v->ReadInt64("Int64Min", i64min) && i64min == INT64_MIN);
  EXPECT_TRUE(v->ReadInt64("Int64Max", i64max) && i64max == INT64_MAX);
  ASSERT_TRUE(v->ReadDateTime("Date", date));
  EXPECT_EQ(date.Time, 45296789);
  EXPECT_EQ(date.Date, 738886);
  std::string text = "unchanged";
  // The old text must be replaced even though the stored one is empty.
  EXPECT_TRUE(v->ReadString("TextEmpty", text, 1023));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(v->ReadString("Text", text, 1023));
  EXPECT_EQ(text, "caf\xc3\xa9 \xe2\x82\xac");
  // The last argument limits the length. 70000 lies above the 65535 stored bytes, so the text has
  // to come back uncut.
  EXPECT_TRUE(v->ReadString("TextFull", text, 70000));
  EXPECT_EQ(text, std::string(65535, 'x'));
  std::string data;
  EXPECT_TRUE(v->ReadBytes("Bytes", data));
  // Stops the test if the size is wrong, before data[255] is touched. The cast below is needed
  // where char is signed, as the byte 255 would otherwise compare as -1.
  ASSERT_EQ(data.size(), 256u);
  EXPECT_EQ(static_cast<unsigned char>(data[255]), 255);
  // data still holds the 256 bytes of the previous read, so being empty afterwards proves that it
  // was replaced.
  EXPECT_TRUE(v->ReadBytes("BytesEmpty", data));
  EXPECT_TRUE(data.empty());
  int32_t leaf = 0;
  EXPECT_TRUE(tree.OpenKeyPath("/deep/LEVEL1/level2")->ReadInt("Leaf", leaf));
  EXPECT_EQ(leaf, 42);
  EXPECT_NE(tree.Root().OpenKey(""), nullptr);

  // Written back, the stream is the same, byte for byte.
  EXPECT_EQ(StreamOf(tree), bytes);
}

// A repeated entry is dropped from the tree but still has to be read to its end, otherwise the
// next entry would start in the middle of it. The node also keeps the spelling of its first
// occurrence.
TEST(SetStream, FirstOfEqualNamesWinsAndTheRestIsSkippedInStep) {
  TRegMemoryStream in(ReadFixture("duplicates.set"));
  TQsmRegistry tree(setfile::kSetupRootName, in);
  EXPECT_EQ(StreamOf(tree), ReadFixture("duplicates_read.set"));
  EXPECT_EQ(tree.Root().OpenKey("USERS")->Name(), "Users");
}

TEST(SetStream, EntriesInDescendingOrderAreReadIntoNameOrder) {
  TRegMemoryStream in(ReadFixture("descending.set"));
  TQsmRegistry tree(setfile::kSetupRootName, in);
  EXPECT_EQ(StreamOf(tree), ReadFixture("descending_read.set"));
  int32_t value = 0;
  EXPECT_TRUE(tree.OpenKeyPath("Inner")->ReadInt("V1234", value));
  EXPECT_EQ(value, 1234);
}

TEST(SetStream, RootNameIsComparedWithoutCaseAndKeptAsGiven) {
  TRegMemoryStream in(ReadFixture("lower_root.set"));
  TQsmRegistry tree(setfile::kSetupRootName, in);
  // The name comes from the constructor argument and not from the stream, which matters for the
  // bytes written later.
  EXPECT_EQ(tree.Root().Name(), setfile::kSetupRootName);
  int32_t a = 0;
  EXPECT_TRUE(tree.Root().ReadInt("A", a));
  EXPECT_EQ(a, 1);
}

// Reading gives a plain true, but writing must return the stored byte unchanged, so the node
// cannot reduce it to a bool on the way in.
TEST(SetStream, BoolBytesAreKeptAsStored) {
  const std::string bytes = ReadFixture("bool_byte.set");
  TRegMemoryStream in(bytes);
  TQsmRegistry tree(setfile::kSetupRootName, in);
  bool flag = false;
  EXPECT_TRUE(tree.Root().ReadBool("Flag", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(StreamOf(tree), bytes);
}

TEST(SetStream, WritePathWrapsTheSubtreeInItsAncestors) {
  TRegMemoryStream in(ReadFixture("client_tree.set"));
  const TQsmRegistry tree(setfile::kSetupRootName, in);

  TRegMemoryStream with;
  ASSERT_TRUE(tree.WritePath("Clients/TaviIO/IO-1", true, with));
  EXPECT_EQ(with.Written(), ReadFixture("client_path.set"));
  EXPECT_EQ(ReadError(with.Written()), "");

  TRegMemoryStream leading;
  ASSERT_TRUE(tree.WritePath("/clients/taviio/io-1", true, leading));
  // The path differs in case and has a leading slash, yet the bytes are equal: the names written
  // come from the nodes, not from the path given.
  EXPECT_EQ(leading.Written(), with.Written());

  // Without ancestors only the subtree is written: the tail of the wrapped form.
  TRegMemoryStream bare;
  ASSERT_TRUE(tree.WritePath("Clients/TaviIO/IO-1", false, bare));
  const std::string& wrapped = with.Written();
  // Guards the subtraction below, which would wrap around if the bare form were longer than the
  // wrapped one.
  ASSERT_LT(bare.Written().size(), wrapped.size());
  EXPECT_EQ(wrapped.substr(wrapped.size() - bare.Written().size()), bare.Written());
  // A node type byte, the name length 4 and the four characters of the name: the bare form starts
  // directly with the subtree.
  EXPECT_EQ(bare.Written().substr(0, 6), std::string("\x00\x04IO-1", 6));

  TRegMemoryStream whole;
  // An empty path means the root, so the result is the complete stream.
  ASSERT_TRUE(tree.WritePath("", true, whole));
  EXPECT_EQ(whole.Written(), StreamOf(tree));

  TRegMemoryStream missing;
  EXPECT_FALSE(tree.WritePath("Clients/TaviIO/IO-9", true, missing));
  // The path has to be resolved before the first byte goes out, so that a failed call leaves the
  // stream untouched.
  EXPECT_TRUE(missing.Written().empty());
}

// One stream and the text of the error it must raise; an empty text means that it must be read
// without error.
struct RefusedStream {
  const char* fixture;
  const char* error;
};

// deep_64.set is accepted and deep_65.set refused, which pins the limit on nesting from both
// sides. The far deeper file checks that the reader stops at the limit instead of following the
// nesting down.
TEST(SetStream, BadStreamsAreRefusedWithTheirTexts) {
  const RefusedStream cases[] = {
      {"bad_first_byte.set", "Node expected in registry!"},
      {"bad_root_name.set", "Invalid root name in registry!"},
      {"bad_type.set", "Unknown type in registry."},
      {"bad_long_text.set", "Registry stream read error."},
      {"bad_long_name.set", "Registry stream read error."},
      {"bad_child_count.set", "Registry stream read error."},
      {"negative_count.set", "Registry stream read error."},
      {"negative_inner_count.set", "Registry stream read error."},
      {"deep_65.set", "Registry stream read error."},
      {"deep_100000.set", "Registry stream read error."},
      {"deep_64.set", ""},
  };
  for (const RefusedStream& c : cases) {
    EXPECT_EQ(ReadError(ReadFixture(c.fixture)), c.error) << c.fixture;
  }
  EXPECT_EQ(ReadError(""), "Registry stream read error.");
}

// Every shorter beginning of a valid stream must give the same error, whichever field the cut
// falls into. The loop ends before the full size, since the whole stream is valid.
TEST(SetStream, EveryTruncationIsAReadError) {
  const std::string bytes = ReadFixture("client_tree.set");
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ASSERT_EQ(ReadError(bytes.substr(0, cut)), "Registry stream read error.") << "cut at " << cut;
  }
  // The big fixture, cut at a spread of places and inside its 65535-byte text.
  const std::string big = ReadFixture("all_types.set");
  // Trying every length would read the long text again for each cut. A step of 997 still puts at
  // least 65 cuts inside its 65535 bytes.
  for (size_t cut = 0; cut < big.size(); cut += 997) {
    ASSERT_EQ(ReadError(big.substr(0, cut)), "Registry stream read error.") << "cut at " << cut;
  }
  ASSERT_EQ(ReadError(big.substr(0, big.size() - 1)), "Registry stream read error.");
}

TEST(SetStream, RegistryErrorsCarryCategory220) {
  try {
    TRegMemoryStream in(ReadFixture("bad_type.set"));
    TQsmRegistry tree(setfile::kSetupRootName, in);
    // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
    FAIL() << "read a bad stream";
  } catch (const EException& e) {
    EXPECT_EQ(e.Category(), 220);
    EXPECT_EQ(e.Code(), 0);
  }
}

class SetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of tests running at the same time
    // apart, and TearDown removes only its own.
    dir_ = std::filesystem::temp_directory_path() /
           ("setfile-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SetFileTest, FileStreamWritesAPrivateFileThatReadsBack) {
  const std::string path = (dir_ / "setup.set").string();
  TQsmRegistry tree(setfile::kSetupRootName);
  BuildAllTypes(tree);
  {
    // The block ends the life of the stream before the file is examined, so the checks below do
    // not depend on data still held by an open writer.
    TRegFileStream out(path.c_str(), TRegFileStream::Mode::kWrite);
    ASSERT_TRUE(out.IsOpen());
    tree.Write(out);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner may read and write the file. The mask removes the bits for the file type, which
  // st_mode carries as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Reads the file without the project's own stream class, so an error made alike in writing and
  // reading cannot cancel itself out.
  std::ifstream raw(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, ReadFixture("all_types.set"));

  TRegFileStream in(path.c_str(), TRegFileStream::Mode::kRead);
  TQsmRegistry back(setfile::kSetupRootName, in);
  EXPECT_EQ(StreamOf(back), written);
}

TEST_F(SetFileTest, FileStreamRefusesOverlongAndDeepFiles) {
  for (const char* name : {"bad_child_count.set", "bad_long_text.set", "deep_100000.set"}) {
    TRegFileStream in(FixturePath(name).c_str(), TRegFileStream::Mode::kRead);
    // A fixture that could not be opened would throw as well, so this check makes sure the refusal
    // below comes from the content.
    ASSERT_TRUE(in.IsOpen());
    EXPECT_THROW(TQsmRegistry(setfile::kSetupRootName, in), EQsmRegistry) << name;
  }
}

TEST_F(SetFileTest, CallersFileIsReadFromItsPositionAndLeftOpen) {
  const std::string path = (dir_ / "caller.set").string();
  FILE* file = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  {
    TRegFileStream out(file);
    TQsmRegistry tree(setfile::kSetupRootName);
    tree.Root().WriteInt("A", 1);
    tree.Write(out);
  }
  // The streams work from the current position of the caller's file, which is at the end after
  // writing. C also demands a repositioning between writing and reading on the same FILE.
  std::rewind(file);
  {
    TRegFileStream in(file);
    TQsmRegistry back(setfile::kSetupRootName, in);
    EXPECT_TRUE(back.Root().ValueExists("a"));
  }
  EXPECT_EQ(std::fclose(file), 0);  // still open: the streams did not close it
}

// The constructor reports a failed open only through IsOpen. The error comes with the first use,
// with the read text for reading and the write text for writing.
TEST_F(SetFileTest, StreamOverAFileThatDidNotOpenFailsEveryCall) {
  TRegFileStream in((dir_ / "missing.set").string().c_str(), TRegFileStream::Mode::kRead);
  EXPECT_FALSE(in.IsOpen());
  try {
    TQsmRegistry tree(setfile::kSetupRootName, in);
    FAIL();
  } catch (const EQsmRegistry& e) {
    EXPECT_STREQ(e.Message(), "Registry stream read error.");
  }
  TRegFileStream out((dir_ / "no-such-dir" / "x.set").string().c_str(), TRegFileStream::Mode::kWrite);
  try {
    TQsmRegistry(setfile::kSetupRootName).Write(out);
    FAIL();
  } catch (const EQsmRegistry& e) {
    EXPECT_STREQ(e.Message(), "Registry stream write error.");
  }
}

TEST_F(SetFileTest, FileStreamCountsItsSizeDownFromTheFirstAsk) {
  const std::string path = (dir_ / "sized.set").string();
  {
    std::ofstream raw(path, std::ios::binary);
    raw << std::string(100, 'x');
  }
  TRegFileStream in(path.c_str(), TRegFileStream::Mode::kRead);
  char block[30];
  in.Read(block, 10);
  // The first ask fixes the count: 100 bytes in the file less the 10 already read.
  EXPECT_EQ(in.Remaining(), 90);
  // Bytes that come later are not the stream's: a reader checks counts and
  // lengths against what the file held when it asked.
  {
    std::ofstream raw(path, std::ios::binary | std::ios::app);
    raw << std::string(50, 'y');
  }
  in.Read(block, 30);
  // 90 - 30 = 60. Measuring the file again would give 150 - 40 = 110 and count the appended bytes.
  EXPECT_EQ(in.Remaining(), 60);
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fseek(file, 140, SEEK_SET), 0);
  TRegFileStream positioned(file);
  // This stream asks for the first time after the file has grown, so it counts from position 140
  // to the new end at 150.
  EXPECT_EQ(positioned.Remaining(), 10);
  std::fclose(file);
}

}  // namespace
