// The templates over the platform's own library (its seeded build): its match
// library binds, and a platform CustomAction becomes the own CustomAction. The
// case runs in a process of its own, which binds that library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "base/tests/test_support.h"
#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "server/match/foreign_match_library.h"
#include "server/match/match_factory.h"
#include "server/match/match_templates.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

using test_support::FinishChild;

void CustomActionsOfTheLibrary() {
    test_support::ScopedEnv env("HALCYRA_LIB_DIR", PLX_SEEDED_LIBRARY_DIR);
    void* module = dlopen(PLX_SEEDED_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) FinishChild(dlerror());
    const auto create =
        reinterpret_cast<void* (*)(const int64_t*, const char16_t*)>(dlsym(module, "PlxAct_CreateCustomAction"));
    const auto open_handles = reinterpret_cast<int32_t (*)()>(dlsym(module, "PlxAct_GetNumberOfOpenHandles"));
    if (create == nullptr || open_handles == nullptr) FinishChild("the library's exports");
    if (PlxMatchLibrary() == nullptr) FinishChild("every call of the match library binds");
    const auto wrapped = [&](int64_t number) {
        return Hold<CAction>(new CActPlavikAction("Site-A", create(&number, u"abc"), false));
    };
    {
        CMACustomAction open;
        for (int32_t i = 0; i < open.ParamCount(); ++i) open.SetFixed(i, false);
        // (the platform's 64-bit Int, the own action's number)
        const std::pair<int64_t, int32_t> cases[] = {{5, 5}, {-7, -7}, {(int64_t{1} << 32) + 5, 5}};
        for (const auto& [number, expected] : cases) {
            const auto trigger = wrapped(number);
            if (trigger->GetTypeId() != 8192 + 1008) FinishChild("type id " + std::to_string(trigger->GetTypeId()));
            const auto built = Hold(open.CreateAction(trigger.get()));
            auto* custom = dynamic_cast<CActCustomAction*>(built.get());
            if (custom == nullptr) FinishChild("an own CustomAction for " + std::to_string(number));
            if (custom->CustomInt() != expected) FinishChild("number " + std::to_string(custom->CustomInt()));
            if (custom->CustomText() != "abc") FinishChild("text " + std::string(custom->CustomText()));
        }

        // A template of the platform's family, made from the wrapped action.
        const auto five = wrapped(5);
        const auto six = wrapped(6);
        const auto match = Hold(CreateMatchActionFromAction(*five));
        if (match == nullptr || match->GetTypeId() != 8192 + 1008) FinishChild("a template of the platform's action");
        if (!match->Match(five.get()) || match->Match(six.get())) FinishChild("the template matches its own values");
    }
    if (open_handles() != 0) FinishChild(std::to_string(open_handles()) + " handles left open");
    FinishChild("");
}

TEST(PlatformLibraryTemplates, APlatformCustomActionBecomesTheOwnCustomAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CustomActionsOfTheLibrary(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
