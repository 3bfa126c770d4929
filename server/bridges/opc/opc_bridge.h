// The server's side of the in-process OPC server: the three callbacks through
// which OPC clients write items, send action texts and log on, the
// process-wide current dispatcher thread they post to, and the start and stop
// of the OPC server with the dispatcher thread.
#pragma once

#include <cstdint>

#include "opc/include/taviopc.h"

class CDispatchThread;
namespace TaviAPI_Namespace {
class CAction;
}

// OPC item codes: resource kind in the high 16 bits, property in the low 16.
constexpr uint32_t OPC_CODE_SYSTEM_COMMAND = 0x00010002;
constexpr uint32_t OPC_CODE_CAMERA_SYNC = 0x00020011;
constexpr uint32_t OPC_CODE_CAMERA_CONTRAST = 0x00020021;
constexpr uint32_t OPC_CODE_CAMERA_SENSOR = 0x00020041;
constexpr uint32_t OPC_CODE_CAMERA_POSITION = 0x00020100;
constexpr uint32_t OPC_CODE_CAMERA_TOUR = 0x00020200;
constexpr uint32_t OPC_CODE_MONITOR_CAMERA = 0x00040011;
constexpr uint32_t OPC_CODE_MONITOR_CYCLE = 0x00040100;
constexpr uint32_t OPC_CODE_INPUT_STATE = 0x00100001;
constexpr uint32_t OPC_CODE_OUTPUT_STATE = 0x00200001;
// A state not yet known.
constexpr int32_t OPC_STATE_UNKNOWN = 0x7FFFFFFF;

// The registry value (under the server's options key) naming the setup user
// whose id an OPC client that did not log on acts under.
inline constexpr const char kOPCAnonymousUserValue[] = "OPCAnonymousUser";
inline constexpr const char kOPCAnonymousUserDefault[] = "Sysadmin";

// The dispatcher thread sets itself when it is made and clears itself when it
// goes; the callbacks refuse while there is none.
void SetCurrentDispatcher(CDispatchThread* dispatcher);
void ClearCurrentDispatcher(CDispatchThread* dispatcher);

// The action that a write of value to the item {resource, code} asks for (one
// reference for the caller); null for a code that cannot be written.
TaviAPI_Namespace::CAction* BuildItemWriteAction(uint32_t resource, uint32_t code, int32_t value);

// The callbacks as the OPC library calls them (the library's header takes
// their names for the pointer types).
namespace opc_bridge {
bool OPCWriteItemCallback(const OPCUserId* user, const uint32_t* key, const int32_t* value);
bool OPCActionTextCallback(const OPCUserId* user, const char* text);
bool OPCUserLoginCallback(OPCUserId* user, const char* name, const char* password);
}  // namespace opc_bridge
const OPCServerCallbacks& OPCBridgeCallbacks();

// At the start and the end of the dispatcher thread's loop.
void StartOPCBridge();
void StopOPCBridge();
