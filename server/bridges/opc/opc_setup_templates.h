// The description of a new setup that the OPC server builds its item tree
// from: one template per usable camera, monitor, input and output contact, in
// list order, with names pointing into the setup, the users behind each
// resource and its current state, and the setup's OPC settings.
#pragma once

#include <vector>

#include "opc/include/taviopc.h"

class CDispatchSetup;
class CServerServerSetup;
class TSetupRessources;
class TTaviOPCSettings;

struct TOPCSetupTemplates {
  std::vector<TTaviOPCCameraPlain> Cameras;
  std::vector<TTaviOPCMonitorPlain> Monitors;
  std::vector<TTaviOPCInputPlain> Inputs;
  std::vector<TTaviOPCOutputPlain> Outputs;

  // The record over the four arrays (valid while this object lives).
  TTaviOPCSetupPlain Record(const TTaviOPCSettings& settings) const;
};

// The templates of the resources of `setup`. The state of each resource is
// read from the object of `running` with the same number and owner (the object
// whose state the new one takes over), else from the resource itself.
void BuildOPCTemplates(CDispatchSetup& setup, TSetupRessources* running, TOPCSetupTemplates& out);

// Hands the OPC server the templates and settings of a new setup, before it
// replaces `current` (null: none); the setup lock is held exclusively.
void NotifyOPCSetup(CServerServerSetup& setup, CServerServerSetup* current);
