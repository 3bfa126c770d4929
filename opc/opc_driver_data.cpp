/*
 * Keeps the driver's copy of the server's setup and live states and answers queries by key.
 * SetSetupData rebuilds the record vectors and the number indexes, NewCommand patches single
 * fields from notifications, and QueryValue turns stored fields into a value with an OPC quality.
 * These three share one lock; the Find methods take none. State texts are built in the constructor
 * and copied out on request, while the server's callbacks live outside the object in process-wide
 * atomics.
 */
#include "opc/opc_driver_data.h"

#include <cstdio>
#include <string>

#include "halcyra_version.h"

#include "framework/base/date_time.h"
#include "framework/base/text_convert.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

// Defaults for the callback slots. They answer false, so a call made before the server has
// registered anything is refused and the slots never hold null.
bool RefuseItemWrite(const OPCUserId*, const uint32_t*, const int32_t*) { return false; }
bool RefuseActionText(const OPCUserId*, const char*) { return false; }
bool RefuseCheckUser(OPCUserId*, const char*, const char*) { return false; }

std::atomic<OPCItemWriteCallback> g_item_write{&RefuseItemWrite};
std::atomic<OPCActionTextCallback> g_action_text{&RefuseActionText};
std::atomic<OPCCheckUserCallback> g_check_user{&RefuseCheckUser};

// The seven codes with state texts, in construction order.
constexpr uint32_t kEUCodes[7] = {kCodeCameraState, kCodeCameraSync,  kCodeCameraContrast, kCodeCameraSensor,
                                  kCodeMonitorState, kCodeInputState, kCodeOutputState};
// Row n belongs to kEUCodes[n], and a text's place in its row is the state number it names: camera
// state 2 reads SYNC FAILURE. Reordering a row changes what the numbers mean to clients.
const std::vector<std::vector<const char16_t*>> kEUTexts = {
    {u"NORMAL", u"CONTRAST FAILURE", u"SYNC FAILURE", u"ALARM"},
    {u"OK", u"FAILURE"},
    {u"OK", u"FAILURE"},
    {u"UNARMED", u"ARMED", u"ALARM"},
    {u"CLEAR", u"CAMERA", u"ALARM"},
    {u"OPEN", u"CLOSED", u"SABOTAGE"},
    {u"OPEN", u"CLOSED", u"BLINK"}};

std::u16string NameText(const char* name) { return name == nullptr ? std::u16string() : Zantor::AnsiToWide(name); }

std::string Number(uint32_t value) { return std::to_string(value); }
// Goes through uint32_t, so negative values are traced as large unsigned ones: -1 comes out as
// 4294967295.
std::string Number(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

void TraceChange(const std::string& text) {
  if (TraceCalls()) Trace("DRV", text);
}
void TraceInvalid(const std::string& text) {
  if (TraceCalls()) TraceError("DRV", text);
}

std::u16string NowText() {
  Zantor::TZantorDateTime now;
  now.SetNow();
  return Zantor::AnsiToWide(now.ToText());
}

template <class Record>
const Record* Lookup(const std::map<uint32_t, Record*>& index, uint32_t number) {
  const auto it = index.find(number);
  return it == index.end() ? nullptr : it->second;
}

// Value and quality of one field: `valid` when its interfaces are connected.
void FieldValue(bool valid, int32_t field, int32_t no_value, TTaviOPCItemValue& value) {
  // The connection is tested before the field, so an old value is not reported as good once the
  // interface is lost. With no_value -1 and a connected interface, field -1 gives waiting and
  // field 0 a good 0.
  if (!valid) {
    value.number = 0;
    value.quality = kQualityNotConnected;
  } else if (field == no_value) {
    value.number = 0;
    value.quality = kQualityWaitingForInitialData;
  } else {
    value.number = field;
    value.quality = kQualityGood;
  }
}

}  // namespace

