// The routing library binding against the library's stand-in, loaded from a
// folder of the test's own (the loader's HALCYRA_LIB_DIR).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../dispatch/tests/dispatch_fixture.h"
#include "server/routing/kvr_object.h"

namespace dispatch_test {
namespace {

namespace fs = std::filesystem;

class RoutingLibrary : public testing::Test {
 protected:
  // A folder of its own per test: a library loaded once stays known by its path.
  RoutingLibrary()
      : m_folder(fs::temp_directory_path() /
                 ("kvr_test_" + std::to_string(getpid()) + "_" + std::to_string(s_next++))) {
    fs::create_directories(m_folder);
    setenv("HALCYRA_LIB_DIR", m_folder.c_str(), 1);
    setenv("HALCYRA_KVR_LOG", (m_folder / "calls.log").c_str(), 1);
    setenv("HALCYRA_KVR_REFUSE", (m_folder / "refuse").c_str(), 1);
    TServerKVRObject::SetDispatcher(nullptr);
  }
  ~RoutingLibrary() override {
    TServerKVRObject::SetDispatcher(nullptr);
    for (CTaviMessage* message : Posted) message->Release();
    unsetenv("HALCYRA_LIB_DIR");
    fs::remove_all(m_folder);
  }

  // The stand-in under a name of the folder.
  void Offer(const char* name) {
    fs::create_symlink(fs::path(KVR_STANDIN_DIR) / "libKVR.so", m_folder / name);
  }
  void Refuse(const std::string& lines) { std::ofstream(m_folder / "refuse") << lines; }
  std::vector<std::string> Calls() {
    std::ifstream file(m_folder / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  void Collect() {
    TServerKVRObject::SetDispatcher([this](CTaviMessage* message) { Posted.push_back(message); });
  }
  std::vector<std::string> PostedTexts() {
    std::vector<std::string> texts;
    for (CTaviMessage* message : Posted) texts.push_back(TextOf(message));
    return texts;
  }
  // A test hook of the stand-in.
  template <class F>
  F Hook(const char* name) {
    void* module = dlopen((fs::path(KVR_STANDIN_DIR) / "libKVR.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    return module != nullptr ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
  }

  std::vector<CTaviMessage*> Posted;

 private:
  static inline int s_next = 0;
  fs::path m_folder;
};

TEST_F(RoutingLibrary, WithoutALibraryEveryQuestionIsAnsweredYes) {
  TServerKVRObject kvr;
  EXPECT_FALSE(kvr.IsLoaded());
  EXPECT_TRUE(kvr.CrossSwitchAllowed(4, 1));
  EXPECT_TRUE(kvr.CrossSwitchWithAlarmAllowed(4, 1));
  EXPECT_TRUE(kvr.ClearVideoOutputAllowed(1));
  kvr.NotifyCustomAction(1, "nobody hears it");
  kvr.NotifySetupChanged(nullptr);
}

TEST_F(RoutingLibrary, TheFirstNameThatLoadsIsUsedAndGetsTheInitRecord) {
  Offer("libKVRDLL.so");
  Offer("libKVR.so");
  {
    TServerKVRObject kvr;
    EXPECT_EQ(kvr.LibraryFile(), "libKVR.so");
  }
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Init " + std::to_string(sizeof(TKVRInitRecord)), "Done"}));
}

TEST_F(RoutingLibrary, TheLibraryDecidesEachSwitchAndClearing) {
  Offer("libKVRDLL.so");
  Refuse("4 1\n3\n 7   2 \n");
  TServerKVRObject kvr;
  EXPECT_EQ(kvr.LibraryFile(), "libKVRDLL.so");
  EXPECT_FALSE(kvr.CrossSwitchAllowed(4, 1));
  EXPECT_FALSE(kvr.CrossSwitchWithAlarmAllowed(7, 2));
  EXPECT_TRUE(kvr.CrossSwitchAllowed(1, 4));
  EXPECT_FALSE(kvr.ClearVideoOutputAllowed(3));
  EXPECT_TRUE(kvr.ClearVideoOutputAllowed(4));
  kvr.NotifyCustomAction(12, "hello");
  kvr.Done();
  kvr.Done();
  std::vector<std::string> calls = Calls();
  calls.erase(calls.begin());  // the init record
  EXPECT_EQ(calls, (std::vector<std::string>{"CrossSwitch 4 1 0 no", "CrossSwitch 7 2 1 no", "CrossSwitch 1 4 0 yes",
                                             "ClearVideoOutput 3 no", "ClearVideoOutput 4 yes",
                                             "CustomAction 12 hello", "Done"}));
}

TEST_F(RoutingLibrary, CallbacksPostIntoTheDispatcherOnceThereIsOne) {
  Offer("libPellomar.so");
  TServerKVRObject kvr;
  ASSERT_TRUE(kvr.IsLoaded());
  auto fire_switch = Hook<bool (*)(int32_t, int32_t, uint8_t, int64_t)>("KVRTestSwitch");
  auto fire_clear = Hook<bool (*)(int32_t)>("KVRTestClearOutput");
  auto fire_text = Hook<bool (*)(int32_t, const char*)>("KVRTestText");
  auto fire_warning = Hook<bool (*)(int32_t, int32_t, const char*)>("KVRTestWarning");
  auto fire_error = Hook<bool (*)(int32_t, int32_t, const char*)>("KVRTestError");
  auto fire_custom = Hook<bool (*)(int32_t, const char*)>("KVRTestCustomAction");
  ASSERT_TRUE(fire_switch && fire_clear && fire_text && fire_warning && fire_error && fire_custom);

  ASSERT_TRUE(fire_switch(0, 5, 0, 77));
  ASSERT_TRUE(fire_custom(1, "early"));
  EXPECT_TRUE(Posted.empty()) << "no dispatcher yet: nothing is posted";

  Collect();
  fire_switch(0, 5, 0, 77);
  fire_switch(3, 5, 1, 78);
  fire_switch(3, 5, 0, 79);
  fire_clear(6);
  fire_text(6, "");
  fire_text(6, nullptr);
  fire_text(6, "Hall");
  fire_warning(1, 2, "warm");
  fire_error(3, 4, nullptr);
  fire_custom(9, "nine");
  EXPECT_EQ(PostedTexts(), (std::vector<std::string>{
                               "@ClearVideoOutput(5)", "@CrossSwitchWithAlarm(3,5)", "@CrossSwitch(3,5,0)",
                               "ClearVideoOutput(6)", "VideoClearTextOut(6)", "VideoClearTextOut(6)",
                               "VideoTextOut(6,\"Hall\")", "SystemWarning(0,1,2,\"warm\")", "SystemError(0,3,4,\"\")",
                               "CustomAction(9,\"nine\")"}));
  std::vector<int64_t> recipients;
  for (CTaviMessage* message : Posted) recipients.push_back(message->GetRecipient());
  EXPECT_EQ(recipients, (std::vector<int64_t>{77, 78, 79, 0, 0, 0, 0, 0, 0, 0}));
  for (CTaviMessage* message : Posted) EXPECT_EQ(message->GetSender(), 0);
}

}  // namespace
}  // namespace dispatch_test
