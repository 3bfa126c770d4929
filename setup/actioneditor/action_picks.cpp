#include "setup/actioneditor/action_picks.h"

#include "setup/actioneditor/browse_kinds.h"
#include "setup/toolkit/browse/browse_error_codes.h"
#include "setup/toolkit/browse/browse_functions.h"

namespace {

// A 64-bit pick: the value as halves in, the low half back.
template <class Browse>
bool PickWide(int64_t& value, Browse browse) {
  const auto wide = static_cast<uint64_t>(value);
  uint32_t low = static_cast<uint32_t>(wide);
  uint32_t high = static_cast<uint32_t>(wide >> 32);
  if (!browse(low, high)) return false;
  value = static_cast<int32_t>(low);
  return true;
}

template <class Browse>
bool PickNarrow(int64_t& value, Browse browse) {
  int32_t id = static_cast<int32_t>(value);
  if (!browse(id)) return false;
  value = id;
  return true;
}

class TBrowseFunctionPicks final : public IActionEditorPicks {
 public:
  bool PickNumber(TFormPresenter* owner, uint32_t kind, int64_t& value) override {
    using namespace BrowseKind;
    switch (kind) {
      case VideoInput: return PickNarrow(value, [&](int32_t& id) { return BrowseVideoInput(owner, id, 0); });
      case PTZHead: return PickNarrow(value, [&](int32_t& id) { return BrowseVideoInput(owner, id, 1); });
      case VideoSensor: return PickNarrow(value, [&](int32_t& id) { return BrowseVideoInput(owner, id, 2); });
      case VideoOutput: return PickNarrow(value, [&](int32_t& id) { return BrowseVideoOutput(owner, id, 0); });
      case Alarm: return PickNarrow(value, [&](int32_t& id) { return BrowseAlarm(owner, id); });
      case Event: return PickNarrow(value, [&](int32_t& id) { return BrowseEvent(owner, id); });
      case QsmServer: return PickNarrow(value, [&](int32_t& id) { return BrowseQsmIIServer(owner, id); });
      case InputContact: return PickNarrow(value, [&](int32_t& id) { return BrowseInputContact(owner, id); });
      case OutputContact: return PickNarrow(value, [&](int32_t& id) { return BrowseOutputContact(owner, id); });
      case Client:
        return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseUserOrClient(owner, l, h, false); });
      case User:
        return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseUserOrClient(owner, l, h, true); });
      case VSInterface: return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseQL40Interface(owner, l, h); });
      case PTZInterface:
        return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseTaviTelInterface(owner, l, h); });
      case RawInterface:
        return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseRAWDeviceInterface(owner, l, h); });
      case StateProfile: return PickNarrow(value, [&](int32_t& id) { return BrowseStateProfile(owner, id); });
      case RightProfile: return PickNarrow(value, [&](int32_t& id) { return BrowseRightProfile(owner, id); });
      case MonitorGroup: return PickNarrow(value, [&](int32_t& id) { return BrowseMonitorGroup(owner, id, nullptr); });
      case ReportText: return PickNarrow(value, [&](int32_t& id) { return BrowseReportText(owner, id); });
      case CameraCycle: return PickNarrow(value, [&](int32_t& id) { return BrowseCameraCycle(owner, id); });
      case CameraTour: return PickNarrow(value, [&](int32_t& id) { return BrowseCameraTour(owner, id); });
      case TimeRange: return PickWide(value, [&](uint32_t& l, uint32_t& h) { return BrowseTimeRange(owner, l, h); });
      case SystemTimer: return PickNarrow(value, [&](int32_t& id) { return BrowseTimer(owner, id); });
      case ErrorCode: return PickNarrow(value, [&](int32_t& id) { return BrowseSystemErrorCode(owner, id); });
      case WarningCode: return PickNarrow(value, [&](int32_t& id) { return BrowseSystemWarningCode(owner, id); });
      case Illuminator: return PickNarrow(value, [&](int32_t& id) { return BrowseIlluminator(owner, id); });
      case EventRelation: return PickNarrow(value, [&](int32_t& id) { return BrowseEventRelation(owner, id); });
      default: return false;
    }
  }
  bool PickSubCode(TFormPresenter* owner, bool errors, int32_t& code, int32_t& subCode) override {
    return errors ? BrowseSystemErrorSubCode(owner, code, subCode) : BrowseSystemWarningSubCode(owner, code, subCode);
  }
  bool PickQsmEvent(TFormPresenter* owner, int32_t& eventId, std::string& serverName, int32_t& serverId) override {
    return BrowseQsmIIEvent(owner, eventId, serverName, serverId);
  }
  bool PickNamedAction(TFormPresenter* owner, TEditState& edit) override { return BrowseNamedAction(owner, &edit); }
};

}  // namespace

IActionEditorPicks& BrowseFunctionPicks() {
  static TBrowseFunctionPicks picks;
  return picks;
}
