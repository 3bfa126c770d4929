#include "probe_action.h"

namespace probe {

std::atomic<int> g_alive{0};

namespace {

void WriteValues(CTaviTransferBuffer& b, const ProbeValues& v) {
    b.WriteVideoInputParam(v.VideoInput);
    b.WriteStringParam(v.Text);
    b.WriteBoolParam(v.Flag);
    b.WriteTimeStampParam(v.StampMs, v.StampDay);
    b.WriteUserIdParam(v.UserId);
}

bool ReadValues(CTaviTransferBuffer& b, ProbeValues& v) {
    return b.ReadVideoInputParam(v.VideoInput) && b.ReadStringParam(v.Text) && b.ReadBoolParam(v.Flag) &&
           b.ReadTimeStampParam(v.StampMs, v.StampDay) && b.ReadUserIdParam(v.UserId);
}

CAction* ReadAction(CTaviTransferBuffer& b) {
    ProbeValues v;
    return ReadValues(b, v) ? new CActProbe(v) : nullptr;
}

CActivity* ReadActivity(CTaviTransferBuffer& b) {
    ProbeValues v;
    return ReadValues(b, v) ? new CAtyProbe(v) : nullptr;
}

const TActionTypeInfo kProbeInfo = {kProbeTypeId, 1, "@Probe", ReadAction, ReadActivity};

}  // namespace

CActProbe::CActProbe(const ProbeValues& values) : CAction(1, kProbeTypeId), m_values(values) { ++g_alive; }
CActProbe::~CActProbe() { --g_alive; }

bool CActProbe::Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    WriteStart(buffer);
    WriteValues(buffer, m_values);
    return FinishWrite(buffer, error, used);
}

CAtyProbe::CAtyProbe(const ProbeValues& values) : CActivity(1, kProbeTypeId), m_values(values) { ++g_alive; }
CAtyProbe::~CAtyProbe() { --g_alive; }

bool CAtyProbe::Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    WriteStart(buffer);
    WriteValues(buffer, m_values);
    return FinishWrite(buffer, error, used);
}

CAction* CAtyProbe::CreateAction(TConvertToGlobal& translator) {
    return GuardedCreateAction([&]() -> CAction* {
        ProbeValues global = m_values;
        global.VideoInput = translator.ToGlobalVideoInput(m_values.VideoInput);
        return new CActProbe(global);
    });
}

bool RegisterProbe() {
    RegisterActionType(&kProbeInfo);
    return FindActionType(kProbeTypeId) == &kProbeInfo;
}

}  // namespace probe
