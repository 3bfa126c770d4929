// The binding of the recording product's action library: which folders make
// it usable, and how the text of one of its handles is taken.
#include "platform/actions/foreign/mrv_actions_wrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/catalogue.h"

namespace MrvPLC {
namespace {

namespace fs = std::filesystem;

// A folder of its own named by HALCYRA_LIB_DIR while the object lives.
class LibraryFolder {
 public:
  LibraryFolder() {
    // mkdtemp writes the generated name over the X characters, so the pattern must be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/mrv_wrapper_XXXXXX";
    path_ = mkdtemp(pattern);
    // The wrapper takes its library folder from this variable, so the object must exist before the
    // first EnsureLoaded of a test.
    setenv("HALCYRA_LIB_DIR", path_.c_str(), 1);
  }
  ~LibraryFolder() {
    unsetenv("HALCYRA_LIB_DIR");
    fs::remove_all(path_);
  }
  fs::path File() const { return path_ / kMrvActionsFile; }

 private:
  fs::path path_;
};

// Searches the process's memory map for the path as a substring. Each LibraryFolder has a unique
// name, so a module still mapped from an earlier case cannot match.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

TEST(MrvActionsWrapperTest, TheLibraryFolderDecidesWhetherAndHowOftenItIsLoaded) {
  struct Case {
    const char* name;
    void (*offer)(const fs::path& file);
    bool usable;
    // Counts only loads tried on a regular file: an absent file or a folder of that name leaves it
    // at 0.
    int32_t failed_loads;
    bool mapped;
  };
  // The partial library shows that a missing call is not a failed load: the wrapper stays unusable
  // and the count stays 0, yet the module remains mapped.
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, false, 0, false},
      {"a folder of that name", [](const fs::path& file) { fs::create_directory(file); }, false, 0, false},
      {"a file that is no library", [](const fs::path& file) { std::ofstream(file) << "not a library"; }, false,
       kMrvActionsLoadAttempts, false},
      {"a library without the event restore",
       [](const fs::path& file) { fs::copy_file(MRVACTIONS_PARTIAL_FILE, file); }, false, 0, true},
      {"the library", [](const fs::path& file) { fs::copy_file(MRVACTIONS_FILE, file); }, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryFolder folder;
    c.offer(folder.File());
    // A fresh wrapper per case starts with a failed-load count of 0, so the ten failures of one
    // case do not block the next.
    MrvActionsWrapper wrapper;
    // Two calls more than the limit: with the unloadable file the count must stop at 10 instead of
    // reaching 12, and a loaded library must keep answering true.
    for (int i = 0; i < kMrvActionsLoadAttempts + 2; ++i) EXPECT_EQ(wrapper.EnsureLoaded(), c.usable);
    EXPECT_EQ(wrapper.Usable(), c.usable);
    EXPECT_EQ(wrapper.FailedLoads(), c.failed_loads);
    EXPECT_EQ(Mapped(folder.File().string()), c.mapped);
  }
}

// A library whose one handle has a text the test sets, and that records what
// it was asked.
struct FakeLibrary {
  static inline std::u16string text;
  static inline int32_t reported = INT32_MIN;  // else the length it reports, never fitting
  static inline int32_t written = INT32_MIN;   // else a longer length it reports, still writing the text
  static inline bool raises = false;
  // One entry per Store call, in order: the room offered, or -1 when the call passed no buffer and
  // only asked for the length.
  static inline std::vector<int32_t> rooms;
  static inline int closed = 0;
  static inline MrvEventDataRecord event{};
  // Only its address matters; it serves as the non-null handle.
  static inline char object = 0;

  // Leaves event as it was, so a test that checks for an absent event call has to clear it itself.
  static void Reset(std::u16string t) {
    text = std::move(t);
    reported = INT32_MIN;
    written = INT32_MIN;
    raises = false;
    rooms.clear();
    closed = 0;
  }
  static MRVACTIONHANDLE Handle() { return &object; }
  static MRVACTIONHANDLE FromImage(const void*, int32_t, int32_t, int32_t*) { return Handle(); }
  static bool Store(MRVACTIONHANDLE, char16_t* buffer, int32_t room, int32_t, int32_t, int32_t* length) {
    // Recorded before the throw, so a call that raises still appears in rooms.
    rooms.push_back(buffer != nullptr ? room : -1);
    if (raises) throw std::runtime_error("library failure");
    const auto size = static_cast<int32_t>(text.size());
    *length = reported != INT32_MIN ? reported : written != INT32_MIN ? written : size;
    // The length excludes the terminator, so a text of 1024 units is refused by a buffer of 1024
    // and needs 1025.
    if (reported != INT32_MIN || buffer == nullptr || room <= size) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[size] = u'\0';
    return true;
  }
  static MRVACTIONHANDLE FromText(const char16_t*, int32_t, int32_t, int32_t, int32_t*) { return Handle(); }
  static bool Close(MRVACTIONHANDLE) {
    ++closed;
    return true;
  }
  static MRVACTIONHANDLE FromEvent(const MrvEventDataRecord* record) {
    // Copied by value, so the test can inspect the record after the wrapper's call has returned.
    event = *record;
    return Handle();
  }
  // Filled by position: the order has to follow the fields of TMrvActionsCalls.
  static TMrvActionsCalls Calls() { return {FromImage, Store, FromText, Close, FromEvent}; }
};

class HandleTextTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PlxPLC::BuildActionCatalogue(PlxPLC::TPlxActionCatalogue::Instance()); }
};

