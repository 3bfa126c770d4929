/*
 * Supplies the call tables through which the match templates reach the two foreign libraries. The
 * linked library's table is filled from its functions directly; the platform's is bound by symbol
 * name on first use and is given out only when complete. A replacement set by SetPlxMatchLibrary
 * takes precedence over the loaded one.
 */
#include "server/match/foreign_match_library.h"

#include <atomic>
#include <string>

#include "compat/library_loader.h"
#include "messages/foreign_action_library.h"

namespace {

using compat::BindSymbol;

// The chain of && stops at the first missing symbol, and the whole library then counts as absent.
// So users of a non-null table need not test single entries, and a new field of the struct needs a
// line here as well.
const TForeignMatchLibrary* LoadPlxLibrary() {
    static TForeignMatchLibrary library;
    const auto bind = [](void* module) {
        return BindSymbol(module, "PlxAct_CreateFromTextBufferA", library.CreateFromTextBufferA) &&
               BindSymbol(module, "PlxAct_StoreToTextBufferA", library.StoreToTextBufferA) &&
               BindSymbol(module, "PlxMatchAct_GetActionCode", library.MatchGetActionCode) &&
               BindSymbol(module, "PlxMatchAct_GetActionClass", library.MatchGetActionClass) &&
               BindSymbol(module, "PlxMatchAct_Matches", library.Matches) &&
               BindSymbol(module, "PlxMatchAct_CreateActionFromTemplate", library.CreateActionFromTemplate) &&
               BindSymbol(module, "PlxAct_CreateMatchActionFromTemplate", library.CreateMatchActionFromTemplate) &&
               BindSymbol(module, "PlxAct_DuplicateHandle", library.DuplicateHandle) &&
               BindSymbol(module, "PlxAct_CloseHandle", library.CloseHandle) &&
               BindSymbol(module, "PlxAct_CreateCustomAction", library.CreateCustomAction) &&
               BindSymbol(module, "PlxAct_CreateViewerTextOutput", library.CreateViewerTextOutput) &&
               BindSymbol(module, "PlxAct_CreateGenericAction", library.CreateGenericAction) &&
               BindSymbol(module, "PlxAct_DecodeViewerTextOutput", library.DecodeViewerTextOutput) &&
               BindSymbol(module, "PlxAct_DecodeCustomAction", library.DecodeCustomAction);
    };
    // Stays loaded: handles may outlive any one user.
    return compat::LoadBoundLibrary(TaviAPI_Namespace::kPlxActionsFile, bind) != nullptr ? &library : nullptr;
}

std::atomic<const TForeignMatchLibrary*> g_plx_override{nullptr};

// Gives the 32-bit call the signature of the table. The number is widened with its sign, so -5
// stays -5, and *value is left alone when decoding fails.
bool MrvDecodeCustomAction(void* action, int64_t* value, const char16_t** text) {
    int32_t number = 0;
    if (!MrvAct_DecodeCustomAction(action, &number, text)) return false;
    if (value != nullptr) *value = number;
    return true;
}

}  // namespace

const TForeignMatchLibrary* MrvMatchLibrary() {
    // The entries are matched by position and must follow the field order of the struct.
    // Neighbours with the same signature, such as DuplicateHandle and CloseHandle, could be
    // swapped without a compile error.
    static const TForeignMatchLibrary library = {
        MrvAct_CreateFromTextBufferA,
        MrvAct_StoreToTextBufferA,
        MrvMatchAct_GetActionCode,
        MrvMatchAct_GetActionClass,
        MrvMatchAct_Matches,
        MrvMatchAct_CreateActionFromTemplate,
        MrvAct_CreateMatchActionFromTemplate,
        MrvAct_DuplicateHandle,
        MrvAct_CloseHandle,
        MrvAct_CreateCustomAction,
        MrvAct_CreateViewerTextOutput,
        MrvAct_CreateGenericAction,
        MrvAct_DecodeViewerTextOutput,
        MrvDecodeCustomAction,
    };
    return &library;
}

const TForeignMatchLibrary* PlxMatchLibrary() {
    if (const TForeignMatchLibrary* library = g_plx_override.load()) return library;
    // Initialised once, even with several threads calling. A failed load is remembered as null and
    // not tried again, and while a replacement is set this line is not reached.
    static const TForeignMatchLibrary* loaded = LoadPlxLibrary();
    return loaded;
}

// Works from the next PlxMatchLibrary call on; a pointer fetched before stays in use by its
// holder. The table is not copied, so it must outlive its use.
void SetPlxMatchLibrary(const TForeignMatchLibrary* library) { g_plx_override.store(library); }
