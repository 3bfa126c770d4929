#include "messages/foreign_action_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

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

// Folder of the running program, with a trailing slash; empty when unknown.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string folder(path, static_cast<size_t>(n));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

template <class Fn>
bool Bind(void* module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(module, name));
    return fn != nullptr;
}

const TForeignActionLibrary* LoadPlxActions() {
    static TForeignActionLibrary library;
    std::string folder = ProgramFolder();
    if (folder.empty()) return nullptr;
    void* module = dlopen((folder + "libPlxActions.so").c_str(), RTLD_NOW | RTLD_LOCAL);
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

const TForeignActionLibrary* PlxActionLibrary() {
    static const TForeignActionLibrary* library = LoadPlxActions();
    return library;
}

}  // namespace TaviAPI_Namespace