TTaviOPCDriverData::TTaviOPCDriverData() : version_text_(u"" HALCYRA_VERSION), last_setup_text_(NowText()), lock_(1000) {
  for (size_t row = 0; row < 7; ++row) {
    const auto& texts = kEUTexts[row];
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<uint32_t>(texts.size()));
    // A row that can't be created stays null, and GetEUType then reports 0 for its code as if it
    // had no texts.
    if (array == nullptr) continue;
    for (int32_t i = 0; i < static_cast<int32_t>(texts.size()); ++i) {
      BSTR text = SysAllocString(texts[i]);
      // SafeArrayPutElement stores its own copy of the BSTR, so the local one must be freed here
      // or it would leak.
      SafeArrayPutElement(array, &i, text);
      SysFreeString(text);
    }
    eu_texts_[row] = array;
  }
}

TTaviOPCDriverData::~TTaviOPCDriverData() {
  for (SAFEARRAY*& array : eu_texts_) {
    SafeArrayDestroy(array);
    array = nullptr;
  }
}

// Runs as one step under the lock, so NewCommand and QueryValue don't meet a half-filled setup.
// Names are converted into strings owned here. The states come from the record too and replace
// what earlier notifications stored.
void TTaviOPCDriverData::SetSetupData(const TTaviOPCSetupPlain& setup) {
  Zantor::ScopedLock guard(lock_);
  active_ = setup.Active;
  read_access_ = setup.GeneralReadAccess;
  write_access_ = setup.GeneralWriteAccess;
  last_setup_text_ = NowText();
  // The indexes point into the vectors, and resizing can move or drop elements. They are cleared
  // first and refilled once the vectors have their final size.
  camera_index_.clear();
  monitor_index_.clear();
  input_index_.clear();
  output_index_.clear();
  // A null array counts as empty whatever its count says.
  cameras_.resize(setup.Cameras == nullptr ? 0 : setup.CameraCount);
  monitors_.resize(setup.Monitors == nullptr ? 0 : setup.MonitorCount);
  inputs_.resize(setup.Inputs == nullptr ? 0 : setup.InputCount);
  outputs_.resize(setup.Outputs == nullptr ? 0 : setup.OutputCount);
  for (size_t i = 0; i < cameras_.size(); ++i) {
    const TTaviOPCCameraPlain& in = setup.Cameras[i];
    TTaviOPCCamera& out = cameras_[i];
    out.Number = in.Number;
    out.Name = NameText(in.Name);
    out.Interface = in.Interface;
    out.PtzInterface = in.PtzInterface;
    out.SensorInterface = in.SensorInterface;
    out.Sync = in.Sync;
    out.Contrast = in.Contrast;
    out.VideoSensor = in.VideoSensor;
    out.Position = in.Position;
    out.Tour = in.Tour;
    out.Connected = in.Connected;
    out.PtzConnected = in.PtzConnected;
    out.SensorConnected = in.SensorConnected;
    // If two cameras share a number, the later one wins in the index; the earlier stays in
    // cameras_ but FindCamera no longer reaches it. Monitors and contacts behave the same way.
    camera_index_[out.Number] = &out;
  }
  for (size_t i = 0; i < monitors_.size(); ++i) {
    const TTaviOPCMonitorPlain& in = setup.Monitors[i];
    TTaviOPCMonitor& out = monitors_[i];
    out.Number = in.Number;
    out.Name = NameText(in.Name);
    out.Interface = in.Interface;
    out.State = in.State;
    out.Camera = in.Camera;
    out.Cycle = in.Cycle;
    out.Connected = in.Connected;
    monitor_index_[out.Number] = &out;
  }
  // Loops over out.size(), which is 0 for a null array, so `in` is not read in that case.
  auto contacts = [](const TTaviOPCInputPlain* in, std::vector<TTaviOPCInput>& out,
                     std::map<uint32_t, TTaviOPCInput*>& index) {
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].Number = in[i].Number;
      out[i].Name = NameText(in[i].Name);
      out[i].Interface = in[i].Interface;
      out[i].State = in[i].State;
      out[i].Connected = in[i].Connected;
      index[out[i].Number] = &out[i];
    }
  };
  contacts(setup.Inputs, inputs_, input_index_);
  contacts(setup.Outputs, outputs_, output_index_);
}

// The Find methods don't lock. A returned pointer stays valid only until the next SetSetupData, so
// the lock must be held while another thread could call that.
const TTaviOPCCamera* TTaviOPCDriverData::FindCamera(uint32_t number) const { return Lookup(camera_index_, number); }
const TTaviOPCMonitor* TTaviOPCDriverData::FindMonitor(uint32_t number) const {
  return Lookup(monitor_index_, number);
}
const TTaviOPCInput* TTaviOPCDriverData::FindInput(uint32_t number) const { return Lookup(input_index_, number); }
const TTaviOPCOutput* TTaviOPCDriverData::FindOutput(uint32_t number) const { return Lookup(output_index_, number); }

