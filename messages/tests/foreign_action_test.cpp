#include "messages/foreign_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messages/action_registry.h"
#include "messages/ascii_transfer_buffer.h"
#include "messages/bin_transfer_buffer.h"
#include "mrv_actions.h"

using namespace TaviAPI_Namespace;

namespace {

class ForeignActions : public ::testing::Test {
protected:
    void TearDown() override {
        CActMrvAction::ClearLogInfo();
        CActPlavikAction::ClearLogInfo();
        EXPECT_EQ(MrvActTest_OpenHandles(), 0) << "a foreign handle was leaked or closed twice";
    }

    static MRVACTIONHANDLE ViewerConnectLive(int32_t camera, int32_t monitor) {
        const int32_t values[] = {camera, monitor};
        return MrvActTest_Create(25, values, 2);
    }
};

}  // namespace

TEST_F(ForeignActions, WrapperTakesTypeIdAndCategoryFromTheForeignAction) {
    auto* wrapper = new CActMrvAction("recorder-1", ViewerConnectLive(12, 3), true);
    EXPECT_EQ(wrapper->GetTypeId(), 4121);
    EXPECT_EQ(wrapper->GetCategory(), 4099);
    EXPECT_STREQ(wrapper->GetName(), "MrvAction");
    EXPECT_EQ(wrapper->GetServerName(), "recorder-1");
    EXPECT_EQ(wrapper->GetVideoInput(), 12);
    EXPECT_EQ(wrapper->GetVideoOutput(), 3);
    EXPECT_EQ(wrapper->GetOutputContact(), 0);
    EXPECT_EQ(wrapper->GetInputContact(), 0);
    EXPECT_EQ(wrapper->GetValue(), 0);
    EXPECT_TRUE(wrapper->IsCommand());
    int32_t kind = 0;
    EXPECT_TRUE(wrapper->GetResourceKind(kind));
    EXPECT_EQ(kind, RESOURCE_KIND_MRV_ACTION);
    EXPECT_EQ(MrvActTest_OpenHandles(), 1);
    wrapper->Release();  // closes the handle

    const int32_t contact[] = {17, 1};
    auto* output = new CActMrvAction("", MrvActTest_Create(40, contact, 2), false);
    EXPECT_EQ(output->GetTypeId(), 4096 + 40);
    EXPECT_EQ(output->GetCategory(), 4096 + 4);
    EXPECT_EQ(output->GetOutputContact(), 17);
    EXPECT_EQ(output->GetValue(), 1);
    EXPECT_FALSE(output->IsCommand());
    output->Release();
}

TEST_F(ForeignActions, WrapperWithoutHandle) {
    CActForeignAction* wrappers[] = {new CActMrvAction("x", nullptr, true), new CActPlavikAction("x", nullptr, true)};
    const int32_t bases[] = {4096, 8192};
    const int32_t kinds[] = {9, 11};
    for (int i = 0; i < 2; ++i) {
        CActForeignAction* w = wrappers[i];
        EXPECT_EQ(w->GetTypeId(), bases[i]);
        EXPECT_EQ(w->GetCategory(), bases[i]);
        EXPECT_EQ(w->GetVideoInput() | w->GetVideoOutput() | w->GetOutputContact() | w->GetInputContact() |
                      w->GetValue(),
                  0);
        int32_t kind = 0;
        EXPECT_TRUE(w->GetResourceKind(kind));
        EXPECT_EQ(kind, kinds[i]);
        uint8_t area[256];
        int32_t error = 0, used = -1;
        EXPECT_FALSE(CTaviMessage::WriteBinary(w, area, sizeof area, error, used));
        EXPECT_EQ(error, 4);
        EXPECT_EQ(used, -1);
        char text[256];
        EXPECT_FALSE(CTaviMessage::WriteText(w, text, sizeof text, error, used));
        EXPECT_EQ(error, 4);
        w->Release();
    }
}

