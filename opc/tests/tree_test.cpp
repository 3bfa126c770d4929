#include <gtest/gtest.h>

#include "opc/opc_driver.h"

namespace opc {
namespace {

TTaviOPCCameraPlain Camera(uint32_t number, const char* name) {
  TTaviOPCCameraPlain c{};
  c.Number = number;
  c.Name = name;
  return c;
}

std::vector<std::u16string> Ids(const std::vector<TTaviOPCBrowseElement*>& list) {
  std::vector<std::u16string> ids;
  for (const TTaviOPCBrowseElement* element : list) ids.push_back(element->ItemID());
  return ids;
}

class TreeTest : public ::testing::Test {
 protected:
  void Apply(std::vector<TTaviOPCCameraPlain> cameras, std::vector<TTaviOPCInputPlain> outputs = {}) {
    cameras_ = std::move(cameras);
    outputs_ = std::move(outputs);
    TTaviOPCSetupPlain setup{};
    setup.CameraCount = static_cast<uint32_t>(cameras_.size());
    setup.Cameras = cameras_.data();
    setup.OutputCount = static_cast<uint32_t>(outputs_.size());
    setup.Outputs = outputs_.data();
    setup.Active = 1;
    driver_->NewSetupData(setup);
  }

  Zantor::ReferencePointer<TTaviOPCDriver> driver_{new TTaviOPCDriver};
  std::vector<TTaviOPCCameraPlain> cameras_;
  std::vector<TTaviOPCInputPlain> outputs_;
};

TEST_F(TreeTest, EmptySetupHoldsTheFixedNodes) {
  Apply({});
  std::vector<TTaviOPCBrowseElement*> all;
  driver_->Root().CollectDescendants(all);
  EXPECT_EQ(Ids(all), (std::vector<std::u16string>{u"Halcyra version", u"Halcyra command", u"Halcyra config",
                                                   u"Halcyra config.Last setup", u"Cameras", u"Monitors", u"Inputs",
                                                   u"Outputs"}));
  TTaviOPCBrowseElement* version = driver_->Root().FindPath(u"Halcyra version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->Code(), 0x10001u);
  EXPECT_TRUE(version->Descriptor()->item);
  EXPECT_EQ(version->Descriptor()->access_rights, OPC_READABLE);
}

TEST_F(TreeTest, FindPathAndKeys) {
  Apply({Camera(12, "Gate"), Camera(0, "hidden"), Camera(3, "Yard")},
        {TTaviOPCInputPlain{2, "Siren", 0, 0, 0}});
  TTaviOPCBrowseElement& root = driver_->Root();
  struct Case {
    const char16_t* path;
    const char16_t* found_id;  // null: not found
  } const cases[] = {
      {u"", u""},
      {u"Cameras.", u"Cameras"},
      {u".Cameras", u"Cameras"},
      {u"Cameras.Camera 12.state", nullptr},
      {u"Cameras.Camera 12.State", u"Cameras.Camera 12.State"},
      {u"Cameras.Camera 012", nullptr},
      {u"Cameras.Camera 0", nullptr},
      {u"Outputs.Output 2.Name", u"Outputs.Output 2.Name"},
      {u"Halcyra config.Last setup", u"Halcyra config.Last setup"},
  };
  for (const Case& c : cases) {
    TTaviOPCBrowseElement* element = root.FindPath(c.path);
    if (c.found_id == nullptr) {
      EXPECT_EQ(element, nullptr) << std::string(c.path, c.path + std::u16string(c.path).size());
    } else {
      ASSERT_NE(element, nullptr) << std::string(c.path, c.path + std::u16string(c.path).size());
      EXPECT_EQ(element->ItemID(), c.found_id);
    }
  }
  TTaviOPCBrowseElement* state = root.FindPath(u"Cameras.Camera 12.State");
  EXPECT_EQ(state->ResourceNumber(), 12u);
  EXPECT_EQ(state->Code(), 0x20001u);
  std::vector<TTaviOPCBrowseElement*> items;
  root.FindPath(u"Cameras.Camera 12")->CollectDescendants(items);
  EXPECT_EQ(Ids(items), (std::vector<std::u16string>{
                            u"Cameras.Camera 12.Name", u"Cameras.Camera 12.State", u"Cameras.Camera 12.Contrast",
                            u"Cameras.Camera 12.Sync", u"Cameras.Camera 12.VideoSensor", u"Cameras.Camera 12.Position",
                            u"Cameras.Camera 12.Tour"}));
  state->CollectDescendants(items);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(root.FindPath(u"Cameras")->Children().size(), 2u);  // camera 0 has no branch

  // A rebuild without camera 12 drops its entry and items.
  Apply({Camera(3, "Yard")});
  EXPECT_EQ(driver_->Root().FindPath(u"Cameras.Camera 12.State"), nullptr);
  EXPECT_NE(driver_->Root().FindPath(u"Cameras.Camera 3.Tour"), nullptr);
}

TEST_F(TreeTest, DuplicateNumbersGiveTwoEntriesAndTheFirstIsFound) {
  Apply({Camera(5, "first"), Camera(5, "second")});
  const auto& children = driver_->Root().FindPath(u"Cameras")->Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(driver_->Root().FindPath(u"Cameras.Camera 5"), children[0]);
  TTaviOPCItemValue value;
  ASSERT_TRUE(driver_->Data().QueryValue({5, 0x20400}, value));
  EXPECT_EQ(value.text, u"second");  // the last record with a number wins the index
}

}  // namespace
}  // namespace opc
