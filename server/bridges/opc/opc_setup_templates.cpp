/*
 * Turns a server setup into the flat record that is handed to the OPC server. NotifyOPCSetup
 * drives it: BuildOPCTemplates walks the four resource lists, a fill function makes one template
 * per resource, and Record lays counts and pointers over the finished arrays. Names, owners and
 * online flags come from the new setup, while runtime states come from the matching object of the
 * running setup where there is one. Nothing is copied deeply, so the record depends on both the
 * template arrays and the new setup staying alive and unchanged during the call.
 */
#include "server/bridges/opc/opc_setup_templates.h"

#include "server/bridges/opc/opc_bridge.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/setup_binding.h"
#include "server/opc_calls.h"
#include "setupmodel/plugin_settings.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/server_setup.h"

namespace {

// The id of the client behind the interface that owns a resource or link.
uint64_t InterfaceUser(CDispatchSetup& setup, int64_t ownerId) {
  // An owner without a client gives 0, the same value a camera template keeps when it has no PTZ
  // link or sensor.
  CDispatchUser* client = ClientOf(FindOwnerLogin(setup, ownerId));
  return client != nullptr ? static_cast<uint64_t>(client->GetUserID()) : 0;
}

// The object whose runtime state the resource shows.
template <class T>
T& StateOf(T& resource, TRessourceList* running) {
  // The result refers either to the new resource or to an object inside the running setup, so it
  // must not outlive either. A dynamic_cast of null gives null, which lets an unknown number and
  // an object of another class fall back to the resource itself. The owner check keeps a number
  // reassigned to another owner from inheriting a stranger's state.
  if (running == nullptr) return resource;
  auto* before = dynamic_cast<T*>(running->FindByGlobalID(resource.GetGlobalID()));
  return before != nullptr && before->GetOwnerID() == resource.GetOwnerID() ? *before : resource;
}

int32_t ContactState(int32_t state) {
  switch (state) {
    case CONTACT_STATE_OPEN:
      return 0;
    case CONTACT_STATE_CLOSED:
      return 1;
    case CONTACT_STATE_ALTERNATING:
    case CONTACT_STATE_SABOTAGE:
      return 2;
    default:
      return OPC_STATE_UNKNOWN;
  }
}

// Two objects of one class come in: `camera` supplies identity, owners and online flags, `state`
// supplies the runtime values. Swapping them would compile as far as the reads go but show the old
// setup's names.
TTaviOPCCameraPlain CameraTemplate(CDispatchSetup& setup, CServerVideoInput& camera, const CServerVideoInput& state) {
  TTaviOPCCameraPlain t{};
  t.Number = static_cast<uint32_t>(camera.GetGlobalID());
  t.Name = camera.GetName().c_str();
  t.Interface = InterfaceUser(setup, camera.GetOwnerID());
  TVideoInputLink* ptz = nullptr;
  if (camera.GetPTZLink(ptz)) t.PtzInterface = InterfaceUser(setup, ptz->GetOwnerID());
  TVideoSensor* sensor = nullptr;
  if (camera.GetSensor(sensor)) t.SensorInterface = InterfaceUser(setup, sensor->GetOwnerID());
  // The two flags have opposite senses: SyncOk true gives 0, ContrastAlarm true gives 1. Missing
  // supervision wins over both, whatever the flag holds.
  t.Sync = state.NoSyncSupervision.load() ? OPC_STATE_UNKNOWN : (state.SyncOk.load() ? 0 : 1);
  t.Contrast = state.NoContrastSupervision.load() ? OPC_STATE_UNKNOWN : (state.ContrastAlarm.load() ? 1 : 0);
  t.VideoSensor = !state.Armed.load() ? 0 : (state.SensorAlarm.load() ? 2 : 1);
  const int32_t preset = state.Preset.load();
  // Only -2 becomes -1; other negative presets become 0. So -2 gives -1, -1 gives 0 and 5 gives 5.
  t.Position = preset == -2 ? -1 : (preset > 0 ? preset : 0);
  const int32_t tour = state.CurrentTour.load();
  t.Tour = tour > 0 ? tour : 0;
  t.Connected = IsPresent(setup, camera) ? 1 : 0;
  t.PtzConnected = GetPtzLink(setup, camera) != nullptr ? 1 : 0;
  t.SensorConnected = GetSensorLink(setup, camera) != nullptr ? 1 : 0;
  return t;
}

TTaviOPCMonitorPlain MonitorTemplate(CDispatchSetup& setup, CServerVideoOutput& monitor,
                                     const CServerVideoOutput& state) {
  TTaviOPCMonitorPlain t{};
  t.Number = static_cast<uint32_t>(monitor.GetGlobalID());
  t.Name = monitor.GetName().c_str();
  t.Interface = InterfaceUser(setup, monitor.GetOwnerID());
  // Loaded once into a local, so State and Camera are derived from the same value even if the
  // atomic changes in between.
  const int32_t camera = state.CurrentCamera.load();
  if (camera < 0) {
    t.State = OPC_STATE_UNKNOWN;
  } else {
    // The alarm flag counts only while a camera is shown: camera 0 with the flag set still gives
    // 0, camera 3 with it gives 2.
    t.State = camera == 0 ? 0 : (state.AlarmFlag.load() ? 2 : 1);
  }
  t.Camera = camera < 0 ? -1 : camera;
  const int32_t cycle = state.CurrentCycle.load();
  t.Cycle = cycle < 0 ? -1 : cycle;
  t.Connected = IsPresent(setup, monitor) ? 1 : 0;
  return t;
}

// Serves input and output contacts alike, since both keep their state in Runtime.State.
template <class Contact>
TTaviOPCInputPlain ContactTemplate(CDispatchSetup& setup, Contact& contact, const Contact& state) {
  TTaviOPCInputPlain t{};
  t.Number = static_cast<uint32_t>(contact.GetGlobalID());
  t.Name = contact.GetName().c_str();
  t.Interface = InterfaceUser(setup, contact.GetOwnerID());
  t.State = ContactState(state.Runtime.State.load());
  t.Connected = IsPresent(setup, contact) ? 1 : 0;
  return t;
}

// Every usable resource of the list that is of the runtime class T, in list order.
template <class T, class List, class Fill, class Out>
void Collect(CDispatchSetup& setup, List& list, TRessourceList* running, Fill fill, std::vector<Out>& out) {
  // The lock covers the whole walk, because the index is carried from First to Next. It is taken
  // on the new setup's list, not on `running`.
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    auto* resource = dynamic_cast<T*>(list.At(i));
    if (resource == nullptr || !IsUsable(setup, *resource)) continue;
    out.push_back(fill(setup, *resource, StateOf(*resource, running)));
  }
}

}  // namespace

