// The recording product's action library (stand-in): its catalogue calls, the
// event decodes and one create/decode pair per camera control action.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mrv_actions.h"

namespace {

struct CameraControlCall {
    int32_t code;
    const char* name;
    int32_t shape;
    MRVACTIONHANDLE (*create)(const MrvResourceRecord*, int32_t, const char16_t*);
    bool (*decode)(MRVACTIONHANDLE, MrvActionHeader*, MrvCameraControlValues*);
};

#define CAMERA_CONTROL_CALL(code, name, shape) {code, #name, shape, MrvAct_Create##name, MrvAct_Decode##name},
const CameraControlCall kCalls[] = {MRVACT_CAMERA_CONTROL_ACTIONS(CAMERA_CONTROL_CALL)};
#undef CAMERA_CONTROL_CALL

class MrvCatalogue : public ::testing::Test {
protected:
    void TearDown() override {
        MrvActTest_SetNumberOfActions(-1);
        EXPECT_EQ(MrvActTest_OpenHandles(), 0);
    }
};

TEST_F(MrvCatalogue, EnumerateFillsEightyByteRecordsWithTheCodeAtByteFour) {
    const int32_t count = MrvAct_GetNumberOfActions();
    ASSERT_GT(count, 55);
    std::vector<uint8_t> records(static_cast<size_t>(count + 1) * 80, 0xAB);
    ASSERT_EQ(MrvAct_EnumerateActions(reinterpret_cast<TMrvActionPlainInfo*>(records.data()),
                                      static_cast<uint32_t>(count + 1)),
              count);
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        std::memcpy(&code, records.data() + i * 80 + 4, 4);
        codes.push_back(code);
    }
    EXPECT_EQ(records[static_cast<size_t>(count) * 80], 0xAB) << "nothing past the catalogue";
    for (const CameraControlCall& call : kCalls) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), call.code), codes.end()) << call.name;
    }
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 146), codes.end());
    EXPECT_EQ(MrvAct_EnumerateActions(nullptr, 1), 0);

    MrvActTest_SetNumberOfActions(10000);
    EXPECT_EQ(MrvAct_GetNumberOfActions(), 10000);
}

TEST_F(MrvCatalogue, EveryCameraControlDecodeReturnsWhatItsCreateWasGiven) {
    EXPECT_EQ(sizeof kCalls / sizeof kCalls[0], 55u);
    const MrvResourceRecord camera{0, nullptr, 7};
    for (const CameraControlCall& call : kCalls) {
        const int32_t value = call.code * 3;
        const std::u16string text = u"T\u00e4xt " + std::u16string(call.name, call.name + std::strlen(call.name));
        MRVACTIONHANDLE action = call.create(&camera, value, text.c_str());
        ASSERT_NE(action, nullptr) << call.name;
        MrvActionHeader header{};
        MrvCameraControlValues values{-1, nullptr};
        ASSERT_TRUE(call.decode(action, &header, &values)) << call.name;
        EXPECT_EQ(header.code, call.code) << call.name;
        EXPECT_EQ(header.action_class, MRVACT_CLASS_CAMERA_CONTROL) << call.name;
        EXPECT_EQ(header.video_input, 7) << call.name;
        EXPECT_EQ(values.value, (call.shape & 1) ? value : 0) << call.name;
        if (call.shape >= 2) {
            ASSERT_NE(values.text, nullptr) << call.name;
            EXPECT_EQ(std::u16string(values.text), text) << call.name;
        } else {
            EXPECT_EQ(values.text, nullptr) << call.name;
        }
        int32_t code = 0;
        int32_t action_class = 0;
        EXPECT_TRUE(MrvAct_GetActionCode(action, &code) && code == call.code);
        EXPECT_TRUE(MrvAct_GetActionClass(action, &action_class) && action_class == MRVACT_CLASS_CAMERA_CONTROL);
        // Another action's decode refuses it.
        const CameraControlCall& other = &call == &kCalls[0] ? kCalls[1] : kCalls[0];
        EXPECT_FALSE(other.decode(action, &header, &values)) << call.name;
        MrvAct_CloseHandle(action);
    }
}

TEST_F(MrvCatalogue, EventDecodesGiveTheIdsAndTheTypeName) {
    const MrvEventTypeRecord type{42, u"Door open"};
    MRVACTIONHANDLE started = MrvAct_CreateEventStartedEx(9001, &type, 77);
    MRVACTIONHANDLE stopped = MrvAct_CreateEventStopped(9001, &type);
    ASSERT_NE(started, nullptr);
    ASSERT_NE(stopped, nullptr);
    int64_t event_id = 0;
    int64_t key = 0;
    MrvEventTypeRecord got{};
    ASSERT_TRUE(MrvAct_DecodeEventStartedEx(started, &event_id, &got, &key));
    EXPECT_EQ(event_id, 9001);
    EXPECT_EQ(got.id, 42);
    EXPECT_EQ(std::u16string(got.name), u"Door open");
    EXPECT_EQ(key, 77);
    got = MrvEventTypeRecord{};
    ASSERT_TRUE(MrvAct_DecodeEventStopped(stopped, &event_id, &got));
    EXPECT_EQ(got.id, 42);
    EXPECT_EQ(std::u16string(got.name), u"Door open");
    EXPECT_FALSE(MrvAct_DecodeEventStopped(started, &event_id, &got));
    EXPECT_FALSE(MrvAct_DecodeEventStartedEx(stopped, &event_id, &got, &key));
    MrvAct_CloseHandle(started);
    MrvAct_CloseHandle(stopped);
}

}  // namespace
