// Helpers of the match tests: an action of a type id of its own that answers
// every CAction getter with a distinct value, reference holders and setup nodes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "messages/action.h"
#include "mrv_actions.h"
#include "server/match/match_action.h"
#include "setupmodel/registry.h"

namespace matchtest {

using TaviAPI_Namespace::CAction;

// Answers of the getter probe.
constexpr int32_t kProbeVideoInput = 1101;
constexpr int32_t kProbeVideoOutput = 1102;
constexpr int32_t kProbeOutputContact = 1103;
constexpr int32_t kProbeInputContact = 1104;
constexpr int32_t kProbeValue = -1105;
constexpr int64_t kProbeUserId = (int64_t{7} << 40) + 1106;
constexpr int32_t kProbeEventTypeId = 1107;
constexpr int64_t kProbeEventId = -((int64_t{5} << 36) + 1108);
constexpr int32_t kProbeAlarmTypeId = 1109;
constexpr int64_t kProbeAlarmId = (int64_t{3} << 50) + 1110;

// An action of any type id (default 999, which no type has) whose getters
// answer the values above.
class CActGetterProbe : public CAction {
public:
    explicit CActGetterProbe(int32_t type_id = 999) : CAction(1, type_id) {}
    bool Write(TaviAPI_Namespace::CTaviTransferBuffer&, int32_t&, int32_t&) override { return false; }
    int32_t GetVideoInput() override { return kProbeVideoInput; }
    int32_t GetVideoOutput() override { return kProbeVideoOutput; }
    int32_t GetOutputContact() override { return kProbeOutputContact; }
    int32_t GetInputContact() override { return kProbeInputContact; }
    int32_t GetValue() override { return kProbeValue; }
    int64_t GetID64() override { return kProbeUserId; }
    int32_t GetEventTypeID() override { return kProbeEventTypeId; }
    int64_t GetEventID() override { return kProbeEventId; }
    int32_t GetAlarmTypeID() override { return kProbeAlarmTypeId; }
    int64_t GetAlarmID() override { return kProbeAlarmId; }
};

// Releases a reference-counted object (action or template) at the end of a scope.
struct TReleaser {
    template <class T>
    void operator()(T* p) const {
        if (p != nullptr) p->Release();
    }
};
template <class T>
using Ref = std::unique_ptr<T, TReleaser>;

template <class T>
Ref<T> Hold(T* p) {
    return Ref<T>(p);
}

// Fails a test that leaves handles of the recording product's library open.
class ForeignHandleTest : public ::testing::Test {
protected:
    void SetUp() override { m_handles = MrvActTest_OpenHandles(); }
    void TearDown() override { EXPECT_EQ(MrvActTest_OpenHandles(), m_handles) << "foreign handles leaked"; }

private:
    int32_t m_handles = 0;
};

// A fresh setup tree with its root.
inline std::unique_ptr<TQsmRegistry> NewTree() { return std::make_unique<TQsmRegistry>("Halcyra Parameters"); }

}  // namespace matchtest
