// A test-only action type "Probe" (type id 10, category 1) registered at run
// time, with one parameter of each kind the tests need.
#pragma once

#include <atomic>
#include <string>

#include "messages/action.h"
#include "messages/action_registry.h"
#include "messages/transfer_buffer.h"

namespace probe {

using namespace TaviAPI_Namespace;

constexpr int32_t kProbeTypeId = 10;

// Number of probe actions and activities alive.
extern std::atomic<int> g_alive;

struct ProbeValues {
    int32_t VideoInput = 0;
    std::string Text;
    bool Flag = false;
    int32_t StampMs = 0;
    int32_t StampDay = 0;
    int64_t UserId = 0;
};

class CActProbe : public CAction {
public:
    explicit CActProbe(const ProbeValues& values);
    ~CActProbe() override;
    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override;
    int32_t GetVideoInput() override { return m_values.VideoInput; }
    const ProbeValues& Values() const { return m_values; }

private:
    ProbeValues m_values;
};

class CAtyProbe : public CActivity {
public:
    explicit CAtyProbe(const ProbeValues& values);
    ~CAtyProbe() override;
    bool Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) override;
    CAction* CreateAction(TConvertToGlobal& translator) override;
    const ProbeValues& Values() const { return m_values; }

private:
    ProbeValues m_values;
};

// Registers the type once; true when it is known afterwards.
bool RegisterProbe();

}  // namespace probe