TEST_F(HandleTextTest, TheTextIsTakenFromTheFirstBufferOrAskedForByItsLength) {
  const std::u16string long_text(3000, u'x');
  struct Case {
    const char* name;
    std::u16string text;
    int32_t reported;
    bool raises;
    // The expected calls: 1024 for the first buffer, -1 for the length query, then the reported
    // length plus one for the terminator.
    std::vector<int32_t> rooms;
    std::string converted;  // empty: not accepted
    int32_t written = INT32_MIN;
  };
  // In the full-buffer case 17 units precede the 1005 letters and 2 follow, 1024 in all, so the
  // retry asks for 1025. A length of -5 or above 16 Mi ends after the query without a third call.
  // In the last case 2000000 is reported for 3019 units, and the result must still end at the
  // terminator.
  const Case cases[] = {
      {"fits the first buffer", u"CustomAction(5, \"a\")", INT32_MIN, false, {1024}, "CustomAction (Int: 5, String: \"a\")"},
      {"the first buffer full", std::u16string(u"CustomAction(5, \"") + std::u16string(1005, u'y') + u"\")",
       INT32_MIN, false, {1024, -1, 1025},
       "CustomAction (Int: 5, String: \"" + std::string(1005, 'y') + "\")"},
      {"longer than the first buffer", u"CustomAction(7, \"" + long_text + u"\")", INT32_MIN, false,
       {1024, -1, 3000 + 20}, "CustomAction (Int: 7, String: \"" + std::string(3000, 'x') + "\")"},
      {"no text", u"", INT32_MIN, false, {1024}, ""},
      {"a negative length", u"CustomAction(5, \"a\")", -5, false, {1024, -1}, ""},
      {"a length above 16 Mi", u"CustomAction(5, \"a\")", kMrvActionsLongestText + 1, false, {1024, -1}, ""},
      {"no platform counterpart", u"NoSuchAction(5)", INT32_MIN, false, {1024}, ""},
      {"the library raises", u"CustomAction(5, \"a\")", INT32_MIN, true, {1024}, ""},
      {"a length beyond the text's end", u"CustomAction(7, \"" + long_text + u"\")", INT32_MIN, false,
       {1024, -1, 2000000 + 1}, "CustomAction (Int: 7, String: \"" + std::string(3000, 'x') + "\")", 2000000},
  };
  MrvActionsWrapper wrapper(FakeLibrary::Calls());
  const uint8_t image[4] = {1, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLibrary::Reset(c.text);
    FakeLibrary::reported = c.reported;
    FakeLibrary::raises = c.raises;
    FakeLibrary::written = c.written;
    // A non-empty start shows that an accepted text replaces the old content and is not appended
    // to it.
    std::u16string text = u"left over";
    testing::internal::CaptureStderr();
    const bool accepted = wrapper.ForeignImageToText(image, sizeof image, 1, text);
    const std::string debugger = testing::internal::GetCapturedStderr();
    // An empty expected text stands for refusal, so the same column gives both the result and the
    // return value.
    EXPECT_EQ(accepted, !c.converted.empty());
    if (accepted) {
      EXPECT_EQ(Zantor::WideToUtf8(text), c.converted);
    }
    EXPECT_EQ(FakeLibrary::rooms, c.rooms);
    // Exactly one close is required on every path, including a refused length, a text without
    // counterpart and a throwing Store.
    EXPECT_EQ(FakeLibrary::closed, 1) << "the handle is closed";
    EXPECT_EQ(debugger, c.raises ? "#### MrvActionsWrapper >>>> Exception _MirraneAct_StoreToTextBuffer >>>> \n" : "");
  }
}

TEST_F(HandleTextTest, AnEventGoesToTheLibraryAsItsOwnRecord) {
  MrvActionsWrapper wrapper(FakeLibrary::Calls());
  FakeLibrary::Reset(u"CustomAction(5, \"a\")");
  const uint8_t stored[20] = {25};
  TPlxEventData record{};
  record.Size = sizeof record;
  record.ActionCode = 25;
  record.BinarySize = sizeof stored;
  record.Binary = stored;
  std::u16string text;
  ASSERT_TRUE(wrapper.ForeignEventToText(record, text));
  EXPECT_EQ(Zantor::WideToUtf8(text), "CustomAction (Int: 5, String: \"a\")");
  const MrvEventDataRecord& event = FakeLibrary::event;
  // The library gets a record of 112 bytes, not the platform's own of 272.
  EXPECT_EQ(event.size, 112);
  EXPECT_EQ(event.action_code, 25);
  EXPECT_EQ(event.action_size, 20);
  // The stored bytes are passed by address, not copied.
  EXPECT_EQ(event.action, stored);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
  // Apart from the leading size and code, everything before byte 96 must be zero, so no other
  // platform field travels along.
  for (size_t at = 8; at < 96; ++at) EXPECT_EQ(bytes[at], 0) << at;
  EXPECT_EQ(FakeLibrary::closed, 1);

  // Without a stored action the library is not asked.
  FakeLibrary::Reset(u"CustomAction(5, \"a\")");
  // Reset does not touch event, and the call above left a size of 112 in it; cleared, a size still
  // 0 at the end proves that FromEvent was not called.
  FakeLibrary::event = {};
  // A zero size, a null address and a negative size must each be enough to refuse, with the other
  // value valid.
  for (auto [size, binary] : {std::pair<int32_t, const void*>{0, stored}, {20, nullptr}, {-1, stored}}) {
    record.BinarySize = size;
    record.Binary = binary;
    EXPECT_FALSE(wrapper.ForeignEventToText(record, text));
  }
  EXPECT_EQ(FakeLibrary::event.size, 0);
}

}  // namespace
}  // namespace MrvPLC
