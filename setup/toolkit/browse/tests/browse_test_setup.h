// A setup built in a test as the current setup: device interfaces (as users),
// their video inputs and outputs, operators, clients and time ranges.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "setupmodel/video_resource.h"

namespace browse_test {

class TBrowseTestSetup {
 public:
  TBrowseTestSetup() : m_setup(std::make_unique<CServerSetupObject>(&TaviSetSetupFactory())) {
    CurrentSetupReference() = m_setup.get();
  }
  ~TBrowseTestSetup() {
    CurrentSetupReference() = nullptr;
    m_setup.reset();
  }
  TBrowseTestSetup(const TBrowseTestSetup&) = delete;
  TBrowseTestSetup& operator=(const TBrowseTestSetup&) = delete;

  CServerSetupObject& Model() { return *m_setup; }

  // A device interface of the type, as a user of the setup.
  CKC0_SO_Interface* AddInterface(int64_t id, int32_t type, const std::string& name, bool enabled = true) {
    auto* device = new CTK_SO_Keyboard(nullptr, type, id, name, "", "");
    device->SetEnabled(enabled);
    EXPECT_TRUE(Model().Users().AddUser(device, true));
    return device;
  }
  TVideoInput* AddInput(CKC0_SO_Interface* owner, int32_t globalId, const std::string& name) {
    auto* input = new TVideoInput(owner, globalId, globalId, name, "", true, false, 0, false, 0);
    EXPECT_TRUE(Model().VideoInputs().Add(input));
    return input;
  }
  TVideoOutput* AddOutput(CKC0_SO_Interface* owner, int32_t globalId, const std::string& name) {
    auto* output = new TVideoOutput(owner, globalId, globalId, name, "", true);
    EXPECT_TRUE(Model().VideoOutputs().Add(output));
    return output;
  }
  void AddUser(int64_t id, const std::string& name) {
    auto* user = new CUser(&Model(), id, name, "pw", ComputeUserChecksum(0, name, 0, "pw"), "", "", 0, 0);
    EXPECT_TRUE(Model().Users().AddUser(user, true));
  }
  void AddClient(int64_t id, const std::string& name) {
    EXPECT_TRUE(Model().Users().AddUser(new CTK_SO_Client(&Model(), id, name, "", ""), true));
  }
  TTimeRange* AddTimeRange(int64_t id, const std::string& name, int weekday) {
    auto* range = new TTimeRange;
    range->TimeRangeID = id;
    range->Order = id;
    range->Name = name;
    for (bool& day : range->Weekdays) day = false;
    range->Weekdays[weekday] = true;
    EXPECT_TRUE(Model().TimeRanges.TimeRanges.Insert(range));
    return range;
  }

 private:
  std::unique_ptr<CServerSetupObject> m_setup;
};

}  // namespace browse_test
