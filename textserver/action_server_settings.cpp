#include "textserver/action_server_settings.h"

#include "framework/base/exception.h"

namespace travo {
namespace {

std::atomic<uint32_t> g_max_tcp_connections{kInitialMaxTCPConnections};

std::string CheckedText(const char* text, const char* field) {
  if (text == nullptr) throw Zantor::ZantorException(std::string("settings record: ") + field + " is null", 0, 0);
  return text;
}

void ReplaceAll(std::string& text, const std::string& token, char replacement) {
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) {
    text.replace(at, token.size(), 1, replacement);
  }
}

}  // namespace

void ActionServerSettings::Assign(const ActionServerSettingsRecord& record) {
  std::string texts[] = {
      CheckedText(record.CommandTerminationChars, "CommandTerminationChars"),
      CheckedText(record.FormatReceivedActions, "FormatReceivedActions"),
      CheckedText(record.FormatBinaryReply, "FormatBinaryReply"),
      CheckedText(record.FormatASCIIReply, "FormatASCIIReply"),
      CheckedText(record.ActionFilterIn, "ActionFilterIn"),
      CheckedText(record.ActionFilterOut, "ActionFilterOut"),
  };
  CommandTerminationChars = std::move(texts[0]);
  FormatReceivedActions = std::move(texts[1]);
  FormatBinaryReply = std::move(texts[2]);
  FormatASCIIReply = std::move(texts[3]);
  ActionFilterIn = std::move(texts[4]);
  ActionFilterOut = std::move(texts[5]);
  TCPPort = record.TCPPort;
  TCPEnabled = record.TCPEnabled;
  TCPSendReply = record.TCPSendReply;
  TCPBinaryReplyDownwardsCompatible = record.TCPBinaryReplyDownwardsCompatible;
  TCPBinaryIntelByteOrder = record.TCPBinaryIntelByteOrder;
  SendAllActions = record.SendAllActions;
}

bool ActionServerSettings::SameAs(const ActionServerSettings& other) const {
  return CommandTerminationChars == other.CommandTerminationChars &&
         FormatReceivedActions == other.FormatReceivedActions && FormatBinaryReply == other.FormatBinaryReply &&
         FormatASCIIReply == other.FormatASCIIReply && ActionFilterIn == other.ActionFilterIn &&
         ActionFilterOut == other.ActionFilterOut && TCPPort == other.TCPPort &&
         SendAllActions == other.SendAllActions && TCPEnabled == other.TCPEnabled &&
         TCPSendReply == other.TCPSendReply &&
         TCPBinaryReplyDownwardsCompatible == other.TCPBinaryReplyDownwardsCompatible &&
         TCPBinaryIntelByteOrder == other.TCPBinaryIntelByteOrder;
}

std::string ExpandLineBreaks(const std::string& text) {
  std::string out = text;
  ReplaceAll(out, "{CR}", '\r');
  ReplaceAll(out, "{LF}", '\n');
  return out;
}

uint32_t MaxTCPConnections() { return g_max_tcp_connections.load(std::memory_order_relaxed); }

void SetMaxTCPConnections(uint32_t value) {
  g_max_tcp_connections.store(value < kLeastMaxTCPConnections ? kLeastMaxTCPConnections : value,
                              std::memory_order_relaxed);
}

}  // namespace travo