// The pointers go straight into the vectors, so adding an element afterwards can leave them
// dangling. Take the record when the arrays are complete. With an empty vector the count is 0 and
// the pointer must not be read.
TTaviOPCSetupPlain TOPCSetupTemplates::Record(const TTaviOPCSettings& settings) const {
  TTaviOPCSetupPlain record{};
  record.CameraCount = static_cast<uint32_t>(Cameras.size());
  record.Cameras = Cameras.data();
  record.MonitorCount = static_cast<uint32_t>(Monitors.size());
  record.Monitors = Monitors.data();
  record.InputCount = static_cast<uint32_t>(Inputs.size());
  record.Inputs = Inputs.data();
  record.OutputCount = static_cast<uint32_t>(Outputs.size());
  record.Outputs = Outputs.data();
  record.Active = settings.Active ? 1 : 0;
  record.GeneralReadAccess = settings.GeneralReadAccess ? 1 : 0;
  record.GeneralWriteAccess = settings.GeneralWriteAccess ? 1 : 0;
  record.DcomAnonymousAccess = settings.DcomAnonymousAccess ? 1 : 0;
  return record;
}

// Results are appended and `out` is not cleared, so pass a fresh object; a second build into the
// same one would list the resources twice.
void BuildOPCTemplates(CDispatchSetup& setup, TSetupRessources* running, TOPCSetupTemplates& out) {
  TSetupRessources& resources = setup.Ressources();
  Collect<CServerVideoInput>(setup, resources.VideoInputs(), running ? &running->VideoInputs() : nullptr,
                             &CameraTemplate, out.Cameras);
  Collect<CServerVideoOutput>(setup, resources.VideoOutputs(), running ? &running->VideoOutputs() : nullptr,
                              &MonitorTemplate, out.Monitors);
  Collect<CServerInputContact>(setup, resources.InputContacts(), running ? &running->InputContacts() : nullptr,
                               &ContactTemplate<CServerInputContact>, out.Inputs);
  Collect<CServerOutputContact>(setup, resources.OutputContacts(), running ? &running->OutputContacts() : nullptr,
                                &ContactTemplate<CServerOutputContact>, out.Outputs);
}

// The view, the templates and the record are locals, so the arrays behind the record end with this
// call.
void NotifyOPCSetup(CServerServerSetup& setup, CServerServerSetup* current) {
  CServerDispatchSetup view(setup);
  TOPCSetupTemplates templates;
  BuildOPCTemplates(view, current, templates);
  const TTaviOPCSetupPlain record = templates.Record(setup.OPCSettings);
  CallOPCNewSetupData(&record);
}