// The high half of the code picks the kind, the full code the field and ResourceNumber the record.
// Unknown kinds, numbers and codes are traced and return false with nothing stored. An interface
// change can touch many resources, so its key is replaced by {0, 0}.
bool TTaviOPCDriverData::NewCommand(const TTaviOPCServerMatchMask& key, const int32_t value[2],
                                    TTaviOPCServerMatchMask& out_key) {
  Zantor::ScopedLock guard(lock_);
  out_key = key;
  const uint32_t kind = key.Code >> 16;
  const uint32_t number = key.ResourceNumber;
  if (kind == kKindSystem) {
    uint8_t connected;
    if (key.Code == kCodeInterfaceConnected) {
      connected = 1;
    } else if (key.Code == kCodeInterfaceDisconnected) {
      connected = 0;
    } else {
      TraceInvalid("CMD INVALID" + CodeSuffix(static_cast<HRESULT>(key.Code)));
      return false;
    }
    out_key = TTaviOPCServerMatchMask{0, 0};
    // Joins the two values into the 64-bit interface identity, value[0] as the low half: {5, 1}
    // gives 0x100000005. Without the casts to uint32_t a negative low half would be sign-extended
    // over the high half.
    const uint64_t identity = uint64_t(static_cast<uint32_t>(value[0])) | (uint64_t(static_cast<uint32_t>(value[1])) << 32);
    bool changed = false;
    // `changed` reports that some interface matched, even if its flag already held this value.
    auto apply = [&](uint64_t of, uint8_t& flag) {
      if (of == identity) {
        flag = connected;
        changed = true;
      }
    };
    for (TTaviOPCCamera& c : cameras_) {
      apply(c.Interface, c.Connected);
      apply(c.PtzInterface, c.PtzConnected);
      apply(c.SensorInterface, c.SensorConnected);
    }
    for (TTaviOPCMonitor& m : monitors_) apply(m.Interface, m.Connected);
    for (TTaviOPCInput& i : inputs_) apply(i.Interface, i.Connected);
    for (TTaviOPCOutput& o : outputs_) apply(o.Interface, o.Connected);
    return changed;
  }
  // Stores value[0] into `field`; true when it changed.
  auto store = [&](int32_t& field, const std::string& prefix, const char* word) {
    // A repeated value is neither traced nor reported, so groups needn't be updated for it.
    if (field == value[0]) return false;
    TraceChange(prefix + Number(number) + word + Number(value[0]));
    field = value[0];
    return true;
  };
  if (kind == kKindCamera) {
    auto* camera = const_cast<TTaviOPCCamera*>(FindCamera(number));
    if (camera == nullptr) {
      TraceInvalid("CMD INVALID CAMERA " + Number(number));
      return false;
    }
    // kCodeCameraState isn't accepted here, because QueryValue derives it from Sync, Contrast and
    // VideoSensor.
    switch (key.Code) {
      case kCodeCameraSync: return store(camera->Sync, "CMD CAMERA ", " SYNC ");
      case kCodeCameraContrast: return store(camera->Contrast, "CMD CAMERA ", " CONTR ");
      case kCodeCameraSensor: return store(camera->VideoSensor, "CMD CAMERA ", " SENSOR ");
      case kCodeCameraPosition: return store(camera->Position, "CMD CAMERA ", " POS ");
      case kCodeCameraTour: return store(camera->Tour, "CMD CAMERA ", " TOUR ");
      default:
        TraceInvalid("CMD CAMERA " + Number(number) + " INVALID" + CodeSuffix(static_cast<HRESULT>(key.Code)));
        return false;
    }
  }
  if (kind == kKindMonitor) {
    auto* monitor = const_cast<TTaviOPCMonitor*>(FindMonitor(number));
    if (monitor == nullptr) {
      TraceInvalid("CMD INVALID MONITOR " + Number(number));
      return false;
    }
    if (key.Code == kCodeMonitorCamera) {
      // Here value[0] is the camera and value[1] the monitor state. They are compared and stored
      // as a pair, so a new state with the same camera still counts as a change.
      if (monitor->State == value[1] && monitor->Camera == value[0]) return false;
      TraceChange("CMD MONITOR " + Number(number) + " STATE " + Number(value[1]) + " STATE " + Number(value[0]));
      monitor->State = value[1];
      monitor->Camera = value[0];
      return true;
    }
    if (key.Code == kCodeMonitorCycle) return store(monitor->Cycle, "CMD MONITOR ", " CYCLE ");
    TraceInvalid("CMD MONITOR " + Number(number) + " INVALID" + CodeSuffix(static_cast<HRESULT>(key.Code)));
    return false;
  }
  if (kind == kKindInput || kind == kKindOutput) {
    const bool input = kind == kKindInput;
    const std::string word = input ? "INPUT " : "OUTPUT ";
    auto* contact = const_cast<TTaviOPCInput*>(input ? FindInput(number) : FindOutput(number));
    if (contact == nullptr) {
      TraceInvalid("CMD INVALID " + word + Number(number));
      return false;
    }
    if (key.Code == (input ? kCodeInputState : kCodeOutputState)) return store(contact->State, "CMD " + word, " STATE ");
    TraceInvalid("CMD " + word + Number(number) + " INVALID" + CodeSuffix(static_cast<HRESULT>(key.Code)));
    return false;
  }
  TraceInvalid("CMD INVALID" + CodeSuffix(static_cast<HRESULT>(key.Code)));
  return false;
}

