#include "setupmodel/plugin_settings.h"

#include "setupmodel/setup_values.h"

// ---- TTaviVirtualPTZ ----

void TTaviVirtualPTZ::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  TQsmRegNode* child = nullptr;
  for (int32_t i = node->FirstSubNode(child); i >= 0; i = node->NextSubNode(i, child)) {
    int32_t input = 0;
    int32_t output = 0;
    if (child->ReadInt("MirraneInput", input) && child->ReadInt("HalcyraOutput", output)) Channels[input] = output;
  }
}

void TTaviVirtualPTZ::Save(TQsmRegNode& node) const {
  int i = 1;
  for (const auto& [input, output] : Channels) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child == nullptr) continue;
    child->WriteInt("MirraneInput", input);
    child->WriteInt("HalcyraOutput", output);
  }
}

// ---- TTaviOPCSettings ----

void TTaviOPCSettings::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadBool("Active", Active);
  node->ReadBool("DcomAnonymousAccess", DcomAnonymousAccess);
  node->ReadBool("GeneralReadAccess", GeneralReadAccess);
  node->ReadBool("GeneralWriteAccess", GeneralWriteAccess);
}

void TTaviOPCSettings::Save(TQsmRegNode& node) const {
  node.WriteBool("Active", Active);
  node.WriteBool("DcomAnonymousAccess", DcomAnonymousAccess);
  node.WriteBool("GeneralReadAccess", GeneralReadAccess);
  node.WriteBool("GeneralWriteAccess", GeneralWriteAccess);
}

// ---- TTaviRedundancySetupObject ----

void TTaviRedundancySetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadBool("Active", Active);
  TQsmRegNode* child = nullptr;
  for (int32_t i = node->FirstSubNode(child); i >= 0; i = node->NextSubNode(i, child)) {
    std::string host;
    if (child->ReadString("Host", host, SETUP_TEXT_MAX)) Hosts.push_back(host);
  }
}

void TTaviRedundancySetupObject::Save(TQsmRegNode& node) const {
  node.WriteBool("Active", Active);
  int i = 1;
  for (const std::string& host : Hosts) {
    TQsmRegNode* child = node.OpenKey(NumberedName("%03d", i++), true);
    if (child != nullptr) child->WriteString("Host", host);
  }
}

// ---- TTaviTRAVOSettings ----

void TTaviTRAVOSettings::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadInt("TCPPort", TCPPort);
  node->ReadBool("TCPEnabled", TCPEnabled);
  node->ReadBool("TCPSendReply", TCPSendReply);
  node->ReadBool("SendAllActions", SendAllActions);
  node->ReadString("CommandTerminationChars", CommandTerminationChars, SETUP_TEXT_MAX);
  node->ReadString("FormatReceivedActions", FormatReceivedActions, SETUP_TEXT_MAX);
  node->ReadString("FormatASCIIReply", FormatASCIIReply, SETUP_TEXT_MAX);
  node->ReadString("ActionFilterIn", ActionFilterIn, SETUP_TEXT_MAX);
  node->ReadString("ActionFilterOut", ActionFilterOut, SETUP_TEXT_MAX);
  node->ReadInt("MaxTCPConnections", MaxTCPConnections);
}

void TTaviTRAVOSettings::Save(TQsmRegNode& node) const {
  node.WriteInt("TCPPort", TCPPort);
  node.WriteBool("TCPEnabled", TCPEnabled);
  node.WriteBool("TCPSendReply", TCPSendReply);
  node.WriteBool("SendAllActions", SendAllActions);
  node.WriteString("CommandTerminationChars", CommandTerminationChars);
  node.WriteString("FormatReceivedActions", FormatReceivedActions);
  node.WriteString("FormatASCIIReply", FormatASCIIReply);
  node.WriteString("ActionFilterIn", ActionFilterIn);
  node.WriteString("ActionFilterOut", ActionFilterOut);
  node.WriteInt("MaxTCPConnections", MaxTCPConnections);
}

// ---- TSpecialPrioritySettings ----

void TSpecialPrioritySettings::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadBool("PriorityControlEnabled", PriorityControlEnabled);
  node->ReadBool("MonitorMessageEnabled", MonitorMessageEnabled);
  node->ReadString("MonitorMessage", MonitorMessage, SETUP_TEXT_MAX);
  Levels.clear();
  TQsmRegNode* child = nullptr;
  for (int32_t i = node->FirstSubNode(child); i >= 0; i = node->NextSubNode(i, child)) {
    int32_t level = 0;
    if (child->ReadInt("Level", level)) Levels.insert(level);
  }
}

void TSpecialPrioritySettings::Save(TQsmRegNode& node) const {
  node.WriteBool("PriorityControlEnabled", PriorityControlEnabled);
  node.WriteBool("MonitorMessageEnabled", MonitorMessageEnabled);
  node.WriteString("MonitorMessage", MonitorMessage);
  int i = 1;
  for (int32_t level : Levels) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child != nullptr) child->WriteInt("Level", level);
  }
}