TEST_F(ForeignActions, WrapperTravelsBothEncodings) {
    auto* wrapper = new CActMrvAction("recorder-1", ViewerConnectLive(12, 3), true);
    wrapper->SetSender(5);

    // Binary: header, type id 4121, the server name, the library's binary form.
    uint8_t area[256];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(wrapper, area, sizeof area, error, used));
    // The library's form: version 2, code 25, no description, then the video
    // input and output as present media channels {id 0, number, no name}.
    const uint8_t expected[] = {1,   0,   0,   0,   5,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   0,   0,   0x19, 0x10, 0, 0,  10,  0,   0,   0,   'r', 'e', 'c', 'o',
                                'r', 'd', 'e', 'r', '-', '1', 2,   0,   0,   0,   25,  0,   0,   0,   0,
                                1,   0,   0,   0,   0,   0,   0,   0,   0,   12,  0,   0,   0,   0,   0,   0,   0,
                                1,   0,   0,   0,   0,   0,   0,   0,   0,   3,   0,   0,   0,   0,   0,   0,   0};
    ASSERT_EQ(used, static_cast<int32_t>(sizeof expected));
    EXPECT_EQ(std::memcmp(area, expected, sizeof expected), 0);

    int32_t read_used = 0;
    CTaviMessage* back = CTaviMessage::CreateFromBinary(area, used, error, read_used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read_used, used);
    auto* from_binary = dynamic_cast<CActMrvAction*>(back);
    ASSERT_NE(from_binary, nullptr);
    EXPECT_EQ(from_binary->GetTypeId(), 4121);
    EXPECT_EQ(from_binary->GetServerName(), "recorder-1");
    EXPECT_EQ(from_binary->GetVideoInput(), 12);
    EXPECT_EQ(from_binary->GetSender(), 5);
    EXPECT_TRUE(from_binary->IsCommand());
    EXPECT_EQ(MrvActTest_OpenHandles(), 2);  // each wrapper owns its own handle
    back->Release();

    // Text: the wrapper's own name, the quoted server name, the library's text form.
    char text[256];
    ASSERT_TRUE(CTaviMessage::WriteText(wrapper, text, sizeof text, error, used));
    const std::string expected_text = "MrvAction(\"recorder-1\",ViewerConnectLive(12,3))";
    EXPECT_EQ(std::string(text), expected_text);
    EXPECT_EQ(used, static_cast<int32_t>(expected_text.size()) + 1);
    for (const std::string& form : {expected_text, std::string("mrvaction( \"recorder-1\" ,ViewerConnectLive(12,3) ) x")}) {
        back = CTaviMessage::CreateFromText(form.c_str(), static_cast<int32_t>(form.size()), error, read_used);
        ASSERT_NE(back, nullptr) << form;
        auto* from_text = dynamic_cast<CActMrvAction*>(back);
        ASSERT_NE(from_text, nullptr);
        EXPECT_EQ(from_text->GetTypeId(), 4121);
        EXPECT_EQ(from_text->GetVideoOutput(), 3);
        EXPECT_EQ(form[static_cast<size_t>(read_used) - 1], ')');
        back->Release();
    }
    wrapper->Release();
}

// The library's binary form of a handle.
static std::string MrvBytes(MRVACTIONHANDLE handle) {
    int32_t needed = 0;
    MrvAct_StoreToBinBuffer(handle, nullptr, 0, &needed);
    std::string bytes(static_cast<size_t>(needed), '\0');
    EXPECT_TRUE(MrvAct_StoreToBinBuffer(handle, bytes.data(), needed, &needed));
    return bytes;
}