// A disconnected resource still returns true, with the not-connected quality; false means that the
// key names no known resource or code. `value` is reset first, so nothing of a former query
// remains.
bool TTaviOPCDriverData::QueryValue(const TTaviOPCServerMatchMask& key, TTaviOPCItemValue& value) {
  Zantor::ScopedLock guard(lock_);
  value = TTaviOPCItemValue();
  const uint32_t kind = key.Code >> 16;
  const uint32_t number = key.ResourceNumber;
  const std::string code = CodeSuffix(static_cast<HRESULT>(key.Code));
  if (kind == kKindSystem) {
    value.numeric = 0;
    switch (key.Code) {
      case kCodeVersion: value.text = version_text_; break;
      case kCodeLastSetup: value.text = last_setup_text_; break;
      case kCodeCommand: value.text = u"Halcyra command"; break;
      default: TraceInvalid("QUERY INVALID OPCODE" + code); return false;
    }
    value.quality = kQualityGood;
    return true;
  }
  // Names come from the setup, not from an interface, so they are good even while the resource is
  // disconnected.
  auto name_item = [&](const std::u16string& name) {
    value.numeric = 0;
    value.text = name;
    value.quality = kQualityGood;
    return true;
  };
  auto invalid_code = [&](const char* word) {
    TraceInvalid(std::string("QUERY INVALID ") + word + " OPCODE (" + Number(number) + ")" + code);
    return false;
  };
  if (kind == kKindCamera) {
    const TTaviOPCCamera* c = FindCamera(number);
    if (c == nullptr) {
      TraceInvalid("QUERY INVALID CAMERA " + Number(number));
      return false;
    }
    value.text = c->Name;
    switch (key.Code) {
      case kCodeCameraName: return name_item(c->Name);
      case kCodeCameraState:
        if (!c->Connected) {
          value.quality = kQualityNotConnected;
        } else {
          value.quality = kQualityGood;
          // Picks one state by priority: sensor alarm, sync failure, contrast failure, normal.
          // VideoSensor 2 with Sync 1 gives 3 while the sensor interface is connected and 2 when
          // it isn't. A field still at kNoValue matches none of the tests and so counts as no
          // failure.
          value.number = (c->SensorConnected && c->VideoSensor == 2) ? 3 : c->Sync == 1 ? 2 : c->Contrast == 1 ? 1 : 0;
        }
        return true;
      case kCodeCameraSync: FieldValue(c->Connected, c->Sync, kNoValue, value); return true;
      case kCodeCameraContrast: FieldValue(c->Connected, c->Contrast, kNoValue, value); return true;
      case kCodeCameraSensor: FieldValue(c->Connected && c->SensorConnected, c->VideoSensor, kNoValue, value); return true;
      // Position has -2 as its no-value mark, not -1 like Tour, so a position of -1 is passed on
      // as a good value.
      case kCodeCameraPosition: FieldValue(c->Connected && c->PtzConnected, c->Position, -2, value); return true;
      case kCodeCameraTour: FieldValue(c->Connected && c->PtzConnected, c->Tour, -1, value); return true;
      default: return invalid_code("CAMERA");
    }
  }
  if (kind == kKindMonitor) {
    const TTaviOPCMonitor* m = FindMonitor(number);
    if (m == nullptr) {
      TraceInvalid("QUERY INVALID MONITOR " + Number(number));
      return false;
    }
    value.text = m->Name;
    switch (key.Code) {
      case kCodeMonitorName: return name_item(m->Name);
      case kCodeMonitorState: FieldValue(m->Connected, m->State, kNoValue, value); return true;
      case kCodeMonitorCamera: FieldValue(m->Connected, m->Camera, -1, value); return true;
      case kCodeMonitorCycle: FieldValue(m->Connected, m->Cycle, -1, value); return true;
      default: return invalid_code("MONITOR");
    }
  }
  if (kind == kKindInput || kind == kKindOutput) {
    const bool input = kind == kKindInput;
    const TTaviOPCInput* contact = input ? FindInput(number) : FindOutput(number);
    if (contact == nullptr) {
      TraceInvalid(std::string("QUERY INVALID ") + (input ? "INPUT " : "OUTPUT ") + Number(number));
      return false;
    }
    value.text = contact->Name;
    if (key.Code == (input ? kCodeInputName : kCodeOutputName)) return name_item(contact->Name);
    if (key.Code == (input ? kCodeInputState : kCodeOutputState)) {
      FieldValue(contact->Connected, contact->State, kNoValue, value);
      return true;
    }
    return invalid_code(input ? "INPUT" : "OUTPUT");
  }
  TraceInvalid("QUERY INVALID OPCODE" + code);
  return false;
}

