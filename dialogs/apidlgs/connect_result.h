// The result codes of a client API connect and what the user is told of them.
#pragma once

#include <cstdint>
#include <string>

namespace ConnectResult {
inline constexpr int32_t Connected = 0;
inline constexpr int32_t Aborted = 100;
inline constexpr int32_t OtherFailure = 300;
inline constexpr int32_t TcpError = 301;
inline constexpr int32_t LoginRefused = 302;
inline constexpr int32_t ConnectionLimit = 303;
inline constexpr int32_t ClientTooOld = 304;
inline constexpr int32_t ServerTooOld = 305;
inline constexpr int32_t SecondUserRequired = 306;
inline constexpr int32_t PortDisabled = 307;
}  // namespace ConnectResult

// "Connection established" for 0, ... "Port disabled" for 307, "Unknown error"
// for any other code.
std::string ConnectResultText(int32_t code);
// The plain box "Connect to server failed with the message:", the code's text
// between apostrophes, an empty line and "Try it again later...".
void ShowConnectFailure(int32_t code);
