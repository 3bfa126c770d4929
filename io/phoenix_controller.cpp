#include "io/phoenix_controller.h"

#include <cstdarg>
#include <cstdio>

#include "base/registry_values.h"
#include "compat/library_loader.h"
#include "io/io_settings.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr const char* kLibraryFile = "libG4hliw32.so";
constexpr uint16_t kDefaultControllerId = 49;

}  // namespace

std::string TIbsLibrary::Path() { return compat::LibraryPath(kLibraryFile); }

bool TIbsLibrary::Load() {
  void* module = compat::LoadLibrary(kLibraryFile);
  if (module == nullptr) return false;
  return compat::BindSymbol(module, "IBS_HLI_Init", Init) &&
         compat::BindSymbol(module, "IBS_HLI_GetControllerInfo", GetControllerInfo) &&
         compat::BindSymbol(module, "IBS_HLI_GetBusInfo", GetBusInfo) &&
         compat::BindSymbol(module, "IBS_HLI_GetDeviceInfo", GetDeviceInfo) &&
         compat::BindSymbol(module, "IBS_HLI_RegisterPDO_BOOL", RegisterPDO_BOOL) &&
         compat::BindSymbol(module, "IBS_HLI_StartBus", StartBus) &&
         compat::BindSymbol(module, "IBS_HLI_PD_In", PD_In) && compat::BindSymbol(module, "IBS_HLI_PD_Out", PD_Out) &&
         compat::BindSymbol(module, "IBS_HLI_Process", Process) && compat::BindSymbol(module, "IBS_HLI_Exit", Exit);
}

uint16_t PhoenixControllerId() {
  const std::string key = std::string(GetProductRegistryRoot()) + "TaviIO\\IBS";
  int32_t value = 0;
  if (!ReadRegistryDWord(key.c_str(), "CID", &value)) return kDefaultControllerId;
  return static_cast<uint16_t>(value);
}

CPhoenix_Controller::CPhoenix_Controller(const TIbsLibrary& library, uint16_t controller_id)
    : m_library(library), m_id(controller_id) {
  m_record.ControllerId = controller_id;
}

CPhoenix_Controller::~CPhoenix_Controller() { m_library.Exit(m_id); }

uint16_t CPhoenix_Controller::Initialize() {
  uint16_t code = m_library.Init(m_id, &m_record.Status, m_record.InitParameter);
  if (code == 0) code = m_library.GetControllerInfo(m_id, &m_record.ControllerInfo);
  if (code == 0) code = m_library.GetBusInfo(m_id, &m_record.BusInfo);
  m_initialized = code == 0;
  return code;
}

uint16_t CPhoenix_Controller::DeviceInfo(uint16_t device, TIbsDeviceInfo& info) {
  return m_library.GetDeviceInfo(m_id, device, &info);
}

uint16_t CPhoenix_Controller::RegisterBit(uint16_t direction, uint16_t device_position, uint16_t segment_index,
                                          uint16_t byte_offset, uint16_t bit_position, uint16_t* value,
                                          uint16_t* change) {
  return m_library.RegisterPDO_BOOL(m_id, direction, device_position, segment_index, byte_offset, bit_position, value,
                                    change);
}

void CTIBSerrObj::Clear() {
  m_id = IBS_ERROR_NONE;
  m_text.clear();
}

void CTIBSerrObj::Set(int32_t id, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_id = id;
  m_text = text;
}

CAction* CTIBSerrObj::MakeReport() const {
  switch (m_id) {
    case IBS_ERROR_INIT: return MakeBusInitError(m_text.c_str());
    case IBS_ERROR_SETUP: return MakeBusSetupError(m_text.c_str());
    case IBS_ERROR_START: return MakeBusStartError(m_text.c_str());
    case IBS_ERROR_STOPPED: return MakeBusStoppedError(m_text.c_str());
    default: return nullptr;
  }
}
