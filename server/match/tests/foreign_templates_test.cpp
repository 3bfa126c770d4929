// The templates of the recording product's actions, over the library's stand-in.
#include <gtest/gtest.h>

#include <string>

#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "server/match/dispatch_flags.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_factory.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

using ForeignTemplates = ForeignHandleTest;

// A null server or text leaves the value out of the node, which is not the same as writing an
// empty one. The default type id is the bare family base, so the exact type has to come from the
// text.
Ref<CMatchAction> Loaded(const char* server, const char* text, int32_t type_id = 4096) {
    auto tree = NewTree();
    TQsmRegNode& node = tree->Root();
    node.WriteInt("@@", type_id);
    node.WriteInt("@!", 500);
    node.WriteString("@", "recorder");
    if (server != nullptr) node.WriteString("MrvServer", server);
    if (text != nullptr) node.WriteString("MrvAction", text);
    return Hold(CreateMatchActionFromSetup(node));
}

Ref<CAction> Live(const char* server, int32_t camera, int32_t viewer) {
    const int32_t values[] = {camera, viewer};
    return Hold<CAction>(new CActMrvAction(server, MrvActTest_Create(25, values, 2), false));
}

// The two numbers of a wrapped ViewerConnectLive.
std::pair<int32_t, int32_t> Numbers(CAction* action) {
    // For this action the library's camera is reached through the video input getter and the
    // viewer through the video output getter.
    return {action->GetVideoInput(), action->GetVideoOutput()};
}

}  // namespace

TEST_F(ForeignTemplates, LoadedFromTheSetupWithTypeFromTheLibrary) {
    auto match = Loaded("", "ViewerConnectLive(12,*)");
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(match->GetActionName(), "MrvAction");
    // The node holds the bare 4096; the 25 is added from the action that the library reads out of
    // the text.
    EXPECT_EQ(match->GetTypeId(), 4096 + 25);
    EXPECT_EQ(match->GetCategory(), 4096 + 3);
    EXPECT_EQ(match->GetDelay(), 500);
    // Dispatch info goes by the family base, not by the exact type 4121.
    EXPECT_EQ(match->GetDispatchInfo(), DispatchInfoOfType(4096));
    // A missing text and a text the library does not know both give no template, rather than one
    // that matches nothing.
    EXPECT_EQ(Loaded("", nullptr), nullptr);
    EXPECT_EQ(Loaded("", "NoSuchAction(1)"), nullptr);
    // the platform's library is not here: its templates cannot be read
    EXPECT_EQ(Loaded("", "ViewerConnectLive(12,*)", 8192 + 25), nullptr);

    auto tree = NewTree();
    auto named = Loaded("Recorder-1", "ViewerConnectLive(12,*)");
    named->Save(tree->Root());
    std::string text, server;
    EXPECT_TRUE(tree->Root().ReadString("MrvAction", text, 2048));
    EXPECT_TRUE(tree->Root().ReadString("MrvServer", server, 2048));
    EXPECT_EQ(text, "ViewerConnectLive(12,*)");
    EXPECT_EQ(server, "Recorder-1");
    int32_t type_id = 0;
    EXPECT_TRUE(tree->Root().ReadInt("@@", type_id));
    // Saving writes the exact type 4121, although the node it was loaded from held only 4096.
    EXPECT_EQ(type_id, 4096 + 25);
}

TEST_F(ForeignTemplates, MatchAsksTheLibraryAfterFamilyAndServer) {
    // An empty server name accepts actions from every server, and a given one is compared without
    // case, so Recorder-1 accepts RECORDER-1 but not Recorder-2.
    auto any_server = Loaded("", "ViewerConnectLive(12,*)");
    auto one_server = Loaded("Recorder-1", "ViewerConnectLive(12,*)");
    auto on_one = Live("RECORDER-1", 12, 4);
    auto on_two = Live("Recorder-2", 12, 4);
    auto other_camera = Live("Recorder-1", 13, 4);
    EXPECT_TRUE(any_server->Match(on_one.get()));
    EXPECT_TRUE(any_server->Match(on_two.get()));
    // The camera is fixed to 12, so 13 fails; the star leaves the viewer free.
    EXPECT_FALSE(any_server->Match(other_camera.get()));
    EXPECT_TRUE(one_server->Match(on_one.get()));
    EXPECT_FALSE(one_server->Match(on_two.get()));
    // Same server name but the other family: the family is decisive, so no server or action text
    // can make this wrapper match.
    auto platform = Hold<CAction>(new CActPlavikAction("Recorder-1", nullptr, false));
    auto own = Hold(new CActCrossSwitch(12, 4, 0));
    EXPECT_FALSE(any_server->Match(platform.get()));
    EXPECT_FALSE(any_server->Match(own.get()));
    EXPECT_FALSE(any_server->Match(nullptr));
}

