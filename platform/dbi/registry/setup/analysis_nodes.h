#pragma once

#include <cstdint>
#include <span>

// The analysis function nodes below a media channel's "IASSettings", each
// with its "Active", by the kind number the operations take.
struct TPlxAnalysisNode {
  int32_t kind;
  const char* name;
};

inline constexpr TPlxAnalysisNode kIASNodes[] = {{0, "AD"}, {1, "VMD"}, {2, "SourcePrivacyMasking"}};
inline constexpr TPlxAnalysisNode kTemplateNodes[] = {{0, "SV"}, {2, "NPR"}};

// The node name of the kind, or null.
inline const char* AnalysisNodeName(std::span<const TPlxAnalysisNode> nodes, int32_t kind) {
  for (const TPlxAnalysisNode& node : nodes) {
    if (node.kind == kind) return node.name;
  }
  return nullptr;
}