TEST_F(ForeignActions, AnActionOfEveryParameterTypeTravelsBothEncodingsWhole) {
    const std::string text =
        "AllTypes(-5,-9000000000,6510615555426900000,\"\xC3\x84" "b\",\"x \"\"y\"\"\",1,"
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9},42:\"Door\",4:77:\"Cam\","
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}:\"Gate\",2,0,0.5,281483566841857,\"1 2 3 4 5 'a'\")";
    MRVACTIONHANDLE handle = MrvAct_CreateFromTextBufferA(text.c_str(), static_cast<int32_t>(text.size()), 1, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    const std::string form = MrvBytes(handle);
    auto* wrapper = new CActMrvAction("rec", handle, true);
    EXPECT_EQ(wrapper->GetTypeId(), 4096 + 900);
    EXPECT_EQ(wrapper->GetCategory(), 4096 + 9);

    uint8_t area[1024];
    int32_t error = 0, used = 0, read_used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(wrapper, area, sizeof area, error, used));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area) + used - form.size(), form.size()), form);
    CTaviMessage* back = CTaviMessage::CreateFromBinary(area, used, error, read_used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read_used, used);
    EXPECT_EQ(MrvBytes(dynamic_cast<CActMrvAction*>(back)->GetHandle()), form);
    back->Release();

    char message[1024];
    ASSERT_TRUE(CTaviMessage::WriteText(wrapper, message, sizeof message, error, used));
    EXPECT_EQ(std::string(message), "MrvAction(\"rec\"," + text + ")");
    back = CTaviMessage::CreateFromText(message, used - 1, error, read_used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(MrvBytes(dynamic_cast<CActMrvAction*>(back)->GetHandle()), form);
    back->Release();
    wrapper->Release();
}

TEST_F(ForeignActions, AnyIdOfTheRangeSelectsTheWrapperAndTheWrittenIdIsItsOwn) {
    for (int32_t id : {4096, 5000, 8191}) {
        std::vector<uint8_t> bytes = {1, 0, 0, 0};
        bytes.resize(20, 0);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i)));
        // "", StopRecording(44): version 2, code 2, no description, the video input present.
        const uint8_t rest[] = {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0};
        bytes.insert(bytes.end(), rest, rest + sizeof rest);
        int32_t error = 0, used = 0;
        CTaviMessage* m = CTaviMessage::CreateFromBinary(bytes.data(), static_cast<int32_t>(bytes.size()), error, used);
        ASSERT_NE(m, nullptr) << id;
        auto* w = dynamic_cast<CActMrvAction*>(m);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetTypeId(), 4098);
        EXPECT_EQ(w->GetVideoInput(), 44);
        m->Release();
    }
}

TEST_F(ForeignActions, ClosingParenthesisMissingReleasesTheHandle) {
    const std::string text = "MrvAction(\"r\",ViewerConnectLive(1,2)";
    int32_t error = 0, used = 0;
    EXPECT_EQ(CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error, used), nullptr);
    EXPECT_EQ(error, 4);
    // TearDown checks that no handle stayed open.
}

TEST_F(ForeignActions, LogInfoPerForeignTypeId) {
    auto* wrapper = new CActMrvAction("", ViewerConnectLive(1, 2), true);
    TActionLogInfo info = wrapper->GetLogInfo();
    EXPECT_TRUE(info.DB);
    EXPECT_TRUE(info.User);
    EXPECT_FALSE(info.Com);

    SetActionLogInfo(4121, TActionLogInfo{false, true, true});
    SetActionLogInfo(8192 + 25, TActionLogInfo{true, false, false});  // the platform's map, not this one
    info = wrapper->GetLogInfo();
    EXPECT_FALSE(info.DB);
    EXPECT_TRUE(info.User);
    EXPECT_TRUE(info.Com);

    auto* plavik = new CActPlavikAction("", nullptr, true);
    info = plavik->GetLogInfo();  // type id 8192: never named
    EXPECT_TRUE(info.DB);
    EXPECT_FALSE(info.Com);
    SetActionLogInfo(8192, TActionLogInfo{false, false, true});
    info = plavik->GetLogInfo();
    EXPECT_FALSE(info.DB);
    EXPECT_TRUE(info.Com);

    // one dispatch record per product, all true
    auto* other = new CActMrvAction("srv", nullptr, false);
    EXPECT_EQ(other->GetDispatchInfo(), wrapper->GetDispatchInfo());
    EXPECT_NE(plavik->GetDispatchInfo(), wrapper->GetDispatchInfo());
    EXPECT_TRUE(wrapper->GetDispatchInfo()->ToEventHandler && wrapper->GetDispatchInfo()->ToAlarmHandler &&
                wrapper->GetDispatchInfo()->ToMappingRules);
    EXPECT_FALSE(other->IsCommand());
    EXPECT_FALSE(other->IsConsumedByServer());
    EXPECT_FALSE(other->NeedsSpecialRight());
    other->SetVideoInput(5);
    EXPECT_EQ(other->GetVideoInput(), 0);
    other->Release();
    plavik->Release();
    wrapper->Release();
}

