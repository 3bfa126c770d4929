/*
 * Holds the base values that every template saves and the text comparison that ignores ASCII case.
 */
#include "server/match/match_action.h"

#include "server/match/match_values.h"
#include "setupmodel/registry.h"

CMatchAction::CMatchAction(int32_t category, int32_t type_id) : m_type_id(type_id), m_category(category) {}

CMatchAction::~CMatchAction() = default;

void CMatchAction::SaveBase(TQsmRegNode& node) const {
    // All three values are written even when empty or 0, because the factory rejects a node that
    // lacks one of them.
    WriteMatchValue(node, kMatchTypeIdValue, m_type_id);
    WriteMatchValue(node, kMatchDelayValue, m_delay);
    WriteMatchValue(node, kMatchNameValue, m_name);
}

namespace {

unsigned char Upper(char c) {
    // Unsigned, so that bytes above 127 stay outside the a-z range and compare unchanged.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

}  // namespace

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}