TEST_F(ForeignTemplates, CreateActionHandsTheLibraryAStandInForTheTrigger) {
    auto match = Loaded("Recorder-1", "ViewerConnectLive(*,*)");
    // an own action of another kind becomes the library's generic action
    auto probe = Hold(new CActGetterProbe());
    // Both parameters are stars, so the numbers in the result can only be those the probe's
    // getters supplied.
    auto built = Hold(match->CreateAction(probe.get()));
    ASSERT_NE(built, nullptr);
    auto* wrapped = dynamic_cast<CActMrvAction*>(built.get());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetServerName(), "Recorder-1");
    EXPECT_TRUE(wrapped->IsCommand());
    EXPECT_EQ(built->GetTypeId(), 4096 + 25);
    EXPECT_EQ(Numbers(built.get()), std::make_pair(kProbeVideoInput, kProbeVideoOutput));
    // a wrapped action of the family is used as it is
    auto live = Live("x", 7, 8);
    built = Hold(match->CreateAction(live.get()));
    // The trigger comes from server x while the template names Recorder-1. Its numbers are still
    // used, because creating an action does not check the server as Match does.
    EXPECT_EQ(Numbers(built.get()), std::make_pair(7, 8));
    // a VideoTextOut becomes a viewer text output for its monitor
    auto viewer = Loaded("", "ViewerTextOutput(*,*)");
    auto text = Hold(new CActVideoTextOut(2, "Hall"));
    built = Hold(viewer->CreateAction(text.get()));
    ASSERT_NE(built, nullptr);
    MrvResourceRecord record{0, nullptr, 0};
    const char16_t* decoded = nullptr;
    // This must stop the test on failure: decoded is null until the library fills it, and building
    // a string from null is undefined.
    ASSERT_TRUE(MrvAct_DecodeViewerTextOutput(dynamic_cast<CActMrvAction*>(built.get())->GetHandle(), &record, &decoded));
    EXPECT_EQ(record.number, 2);
    EXPECT_EQ(std::u16string(decoded), u"Hall");
    // a CustomAction becomes the library's custom action
    auto custom_match = Loaded("", "CustomAction(*,*)");
    auto custom = Hold(new CActCustomAction(-9, "Note"));
    // The assignment releases the action built before, so the text decoded from it must not be
    // used after this point.
    built = Hold(custom_match->CreateAction(custom.get()));
    int32_t number = 0;
    ASSERT_TRUE(MrvAct_DecodeCustomAction(dynamic_cast<CActMrvAction*>(built.get())->GetHandle(), &number, &decoded));
    // The negative number shows that the sign survives the conversion to the library's action.
    EXPECT_EQ(number, -9);
    EXPECT_EQ(std::u16string(decoded), u"Note");
    // without a trigger: the template's own values
    auto fixed = Loaded("", "ViewerConnectLive(12,7)");
    built = Hold(fixed->CreateAction(nullptr));
    // With both numbers fixed in the text no trigger is needed, and the result carries 12 and 7.
    EXPECT_EQ(Numbers(built.get()), std::make_pair(12, 7));
}

