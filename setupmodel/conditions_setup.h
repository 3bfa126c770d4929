// The special conditions of the setup ("SpecialConditions" inside "Ressources"):
// the condition engine's document, stored in pieces, and the names of disabled
// condition templates and instances.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "setupmodel/registry.h"

class TTaviConditionsSetupObject {
 public:
  static constexpr const char* kNodeName = "SpecialConditions";
  // The text is stored in values of at most this many bytes.
  static constexpr size_t kPieceSize = 60000;

  void Load(const TQsmRegNode* node);
  void Save(TQsmRegNode& node) const;

  bool ConditionEnabled = true;
  std::string ConditionText;
  std::set<std::string> DisabledTemplates;
  std::set<std::string> DisabledInstances;
};
