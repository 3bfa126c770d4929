// A setup built in memory for the routing tests: interfaces A, B and C, each
// with video outputs and inputs, and helpers that add groups and paths to the
// setup's routing object.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/common/tests/form_checks.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace routing_test {

// Order, IDVO and IDVI of every link of the path.
inline std::vector<std::vector<int32_t>> LinksOf(const CVR_VideoPath& path) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < path.VideoLinks.Count(); ++i) {
    const CVR_VideoLink& link = path.VideoLinks.GetAt(i);
    out.push_back({link.Order, link.IDVO, link.IDVI});
  }
  return out;
}

class TRoutingTestSetup : public browse_test::TBrowseTestSetup {
 public:
  // A (100): outputs 1, 2 and input 11; B (101): outputs 3 "Mon 3", 4 "Mon 4"
  // and inputs 7 "Cam 7", 8; C (102): outputs 5, 6 and inputs 9, 10.
  TRoutingTestSetup() {
    A = AddInterface(100, 9, "A");
    B = AddInterface(101, 9, "B");
    C = AddInterface(102, 9, "C");
    AddOutput(A, 1, "Out 1");
    AddOutput(A, 2, "Out 2");
    AddInput(A, 11, "Cam 11");
    AddOutput(B, 3, "Mon 3");
    AddOutput(B, 4, "Mon 4");
    AddInput(B, 7, "Cam 7");
    AddInput(B, 8, "Cam 8");
    AddOutput(C, 5, "Mon 5");
    AddOutput(C, 6, "Mon 6");
    AddInput(C, 9, "Cam 9");
    AddInput(C, 10, "Cam 10");
  }

  CVR_SetupObject& Routing() { return Model().VideoRouting; }
  CVR_ListOfMGs& Groups() { return Routing().MonitorGroups; }
  CVR_ListOfVPs& Paths() { return Routing().VideoPathes; }

  CVR_MonitorGroup* AddGroup(int32_t id, const std::string& name, std::initializer_list<int32_t> outputs) {
    auto* group = new CVR_MonitorGroup;
    group->ID = id;
    group->Name = name;
    for (int32_t output : outputs) group->VideoOutputs.Append(output);
    EXPECT_EQ(Groups().At(Groups().Add(group)), group);
    return group;
  }
  // links: output and input of each link, in Order from 0.
  CVR_VideoPath* AddPath(int32_t id, const std::string& name, int32_t group,
                         std::initializer_list<std::pair<int32_t, int32_t>> links) {
    auto* path = new CVR_VideoPath;
    path->ID = id;
    path->Name = name;
    path->IDMG = group;
    int32_t order = 0;
    for (auto [output, input] : links) path->VideoLinks.Insert({order++, output, input});
    EXPECT_EQ(Paths().At(Paths().Add(path)), path);
    return path;
  }

  CKC0_SO_Interface* A = nullptr;
  CKC0_SO_Interface* B = nullptr;
  CKC0_SO_Interface* C = nullptr;
};

}  // namespace routing_test
