// The messages of the keyboard drivers in a neutral form, so that one grammar and
// one set of command formats serve the activities of the MDask keyboard and the
// actions of the HVX keyboard.
#pragma once

#include <cstdint>
#include <string>

#include "messages/tavi_message.h"

// A command read from a keyboard: the type id of its action and the arguments
// of its constructor in the catalogue's order (an empty name where the
// catalogue has one).
struct TKeyInput {
  int32_t Type = 0;
  int64_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  std::string Text;
};

// A message for the keyboard, its parameters by meaning.
struct TKeyOutput {
  int32_t Type = 0;
  int32_t Camera = 0;  // VideoInput, CameraID
  int32_t Output = 0;  // VideoOutput, MonitorID
  int32_t Speed = 0;   // Temp
  int32_t Value = 0;   // Position, Mode, TourID, CycleID, Level
  int32_t Contact = 0;
  int32_t Up = 0;
  int32_t To = 0;
  int32_t Illuminator = 0;
  std::string Text;  // Text, Command, RAWData, RawData, Seq
};

// The activity (as_action false) or action of the command; null for a type the
// keyboards do not send.
TaviAPI_Namespace::CTaviMessage* MakeKeyMessage(const TKeyInput& input, bool as_action);
// Reads an activity (as_action false) or action of the types the keyboards are
// sent; false for any other type.
bool ReadKeyMessage(TaviAPI_Namespace::CTaviMessage* message, bool as_action, TKeyOutput& output);

// The command lines (each ended by CR LF) of the fixed-width and the
// comma-separated dialect; empty for a type without a line. Texts are cut so
// that a line stays within kMaxCommandLine bytes.
constexpr size_t kMaxCommandLine = 255;
std::string FixedWidthCommand(const TKeyOutput& output);
std::string CommaCommand(const TKeyOutput& output, bool cycles);
// printf into a string; texts are never cut here.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
