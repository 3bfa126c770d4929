#pragma once

#include <cstdint>

// The text action server's exports: the server registers its action callback,
// hands over its settings on every setup update, shows every carried-out action
// and ends the library.

extern "C" {

// The server's action callback: true when the server took the text as an action.
// The text need not be terminated within `length` bytes.
typedef bool (*ActionCallback)(void* user, const char* text, int32_t length);

// Read only during TRAVO_NewSettings; the texts are copied. Native alignment.
struct ActionServerSettingsRecord {
  uint32_t TCPPort;
  bool TCPEnabled;
  bool TCPSendReply;
  bool TCPBinaryReplyDownwardsCompatible;
  bool TCPBinaryIntelByteOrder;
  bool SendAllActions;
  uint32_t UDPPort;  // the UDP block is not read
  bool UDPEnabled;
  bool UDPSendReply;
  bool UDPBinaryReplyDownwardsCompatible;
  bool UDPBinaryIntelByteOrder;
  bool UDPSendAllActions;
  const char* CommandTerminationChars;
  const char* FormatReceivedActions;
  const char* FormatBinaryReply;
  const char* FormatASCIIReply;
  const char* ActionFilterIn;
  const char* ActionFilterOut;
  uint32_t MaxTCPConnections;
};

bool TRAVO_Initialize(void* user, ActionCallback callback);
bool TRAVO_NewSettings(const ActionServerSettingsRecord* settings);
// Only the low byte of `origin` counts: 0 = the action did not come in through this library.
bool TRAVO_DistributeAction(const char* text, int32_t length, int32_t origin);
bool TRAVO_Destroy();
// The library's own addition: whether TRAVO_DistributeAction with this origin
// would reach a text client that is sent actions, or the action gate (origin
// 0) while it has a session or writes its "Send" line. While it is false the
// caller may leave the text unmade and the call out.
bool halcyra_travo_takes_actions(int32_t origin);

// A null cell that nothing reads.
extern void* _TRAVO_NotifyAction;

}  // extern "C"

// The server's constants for the record's fixed fields.
namespace travo {
inline constexpr uint32_t kDefaultTCPPort = 7707;
inline constexpr const char* kDefaultCommandTerminationChars = "{CR}{LF}";
inline constexpr const char* kDefaultFormatReceivedActions = ":{0}{CR}{LF}";
inline constexpr const char* kDefaultFormatBinaryReply = "0000{0}{1}";
inline constexpr const char* kDefaultFormatASCIIReply = "{0};{1}{2}";
inline constexpr const char* kNoFilter = "*";
}  // namespace travo
