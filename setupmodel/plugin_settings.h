// Settings of the plug-ins and server links kept under the setup root: virtual PTZ
// channels, OPC, redundancy, the text action server and special priorities.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setupmodel/registry.h"

// Inputs of the video recording product mapped to video outputs of this system.
class TTaviVirtualPTZ {
 public:
  static constexpr const char* kNodeName = "TaviMrvPTZChannels";

  // Adds every child with "MirraneInput" and "HalcyraOutput"; a repeated input
  // keeps the last output read.
  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;

  std::map<int32_t, int32_t> Channels;
};

class TTaviOPCSettings {
 public:
  static constexpr const char* kNodeName = "TaviOPC";

  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  bool Active = false;
  bool DcomAnonymousAccess = false;
  bool GeneralReadAccess = false;
  bool GeneralWriteAccess = false;
};

class TTaviRedundancySetupObject {
 public:
  static constexpr const char* kNodeName = "Redundancy";

  // Appends the "Host" of every child that has one.
  void Load(const TQsmRegNode* node);
  // Hosts go into children named "001", "002", ...
  void Save(TQsmRegNode& node) const;

  bool Active = false;
  std::vector<std::string> Hosts;
};

class TTaviTRAVOSettings {
 public:
  static constexpr const char* kNodeName = "TRAVO";

  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  int32_t TCPPort = 7707;
  bool TCPEnabled = false;
  bool TCPSendReply = true;
  bool SendAllActions = true;
  std::string CommandTerminationChars = "{CR}{LF}";
  std::string FormatReceivedActions = ":{0}{CR}{LF}";
  std::string FormatASCIIReply = "{0};{1}{2}";
  std::string ActionFilterIn = "*";
  std::string ActionFilterOut = "*";
  int32_t MaxTCPConnections = 50;
};

class TSpecialPrioritySettings {
 public:
  static constexpr const char* kNodeName = "Priority";

  // Replaces the levels by the "Level" of every child that has one.
  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  bool PriorityControlEnabled = false;
  bool MonitorMessageEnabled = false;
  std::string MonitorMessage;
  std::set<int32_t> Levels{0};
};
