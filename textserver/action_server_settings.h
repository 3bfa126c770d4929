#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/regex.hpp>

#include "textserver/TRAVO.h"

// The library's own form of the text action settings. It travels by copy from
// the server object to the listener and from there to every client handler;
// only a handler compiles the three expressions.

namespace travo {

inline constexpr char kCRLF[] = "\r\n";

struct ActionServerSettings {
  boost::regex CommandTerminationRegex;
  boost::regex ActionFilterInRegex;
  boost::regex ActionFilterOutRegex;
  std::string CommandTerminationChars = kDefaultCommandTerminationChars;
  std::string FormatReceivedActions = kDefaultFormatReceivedActions;
  std::string FormatBinaryReply = kDefaultFormatBinaryReply;
  std::string FormatASCIIReply = kDefaultFormatASCIIReply;
  std::string ActionFilterIn = kNoFilter;
  std::string ActionFilterOut = kNoFilter;
  uint32_t TCPPort = kDefaultTCPPort;
  bool SendAllActions = true;
  bool TCPEnabled = false;
  bool TCPSendReply = true;
  bool TCPBinaryReplyDownwardsCompatible = false;
  bool TCPBinaryIntelByteOrder = true;

  // Takes the six texts, the port and the five TCP flags of the record.
  // Raises ZantorException for a null text.
  void Assign(const ActionServerSettingsRecord& record);
  // The texts, the port and the flags; the expressions are not compared.
  bool SameAs(const ActionServerSettings& other) const;
};

// Every "{CR}" becomes CR, then every "{LF}" becomes LF.
std::string ExpandLineBreaks(const std::string& text);

// The process-wide connection limit: 100 at load; values below 10 become 10.
inline constexpr uint32_t kInitialMaxTCPConnections = 100;
inline constexpr uint32_t kLeastMaxTCPConnections = 10;
uint32_t MaxTCPConnections();
void SetMaxTCPConnections(uint32_t value);

}  // namespace travo
