#include "messages/foreign_action_library.h"

#include <dlfcn.h>

#include <string>

#include "compat/library_loader.h"

#include "mrv_actions.h"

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

template <class Fn>
bool Bind(void* module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(module, name));
    return fn != nullptr;
}

const TForeignActionLibrary* LoadPlxActions() {
    static TForeignActionLibrary library;
    void* module = compat::LoadLibrary("libPlxActions.so");
    if (module == nullptr) return nullptr;
    bool bound = Bind(module, "PlxAct_CreateFromBinBuffer", library.CreateFromBinBuffer) &&
                 Bind(module, "PlxAct_StoreToBinBuffer", library.StoreToBinBuffer) &&
                 Bind(module, "PlxAct_CreateFromTextBufferA", library.CreateFromTextBufferA) &&
                 Bind(module, "PlxAct_StoreToTextBufferA", library.StoreToTextBufferA) &&
                 Bind(module, "PlxAct_GetActionCode", library.GetActionCode) &&
                 Bind(module, "PlxAct_GetActionClass", library.GetActionClass) &&
                 Bind(module, "PlxAct_GetVideoInput", library.GetVideoInput) &&
                 Bind(module, "PlxAct_GetVideoOutput", library.GetVideoOutput) &&
                 Bind(module, "PlxAct_GetOutputContact", library.GetOutputContact) &&
                 Bind(module, "PlxAct_GetInputContact", library.GetInputContact) &&
                 Bind(module, "PlxAct_GetGenericInt32Parameter", library.GetGenericInt32Parameter) &&
                 Bind(module, "PlxAct_CloseHandle", library.CloseHandle);
    if (!bound) {
        dlclose(module);
        return nullptr;
    }
    // The module stays loaded for the life of the process: handles may outlive
    // any one user.
    return &library;
}

}  // namespace

const TForeignActionCatalogue* MrvActionCatalogue() {
    static const TForeignActionCatalogue catalogue = {MrvAct_GetNumberOfActions, MrvAct_EnumerateActions};
    return &catalogue;
}

namespace {

const TForeignActionCatalogue* LoadPlxCatalogue() {
    static TForeignActionCatalogue catalogue;
    void* module = compat::LoadLibrary("libPlxActions.so");
    if (module == nullptr) return nullptr;
    if (!Bind(module, "PlxAct_GetNumberOfActions", catalogue.GetNumberOfActions) ||
        !Bind(module, "PlxAct_EnumerateActions", catalogue.EnumerateActions)) {
        dlclose(module);
        return nullptr;
    }
    return &catalogue;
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
