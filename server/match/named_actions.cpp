/*
 * Keeps actions under a name, each as a template plus three switches, and moves them between
 * memory and the setup registry. A named action and its template share one child node, so their
 * value names must stay distinct. Each action owns one reference to its template, while the
 * lookups lend out plain pointers. The list's Load, Save and FindByName take the list lock
 * themselves.
 */
#include "server/match/named_actions.h"

#include "server/match/match_factory.h"
#include "server/match/match_values.h"
#include "server/match/numbered_children.h"

namespace {

constexpr const char* kNameValue = "@@@";
constexpr const char* kLogIntoDbValue = "@LogIntoDB";
constexpr const char* kInformUserValue = "@InformUser";
constexpr const char* kInformTaviComValue = "@InformTaviCom";

}  // namespace

TNamedAction::TNamedAction(std::string name, CMatchAction* match) : m_name(std::move(name)), m_template(match) {}

TNamedAction::~TNamedAction() {
    if (m_template != nullptr) m_template->Release();
}

// The caller gives up its reference in every case. Passing the template already held, with a count
// of 2 (caller and action), leaves it at 1; passing null leaves the action without a template.
void TNamedAction::SetTemplate(CMatchAction* match) {
    if (match == m_template) {
        if (match != nullptr) match->Release();  // the caller's reference; the action keeps its own
        return;
    }
    if (m_template != nullptr) m_template->Release();
    m_template = match;
}

TNamedAction* TNamedAction::FromSetup(const TQsmRegNode& node) {
    std::string name;
    if (!ReadMatchValue(node, kNameValue, name)) return nullptr;
    // Built before the TNamedAction, so a node without a usable template returns with nothing to
    // free.
    CMatchAction* match = CreateMatchActionFromSetup(node);
    if (match == nullptr) return nullptr;
    auto* named = new TNamedAction(std::move(name), match);
    // The results are ignored on purpose: a reader leaves its target alone when the value is
    // missing, so an absent switch stays at its default of true.
    ReadMatchValue(node, kLogIntoDbValue, named->m_log_into_db);
    ReadMatchValue(node, kInformUserValue, named->m_inform_user);
    ReadMatchValue(node, kInformTaviComValue, named->m_inform_tavicom);
    return named;
}

void TNamedAction::Save(TQsmRegNode& node) const {
    WriteMatchValue(node, kNameValue, m_name);
    WriteMatchValue(node, kLogIntoDbValue, m_log_into_db);
    WriteMatchValue(node, kInformUserValue, m_inform_user);
    WriteMatchValue(node, kInformTaviComValue, m_inform_tavicom);
    if (m_template != nullptr) m_template->Save(node);
}

void TNamedAction::GetSwitches(bool& log_into_db, bool& inform_user, bool& inform_tavicom) const {
    log_into_db = m_log_into_db;
    inform_user = m_inform_user;
    inform_tavicom = m_inform_tavicom;
}

void TNamedAction::SetSwitches(bool log_into_db, bool inform_user, bool inform_tavicom) {
    m_log_into_db = log_into_db;
    m_inform_user = inform_user;
    m_inform_tavicom = inform_tavicom;
}

void TNamedActionList::Load(const TQsmRegNode* node) {
    if (node == nullptr) return;
    // Held over the whole loop, so that other code taking this lock never sees a half-loaded list.
    CAutoLock<TNamedActionList> lock(*this);
    ForEachChildNode(*node, [&](const TQsmRegNode& child) {
        if (TNamedAction* named = TNamedAction::FromSetup(child)) Add(named);
    });
}

void TNamedActionList::Save(TQsmRegNode* node) {
    if (node == nullptr) return;
    CAutoLock<TNamedActionList> lock(*this);
    SaveNumberedChildren(*this, *node, "named action",
                         [](TNamedAction* named, TQsmRegNode& child) { named->Save(child); });
}

TNamedAction* TNamedActionList::FindByName(const std::string& name) {
    CAutoLock<TNamedActionList> lock(*this);
    int32_t slot = First();
    // Slots are followed through Next instead of being counted up; the loop ends after Count()
    // items or at a negative slot, whichever comes first.
    for (int32_t i = Count(); i > 0 && slot >= 0; --i) {
        TNamedAction* named = Get(slot);
        if (SameTextIgnoringCase(named->GetName(), name)) return named;
        slot = Next(slot);
    }
    return nullptr;
}

// The pointer is borrowed: no reference is added, so a caller that wants to keep the template must
// call AddRef itself.
CMatchAction* TNamedActionList::FindTemplateByName(const std::string& name) {
    TNamedAction* named = FindByName(name);
    return named != nullptr ? named->GetTemplate() : nullptr;
}
