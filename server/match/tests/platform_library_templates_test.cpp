// The templates over the platform's own library (its seeded build): its match
// library binds, and a platform CustomAction becomes the own CustomAction. The
// case runs in a process of its own, which binds that library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

// Ends the child: 0 when every check held, else 1 with the failed check on standard error.
[[noreturn]] void Finish(const std::string& failed) {
    if (!failed.empty()) fprintf(stderr, "failed: %s\n", failed.c_str());
    fflush(stderr);
    _exit(failed.empty() ? 0 : 1);
}

void CustomActionsOfTheLibrary() {
    test_support::ScopedEnv env("HALCYRA_LIB_DIR", PLX_SEEDED_LIBRARY_DIR);
    void* module = dlopen(PLX_SEEDED_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) Finish(dlerror());
    const auto create =
        reinterpret_cast<void* (*)(const int64_t*, const char16_t*)>(dlsym(module, "PlxAct_CreateCustomAction"));
    const auto open_handles = reinterpret_cast<int32_t (*)()>(dlsym(module, "PlxAct_GetNumberOfOpenHandles"));
    if (create == nullptr || open_handles == nullptr) Finish("the library's exports");
    if (PlxMatchLibrary() == nullptr) Finish("every call of the match library binds");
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
            if (trigger->GetTypeId() != 8192 + 1008) Finish("type id " + std::to_string(trigger->GetTypeId()));
            const auto built = Hold(open.CreateAction(trigger.get()));
            auto* custom = dynamic_cast<CActCustomAction*>(built.get());
            if (custom == nullptr) Finish("an own CustomAction for " + std::to_string(number));
            if (custom->CustomInt() != expected) Finish("number " + std::to_string(custom->CustomInt()));
            if (custom->CustomText() != "abc") Finish("text " + std::string(custom->CustomText()));
        }

        // A template of the platform's family, made from the wrapped action.
        const auto five = wrapped(5);
        const auto six = wrapped(6);
        const auto match = Hold(CreateMatchActionFromAction(*five));
        if (match == nullptr || match->GetTypeId() != 8192 + 1008) Finish("a template of the platform's action");
        if (!match->Match(five.get()) || match->Match(six.get())) Finish("the template matches its own values");
    }
    if (open_handles() != 0) Finish(std::to_string(open_handles()) + " handles left open");
    Finish("");
}

TEST(PlatformLibraryTemplates, APlatformCustomActionBecomesTheOwnCustomAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CustomActionsOfTheLibrary(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
