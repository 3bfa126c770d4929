/*
 * Builds templates from saved setup nodes or from existing actions. The type id chooses the way:
 * own types come from the type table and fill their parameters themselves, foreign ones get a
 * match handle from their family's library. The caller owns the result, and null means that no
 * template could be built.
 */
#include "server/match/match_factory.h"

#include <exception>
#include <string>

#include "messages/action_registry.h"
#include "messages/foreign_actions.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_type_table.h"
#include "server/match/match_values.h"
#include "setupmodel/registry.h"

using TaviAPI_Namespace::ACTION_TYPE_ID_MAX;
using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::MRV_ACTION_TYPE_BASE;
using TaviAPI_Namespace::PLAVIK_ACTION_TYPE_BASE;

namespace {

// Mode of the foreign libraries' text reader that gives a match template.
constexpr int32_t kMatchTextMode = 2;

// A missing server name is accepted, but without the library, the text or a handle made from it
// there is no template. The handle passes to the new template, which closes it.
CMatchAction* ForeignFromSetup(const TQsmRegNode& node, const TForeignMatchFamily& family) {
    const TForeignMatchLibrary* library = family.Library();
    if (library == nullptr) return nullptr;
    std::string server;
    ReadMatchValue(node, family.ServerValue, server);
    std::string text;
    if (!ReadMatchValue(node, family.ActionName, text)) return nullptr;
    void* handle = library->CreateFromTextBufferA(text.c_str(), static_cast<int32_t>(text.size()), kMatchTextMode,
                                                  0, nullptr);
    if (handle == nullptr) return nullptr;
    // The cast gives both branches a common type, as the two classes are unrelated to each other.
    return family.Base == MRV_ACTION_TYPE_BASE ? static_cast<CMatchAction*>(new CMAMrvAction(server, handle))
                                               : new CMAPlavikAction(server, handle);
}

CMatchAction* FromSetup(const TQsmRegNode& node) {
    int32_t type_id = 0;
    std::string name;
    int32_t delay = 0;
    // Name, delay and type id must all be present, for foreign types too.
    if (!ReadMatchValue(node, kMatchTypeIdValue, type_id) || !ReadMatchValue(node, kMatchNameValue, name) ||
        !ReadMatchValue(node, kMatchDelayValue, delay)) {
        return nullptr;
    }
    CMatchAction* match = nullptr;
    // The higher base is tested first, since 9000 would also pass the test for 4096. For foreign
    // types the saved id selects just the family; the template takes its exact id from the handle.
    if (type_id >= PLAVIK_ACTION_TYPE_BASE) {
        match = ForeignFromSetup(node, kPlavikMatchFamily);
    } else if (type_id >= MRV_ACTION_TYPE_BASE) {
        match = ForeignFromSetup(node, kMrvMatchFamily);
    } else if (CParamMatchAction* own = NewMatchTemplateOfType(type_id)) {
        own->LoadParams(node);
        match = own;
    }
    if (match != nullptr) {
        match->SetName(std::move(name));
        match->SetDelay(delay);
    }
    return match;
}

// Wrapper must be the template class of family. If the action cannot be unwrapped or the library
// fails, a template with a null handle still results; it carries the family base as type id and
// matches nothing.
template <class Wrapper>
CMatchAction* ForeignFromAction(CAction& action, const TForeignMatchFamily& family) {
    std::string server;
    void* handle = nullptr;
    family.Unwrap(action, server, handle);
    void* match = nullptr;
    const TForeignMatchLibrary* library = family.Library();
    if (handle != nullptr && library != nullptr && !library->CreateMatchActionFromTemplate(handle, &match)) {
        match = nullptr;
    }
    return new Wrapper(server, match);
}

}  // namespace

CMatchAction* CreateMatchActionFromSetup(const TQsmRegNode& node) {
    // An exception from one damaged node becomes null, so a list being loaded skips that child and
    // goes on.
    try {
        return FromSetup(node);
    } catch (const std::exception&) {
        return nullptr;
    }
}

CMatchAction* CreateMatchActionFromAction(CAction& action) {
    const int32_t type_id = action.GetTypeId();
    if (type_id >= PLAVIK_ACTION_TYPE_BASE) return ForeignFromAction<CMAPlavikAction>(action, kPlavikMatchFamily);
    if (type_id >= MRV_ACTION_TYPE_BASE) return ForeignFromAction<CMAMrvAction>(action, kMrvMatchFamily);
    if (type_id < 0 || type_id > ACTION_TYPE_ID_MAX) return nullptr;
    CParamMatchAction* match = NewMatchTemplateOfType(type_id);
    // A template that could not take over the action's values is released here, as the caller gets
    // only null.
    if (match != nullptr && !match->TakeAll(action)) {
        match->Release();
        return nullptr;
    }
    return match;
}
