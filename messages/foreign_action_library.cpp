#include "messages/foreign_action_library.h"

#include <cstddef>
#include <string>

#include "compat/library_loader.h"

#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"

namespace TaviAPI_Namespace {

const TForeignActionLibrary* MrvActionLibrary() {
    static const TForeignActionLibrary library = {
        MrvAct_CreateFromBinBuffer,   MrvAct_StoreToBinBuffer, MrvAct_CreateFromTextBufferA,
        MrvAct_StoreToTextBufferA,    MrvAct_GetActionCode,    MrvAct_GetActionClass,
        MrvAct_GetVideoInput,         MrvAct_GetVideoOutput,   MrvAct_GetOutputContact,
        MrvAct_GetInputContact,       MrvAct_GetGenericInt32Parameter, MrvAct_CloseHandle,
    };
    return &library;
}

namespace {

using compat::BindSymbol;

const TForeignActionLibrary* LoadPlxActions() {
    static TForeignActionLibrary library;
    const auto bind = [](void* module) {
        return BindSymbol(module, "PlxAct_CreateFromBinBuffer", library.CreateFromBinBuffer) &&
               BindSymbol(module, "PlxAct_StoreToBinBuffer", library.StoreToBinBuffer) &&
               BindSymbol(module, "PlxAct_CreateFromTextBufferA", library.CreateFromTextBufferA) &&
               BindSymbol(module, "PlxAct_StoreToTextBufferA", library.StoreToTextBufferA) &&
               BindSymbol(module, "PlxAct_GetActionCode", library.GetActionCode) &&
               BindSymbol(module, "PlxAct_GetActionClass", library.GetActionClass) &&
               BindSymbol(module, "PlxAct_GetVideoInput", library.GetVideoInput) &&
               BindSymbol(module, "PlxAct_GetVideoOutput", library.GetVideoOutput) &&
               BindSymbol(module, "PlxAct_GetOutputContact", library.GetOutputContact) &&
               BindSymbol(module, "PlxAct_GetInputContact", library.GetInputContact) &&
               BindSymbol(module, "PlxAct_GetGenericInt32Parameter", library.GetGenericInt32Parameter) &&
               BindSymbol(module, "PlxAct_CloseHandle", library.CloseHandle);
    };
    // Handles may outlive any one user: the library is never unloaded once bound.
    return compat::LoadBoundLibrary(kPlxActionsFile, bind) != nullptr ? &library : nullptr;
}

}  // namespace

const TForeignActionCatalogue* MrvActionCatalogue() {
    static const TForeignActionCatalogue catalogue = {
        MrvAct_GetNumberOfActions,
        [](void* records, int32_t count) -> int32_t {
            return count > 0 ? MrvAct_EnumerateActions(static_cast<TMrvActionPlainInfo*>(records),
                                                       static_cast<uint32_t>(count))
                             : 0;
        },
        static_cast<int32_t>(sizeof(TMrvActionPlainInfo)),
        static_cast<int32_t>(offsetof(TMrvActionPlainInfo, ActionCode))};
    return &catalogue;
}

namespace {

const TForeignActionCatalogue* LoadPlxCatalogue() {
    static TForeignActionCatalogue catalogue{nullptr, nullptr, static_cast<int32_t>(sizeof(TPlxActionPlainInfo)),
                                             static_cast<int32_t>(offsetof(TPlxActionPlainInfo, ActionCode))};
    const auto bind = [](void* module) {
        return BindSymbol(module, "PlxAct_GetNumberOfActions", catalogue.GetNumberOfActions) &&
               BindSymbol(module, "PlxAct_EnumerateActions", catalogue.EnumerateActions);
    };
    return compat::LoadBoundLibrary(kPlxActionsFile, bind) != nullptr ? &catalogue : nullptr;
}

}  // namespace

const TForeignActionCatalogue* PlxActionCatalogue() {
    static const TForeignActionCatalogue* catalogue = LoadPlxCatalogue();
    return catalogue;
}

const TForeignActionLibrary* PlxActionLibrary() {
    static const TForeignActionLibrary* library = LoadPlxActions();
    return library;
}

}  // namespace TaviAPI_Namespace