// Returns the array this object owns, not a copy; it must not be freed or handed to a client.
SAFEARRAY* TTaviOPCDriverData::EUTexts(uint32_t code) const {
  for (size_t row = 0; row < 7; ++row) {
    if (kEUCodes[row] == code) return eu_texts_[row];
  }
  return nullptr;
}

// Answers 2 exactly when EUTexts has an array, so the type agrees with what GetEUInfo tries to
// deliver.
int32_t TTaviOPCDriverData::GetEUType(uint32_t code) const { return EUTexts(code) != nullptr ? 2 : 0; }

void TTaviOPCDriverData::GetEUInfo(uint32_t code, VARIANT* out) const {
  VariantInit(out);
  SAFEARRAY* texts = EUTexts(code);
  SAFEARRAY* copy = nullptr;
  // A code without texts or a failed copy leaves the VARIANT empty. The type is set only once the
  // copy exists, so a later VariantClear by the caller finds a real array to free.
  if (texts == nullptr || Failed(SafeArrayCopy(texts, &copy)) || copy == nullptr) return;
  out->vt = VT_ARRAY | VT_BSTR;
  out->parray = copy;
}

// A null member leaves the current callback in place, so a partial set can be registered. The
// three are stored one by one, not as a unit.
void TTaviOPCDriverData::SetServerCallbacks(const OPCServerCallbacks& callbacks) {
  if (callbacks.ItemWrite != nullptr) g_item_write = callbacks.ItemWrite;
  if (callbacks.ActionText != nullptr) g_action_text = callbacks.ActionText;
  if (callbacks.CheckUser != nullptr) g_check_user = callbacks.CheckUser;
}

// Takes no lock of this class around the callback and returns its answer unchanged, as do the
// other two calls.
bool TTaviOPCDriverData::CallItemWrite(const OPCUserId* user, const uint32_t* key, const int32_t* value) {
  return g_item_write.load()(user, key, value);
}
bool TTaviOPCDriverData::CallActionText(const OPCUserId* user, const char* text) {
  return g_action_text.load()(user, text);
}
bool TTaviOPCDriverData::CallCheckUser(OPCUserId* user, const char* name, const char* password) {
  return g_check_user.load()(user, name, password);
}

}  // namespace opc
