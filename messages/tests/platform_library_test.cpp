// The platform's wrapper over the platform's own library (its seeded test
// build): the resource records it reads are TMediaChannelID. Each case runs in
// a process of its own, which binds that library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "base/tests/test_support.h"
#include "messages/foreign_action_library.h"
#include "messages/foreign_actions.h"
#include "platform/actions/include/plx_actions.h"

using namespace TaviAPI_Namespace;

namespace {

using test_support::FinishChild;

void WrapZoomInOfTheLibrary() {
    test_support::ScopedEnv env("HALCYRA_LIB_DIR", PLX_SEEDED_LIBRARY_DIR);
    void* module = dlopen(PLX_SEEDED_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) FinishChild(dlerror());
    const auto create = reinterpret_cast<void* (*)(const char16_t*)>(dlsym(module, "Plavik_Action_CreateActionByName"));
    const auto set = reinterpret_cast<bool (*)(void*, const char16_t*, const TPlxValueRecord*)>(
        dlsym(module, "Plavik_Action_SetParameterByName"));
    const auto open_handles = reinterpret_cast<int32_t (*)()>(dlsym(module, "PlxAct_GetNumberOfOpenHandles"));
    if (PlxActionLibrary() == nullptr) FinishChild("the library binds");

    void* zoom = create(u"ZoomIn");
    TPlxValueRecord value{};
    value.Type = pvtMediaChannel;
    value.Value.MediaChannel = {12, u"Gate camera", 3};
    if (!set(zoom, u"Camera", &value)) FinishChild("Camera set");
    value = TPlxValueRecord{};
    value.Type = pvtInt32;
    value.Value.Int32 = 5;
    if (!set(zoom, u"Speed", &value)) FinishChild("Speed set");

    {
        CActPlavikAction wrapper("", zoom, true);
        if (wrapper.GetVideoInput() != 3) FinishChild("video input " + std::to_string(wrapper.GetVideoInput()));
        if (wrapper.GetVideoOutput() != 0) FinishChild("no video output");
        if (wrapper.GetTypeId() != 8192 + 1107) FinishChild("type id " + std::to_string(wrapper.GetTypeId()));
        if (wrapper.GetCategory() != 8192 + 3) FinishChild("category " + std::to_string(wrapper.GetCategory()));
        if (wrapper.GetValue() != 5) FinishChild("value " + std::to_string(wrapper.GetValue()));
    }
    if (open_handles() != 0) FinishChild("the wrapper closes its handle");
    FinishChild("");
}

TEST(PlatformLibrary, WrapperReadsTheVideoInputOfTheLibrarysRecord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WrapZoomInOfTheLibrary(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