TEST_F(ForeignTemplates, TemplateFromAWrappedAction) {
    auto live = Live("Recorder-1", 12, 4);
    auto match = Hold(CreateMatchActionFromAction(*live));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetTypeId(), 4096 + 25);
    auto same = Live("recorder-1", 12, 4);
    auto other = Live("Recorder-1", 12, 5);
    // Every value of the wrapped action is fixed, so viewer 5 instead of 4 is refused, while the
    // server name may still differ in case.
    EXPECT_TRUE(match->Match(same.get()));
    EXPECT_FALSE(match->Match(other.get()));

    // A wrapper without a handle still gives a template, but one with the bare family type. It
    // refuses a normal action of the same server, builds nothing and saves an empty text.
    auto empty = Hold<CAction>(new CActMrvAction("Recorder-1", nullptr, false));
    auto no_handle = Hold(CreateMatchActionFromAction(*empty));
    ASSERT_NE(no_handle, nullptr);
    EXPECT_EQ(no_handle->GetTypeId(), 4096);
    EXPECT_FALSE(no_handle->Match(same.get()));
    EXPECT_EQ(no_handle->CreateAction(same.get()), nullptr);
    auto tree = NewTree();
    no_handle->Save(tree->Root());
    // Starts with a text that is not empty, so an empty result proves the value was written and
    // read.
    std::string text = "x";
    EXPECT_TRUE(tree->Root().ReadString("MrvAction", text, 100));
    EXPECT_EQ(text, "");
}

// The platform's family works the same way over its own library; here the
// recording product's stand-in plays that library.
TEST_F(ForeignTemplates, PlatformFamilyUsesItsOwnNamesAndRange) {
    // The library setting is global, so the destructor clears it even when an ASSERT ends the test
    // early. Other tests count on the platform's library being absent. As the first local object
    // it is also destroyed last.
    struct PlatformStandIn {
        PlatformStandIn() { SetPlxMatchLibrary(MrvMatchLibrary()); }
        ~PlatformStandIn() { SetPlxMatchLibrary(nullptr); }
    } stand_in;
    auto tree = NewTree();
    TQsmRegNode& node = tree->Root();
    node.WriteInt("@@", 8192 + 25);
    node.WriteInt("@!", 0);
    node.WriteString("@", "");
    node.WriteString("PlavikServer", "Site-A");
    node.WriteString("PlavikAction", "ViewerConnectLive(1,*)");
    auto match = Hold(CreateMatchActionFromSetup(node));
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(match->GetActionName(), "PlavikAction");
    EXPECT_EQ(match->GetTypeId(), 8192 + 25);
    // Type and category are counted from this family's base: 8192 + 25 and 8192 + 3, with the same
    // library numbers as in the recorder's family.
    EXPECT_EQ(match->GetCategory(), 8192 + 3);
    EXPECT_EQ(match->GetDispatchInfo(), DispatchInfoOfType(8192));

    const int32_t values[] = {1, 5};
    void* handle = MrvActTest_Create(25, values, 2);
    auto platform = Hold<CAction>(new CActPlavikAction("site-a", handle, false));
    auto recorder = Live("site-a", 1, 5);
    EXPECT_TRUE(match->Match(platform.get()));
    // Server and both numbers agree with the template; only the family differs.
    EXPECT_FALSE(match->Match(recorder.get()));

    auto built = Hold(match->CreateAction(nullptr));
    auto* wrapped = dynamic_cast<CActPlavikAction*>(built.get());
    ASSERT_NE(wrapped, nullptr);
    // Keeps the raw handle, because it has to be closed by hand after the wrapper is gone.
    void* built_handle = wrapped->GetHandle();
    EXPECT_NE(built_handle, nullptr);

    auto out = NewTree();
    match->Save(out->Root());
    std::string text;
    EXPECT_TRUE(out->Root().ReadString("PlavikAction", text, 100));
    EXPECT_EQ(text, "ViewerConnectLive(1,*)");
    // The text is stored under this family's own value name, so nothing of the recorder's family
    // may appear in the node.
    EXPECT_FALSE(out->Root().ValueExists("MrvAction"));

    // the platform's wrappers cannot close handles of a library they do not know
    platform.reset();
    built.reset();
    match.reset();
    // The objects are released first so that none still refers to a handle being closed. A
    // successful close also shows that the wrappers had left both handles open.
    EXPECT_TRUE(MrvAct_CloseHandle(handle));
    EXPECT_TRUE(MrvAct_CloseHandle(built_handle));
}
