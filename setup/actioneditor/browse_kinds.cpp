#include "setup/actioneditor/browse_kinds.h"

#include <array>
#include <mutex>

#include "setup/toolkit/browse/browse_filters.h"
#include "setup/toolkit/browse/error_codes.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {

constexpr uint32_t kRestOfTimeString = 40803;

// Hint string per kind, index = kind.
constexpr std::array<uint32_t, BrowseKind::Last + 1> kHintIds = {
    0,     50200, 50201, 50202, 50203, 50206, 50207, 50208, 50209, 50210, 50205,
    50204, 50211, 50212, 50213, 50214, 50215, 50216, 50228, 50217, 50218, 50219,
    50220, 50221, 50222, 50223, 50224, 50225, 50226, 50227, 50199};

std::string NameIn(TRessourceList& list, int32_t id, TResourceFilter0* filter = nullptr) {
  TRessource* found = list.FindByGlobalID(id);
  if (found == nullptr || (filter != nullptr && !filter->Accept(*found))) return {};
  return found->GetName();
}

std::string UserName(CServerSetupObject& setup, int32_t number, TBrowseFilter_User0& filter) {
  CGeneralUser* user = setup.Users().FindByID(static_cast<int64_t>(number));
  return user != nullptr && filter.Accept(*user) ? user->GetName() : std::string();
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

uint32_t RefineBrowseKind(uint32_t kind, int32_t category) {
  if (kind == BrowseKind::VideoInput) {
    if (category == kVideoSensorCategory) kind = BrowseKind::VideoSensor;
    else if (category == kCameraControlCategory) kind = BrowseKind::PTZHead;
    else if (category == kIlluminatorCategory) kind = BrowseKind::Illuminator;
  }
  if (kind == BrowseKind::User) {
    if (category == kVideoSensorCategory) kind = BrowseKind::VSInterface;
    else if (category == kCameraControlCategory) kind = BrowseKind::PTZInterface;
  }
  if (kind == BrowseKind::Client && category == kVideoSensorCategory) kind = BrowseKind::VSInterface;
  return kind;
}

std::string BrowseKindHint(uint32_t kind) {
  if (kind < 1 || kind > BrowseKind::Last) return {};
  return TaviSetString(kHintIds[kind]);
}

bool BrowseKindPicksWide(uint32_t kind) {
  return (kind >= BrowseKind::Client && kind <= BrowseKind::RawInterface) || kind == BrowseKind::TimeRange;
}

std::string BrowseKindName(CServerSetupObject& setup, uint32_t kind, int32_t number,
                           std::optional<int32_t> linkedCode) {
  if (number == 0) return kind == BrowseKind::TimeRange ? TaviSetString(kRestOfTimeString) : std::string();
  using namespace BrowseKind;
  switch (kind) {
    case VideoInput:
    case PTZHead:
    case VideoSensor: {
      TResFilter_VideoInputs filter(kind == PTZHead ? 1 : kind == VideoSensor ? 2 : 0);
      return NameIn(setup.VideoInputs(), number, &filter);
    }
    case VideoOutput: return NameIn(setup.VideoOutputs(), number);
    case Alarm: return NameIn(setup.Alarms(), number);
    case Event: return NameIn(setup.Events(), number);
    case QsmEvent: return NameIn(setup.QsmIIEventTypes, number);
    case QsmServer: return NameIn(setup.QsmIIServers, number);
    case InputContact: return NameIn(setup.InputContacts(), number);
    case OutputContact: return NameIn(setup.OutputContacts(), number);
    case Client: {
      TBrowseFilter_User0 any;
      return UserName(setup, number, any);
    }
    case User: {
      TBrowseFilter_User persons(true);
      return UserName(setup, number, persons);
    }
    case VSInterface:
    case PTZInterface:
    case RawInterface: {
      TBrowseFilter_InterfaceKind interfaces(kind == VSInterface ? 10 : kind == PTZInterface ? 5 : 7);
      return UserName(setup, number, interfaces);
    }
    case StateProfile: return NameIn(setup.StateProfiles(), number);
    case RightProfile: return NameIn(setup.RightProfiles(), number);
    case MonitorGroup: return NameIn(setup.MonitorGroups(), number);
    case ReportText: return NameIn(setup.ReportTexts(), number);
    case CameraCycle: return NameIn(setup.MonitorCycles(), number);
    case CameraTour: return NameIn(setup.CameraTours(), number);
    case TimeRange: {
      TTimeRange* range = nullptr;
      return setup.TimeRanges.TimeRanges.FindByID(number, range) && range != nullptr ? range->Name : std::string();
    }
    case SystemTimer: return NameIn(setup.SystemTimers(), number);
    case EventRelation: {
      std::lock_guard<std::mutex> lock(setup.EventRelations.Lock());
      for (const CSimultaneityRelation* relation : setup.EventRelations.Items())
        if (relation != nullptr && relation->GetGlobalID() == number) return relation->GetName();
      return {};
    }
    case ErrorCode: return Text(ErrorGroupName(number));
    case WarningCode: return Text(WarningGroupName(number));
    case ErrorSubCode:
    case WarningSubCode:
      if (!linkedCode || *linkedCode == 0) return {};
      return Text(kind == ErrorSubCode ? ErrorSubCodeText(*linkedCode, number) : WarningSubCodeText(*linkedCode, number));
    case Illuminator: return NameIn(setup.Illuminators(), number);
    default: return {};
  }
}
