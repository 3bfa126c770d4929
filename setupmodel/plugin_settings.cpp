#include "setupmodel/plugin_settings.h"

#include "setupmodel/setup_values.h"

// ---- TTaviVirtualPTZ ----

void TTaviVirtualPTZ::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  ForEachChildNode(*node, [this](const TQsmRegNode& child) {
    int32_t input = 0;
    int32_t output = 0;
    if (child.ReadInt("MirraneInput", input) && child.ReadInt("HalcyraOutput", output)) Channels[input] = output;
  });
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

template <typename Visitor, typename Self>
void TTaviOPCSettings::VisitValues(Visitor& v, Self& self) {
  v.Bool("Active", self.Active);
  v.Bool("DcomAnonymousAccess", self.DcomAnonymousAccess);
  v.Bool("GeneralReadAccess", self.GeneralReadAccess);
  v.Bool("GeneralWriteAccess", self.GeneralWriteAccess);
}

void TTaviOPCSettings::Load(const TQsmRegNode* node) { LoadSetupValues(node, *this); }
void TTaviOPCSettings::Save(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

// ---- TTaviRedundancySetupObject ----

void TTaviRedundancySetupObject::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  node->ReadBool("Active", Active);
  ForEachChildNode(*node, [this](const TQsmRegNode& child) {
    std::string host;
    if (child.ReadString("Host", host, SETUP_TEXT_MAX)) Hosts.push_back(host);
  });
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

template <typename Visitor, typename Self>
void TTaviTRAVOSettings::VisitValues(Visitor& v, Self& self) {
  v.Int("TCPPort", self.TCPPort);
  v.Bool("TCPEnabled", self.TCPEnabled);
  v.Bool("TCPSendReply", self.TCPSendReply);
  v.Bool("SendAllActions", self.SendAllActions);
  v.Text("CommandTerminationChars", self.CommandTerminationChars);
  v.Text("FormatReceivedActions", self.FormatReceivedActions);
  v.Text("FormatASCIIReply", self.FormatASCIIReply);
  v.Text("ActionFilterIn", self.ActionFilterIn);
  v.Text("ActionFilterOut", self.ActionFilterOut);
  v.Int("MaxTCPConnections", self.MaxTCPConnections);
}

void TTaviTRAVOSettings::Load(const TQsmRegNode* node) { LoadSetupValues(node, *this); }
void TTaviTRAVOSettings::Save(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

// ---- TSpecialPrioritySettings ----

template <typename Visitor, typename Self>
void TSpecialPrioritySettings::VisitValues(Visitor& v, Self& self) {
  v.Bool("PriorityControlEnabled", self.PriorityControlEnabled);
  v.Bool("MonitorMessageEnabled", self.MonitorMessageEnabled);
  v.Text("MonitorMessage", self.MonitorMessage);
}

void TSpecialPrioritySettings::Load(const TQsmRegNode* node) {
  if (node == nullptr) return;
  LoadSetupValues(node, *this);
  Levels.clear();
  ForEachChildNode(*node, [this](const TQsmRegNode& child) {
    int32_t level = 0;
    if (child.ReadInt("Level", level)) Levels.insert(level);
  });
}

void TSpecialPrioritySettings::Save(TQsmRegNode& node) const {
  SaveSetupValues(node, *this);
  int i = 1;
  for (int32_t level : Levels) {
    TQsmRegNode* child = node.OpenKey(ListChildName(i++), true);
    if (child != nullptr) child->WriteInt("Level", level);
  }
}