// The stand-in library itself: its two forms and its refusals.
TEST_F(ForeignActions, StandInForms) {
    struct Case {
        const char* text;
        bool ok;
        int32_t used;
    } cases[] = {
        {"ViewerConnectLive(12,3)", true, 23},
        {"viewerconnectlive(-1,3))", true, 23},
        {"ConnectionLost()", true, 16},
        {"ViewerConnectLive(12)", false, 0},
        {"ViewerConnectLive(12,3", false, 0},
        {"ViewerConnectLive 12,3)", false, 0},
        {"NoSuchAction(1)", false, 0},
        {"StartRecording(1,99999999999)", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int32_t used = 0;
        MRVACTIONHANDLE h = MrvAct_CreateFromTextBufferA(c.text, static_cast<int32_t>(std::strlen(c.text)), 1, 0, &used);
        EXPECT_EQ(h != nullptr, c.ok) << c.text;
        if (h != nullptr) {
            EXPECT_EQ(used, c.used) << c.text;
            EXPECT_TRUE(MrvAct_CloseHandle(h));
            EXPECT_FALSE(MrvAct_CloseHandle(h));  // no longer open
        }
    }
    EXPECT_TRUE(MrvAct_CloseHandle(nullptr));

    MRVACTIONHANDLE h = ViewerConnectLive(-7, 3);
    uint8_t area[64];
    int32_t written = 0;
    EXPECT_FALSE(MrvAct_StoreToBinBuffer(h, area, 42, &written));
    EXPECT_EQ(written, 43);
    ASSERT_TRUE(MrvAct_StoreToBinBuffer(h, area, sizeof area, &written));
    const uint8_t expected[] = {2, 0, 0, 0, 25, 0, 0, 0, 0,                                          // header
                                1, 0, 0, 0, 0, 0, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,   // input -7
                                1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};              // output 3
    ASSERT_EQ(written, static_cast<int32_t>(sizeof expected));
    EXPECT_EQ(std::memcmp(area, expected, sizeof expected), 0);
    char text[32];
    EXPECT_FALSE(MrvAct_StoreToTextBufferA(h, text, 23, 0, 0, &written));
    ASSERT_TRUE(MrvAct_StoreToTextBufferA(h, text, sizeof text, 0, 0, &written));
    EXPECT_STREQ(text, "ViewerConnectLive(-7,3)");
    EXPECT_EQ(written, 24);
    MrvAct_CloseHandle(h);

    // Without a count to report, the bytes hold exactly one action; with one,
    // what follows it is not read.
    std::memcpy(area, expected, sizeof expected);
    area[sizeof expected] = 0x55;
    EXPECT_EQ(MrvAct_CreateFromBinBuffer(area, sizeof expected + 1, 1, nullptr), nullptr);
    int32_t used = 0;
    h = MrvAct_CreateFromBinBuffer(area, sizeof expected + 1, 1, &used);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(used, static_cast<int32_t>(sizeof expected));
    MrvAct_CloseHandle(h);
    EXPECT_EQ(MrvAct_CreateFromBinBuffer(expected, sizeof expected - 1, 1, nullptr), nullptr);
    EXPECT_EQ(MrvAct_CreateFromBinBuffer(expected, sizeof expected, 3, nullptr), nullptr) << "no such kind";
}
