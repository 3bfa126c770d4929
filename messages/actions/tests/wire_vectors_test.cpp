// Exact bytes and texts of chosen action types, written by hand from the formats
// (not from the type table), and the reading errors of malformed texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "messages/actions/actions.h"
#include "messages/actions/tests/action_test_util.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

struct WireCase {
    const char* what;
    std::function<CTaviMessage*()> make;
    // The whole binary form when it starts with the kind, else the bytes after the
    // 20-byte header (type id first).
    const char* binary;
    const char* text;  // without the terminating NUL
};

const char kActionHeader[] = "01000000 0000000000000000 0000000000000000";
const char kActivityHeader[] = "02000000 0000000000000000 0000000000000000";

TTaviGuid ZeroGuid() { return TTaviGuid{}; }

const WireCase kCases[] = {
    {"CrossSwitch", [] { return new CActCrossSwitch(12, 3, 0); },
     "01000000 00000000000000000000000000000000 64000000 0c000000 03000000 00000000", "CrossSwitch(12,3,0)"},
    {"AlarmMoved", [] { return new CActAlarmMoved(1000, 2, 5); },
     "5a010000 e803000000000000 02000000 05000000", "AlarmMoved(1000,2,5)"},
    {"ZRQSecurePM", [] { return new CActZRQSecurePM(1, 4, true); }, "db020000 01000000 04000000 01",
     "ZRQSecurePM(1,4,true)"},
    {"QsmServerConnectFailed", [] { return new CActQsmServerConnectFailed(2, "mx1"); },
     "a2010000 02000000 03000000 6d7831", "QsmServerConnectFailed(2,\"mx1\")"},
    {"IlluminatorSetDimLevel", [] { return new CActIlluminatorSetDimLevel(2, 50); },
     "51020000 02000000 32000000", "IlluminatorSetDimLevel(2,50)"},
    {"DataBaseReady", [] { return new CActDataBaseReady(); },
     "01000000 0000000000000000 0000000000000000 03000000", "DataBaseReady()"},
    {"SystemStopped activity", [] { return new CAtySystemStopped(); },
     "02000000 0000000000000000 0000000000000000 02000000", "@SystemStopped()"},
    {"InputContact", [] { return new CActInputContact(7, true); }, "cb000000 07000000 01", "InputContact(7,true)"},
    {"InputContact activity", [] { return new CAtyInputContact(2, 5, true); },
     "02000000 0000000000000000 0000000000000000 cb000000 02000000 05000000 01", "@InputContact(2,5,true)"},
    {"AlternateContact activity", [] { return new CAtyAlternateContact(1, 9, 1000, 250); },
     "02000000 0000000000000000 0000000000000000 d4000000 01000000 09000000 e8030000 fa000000",
     "@AlternateContact(1,9,1000,250)"},
    {"RK4SystemReset activity", [] { return new CAtyRK4SystemReset(17); },
     "02000000 0000000000000000 0000000000000000 68000000 1100000000000000", "@RK4SystemReset(17)"},
    {"RK4SystemReset", [] { return new CActRK4SystemReset(17, ""); }, "68000000 1100000000000000 00000000",
     "RK4SystemReset(17,\"\")"},
    {"LogMessageMSG", [] { return new CActLogMessageMSG(1, 2, 3, "ab", TMessageContext{9, 7, 6, 5, 4}, 4294967296LL); },
     "54000000 0100000000000000 02000000 03000000 02000000 6162 0000000001000000",
     "LogMessageMSG(1,2,3,\"ab\",4294967296)"},
    {"InformAllUsersMSG", [] { return new CActInformAllUsersMSG(-1, "x", 8, "", TMessageContext{1, 2, 3, 4, 5}); },
     "45000000 ffffffffffffffff 01000000 78 08000000 00000000", "InformAllUsersMSG(-1,\"x\",8,\"\")"},
    {"VSSetSensorOutput", [] { return new CActVSSetSensorOutput(3, true, false); }, "70020000 03000000 01 00",
     "VSSetSensorOutput(3,true,false)"},
    {"VSAlarmInField activity", [] { return new CAtyVSAlarmInField(3, 2, 17, 'C'); },
     "02000000 0000000000000000 0000000000000000 65020000 03000000 02000000 11000000 43",
     "@VSAlarmInField(3,2,17,C)"},
    {"VSSetAllArmed activity", [] { return new CAtyVSSetAllArmed(true); },
     "02000000 0000000000000000 0000000000000000 5a020000 01", "@VSSetAllArmed(true)"},
    {"VSAllTestAlarm activity", [] { return new CAtyVSAllTestAlarm(); },
     "02000000 0000000000000000 0000000000000000 5d020000", "@VSAllTestAlarm()"},
    {"VSSetDateAndTime without a date", [] { return new CActVSSetDateAndTime(5, "q", TQsmNativeDateTime{3723004, 0}); },
     "60020000 0500000000000000 01000000 71 fcce3800 00000000", "VSSetDateAndTime(5,\"q\",\"01:02:03,004\")"},
    {"SyncTimeSetTimeClient",
     [] { return new CActSyncTimeSetTimeClient(9, "c", true, TQsmNativeDateTime{47655016, 739966}); },
     "4a000000 0900000000000000 01000000 63 01 6828d702 7e4a0b00",
     "SyncTimeSetTimeClient(9,\"c\",true,\"2026/12/16 13:14:15,016\")"},
    {"HistoricalInput activity", [] { return new CAtyHistoricalInput(4, 6, 2, TQsmNativeDateTime{1000, 739966}); },
     "02000000 0000000000000000 0000000000000000 dc000000 04000000 06000000 02000000 e8030000 7e4a0b00",
     "@HistoricalInput(4,6,2,\"2026/12/16 00:00:01,000\")"},
    {"SyncTimeRequest", [] { return new CActSyncTimeRequest(true); }, "46000000 01", "SyncTimeRequest(true)"},
    {"TimeRangeStarted", [] { return new CActTimeRangeStarted(4294967297LL, ""); },
     "2c010000 0100000001000000 00000000", "TimeRangeStarted(4294967297,\"\")"},
    {"RedConnectionMasterChanged", [] { return new CActRedConnectionMasterChanged("new", "old", "u", "h"); },
     "cd010000 03000000 6e6577 03000000 6f6c64 01000000 75 01000000 68",
     "RedConnectionMasterChanged(\"new\",\"old\",\"u\",\"h\")"},
    {"RedMasterServerChanged", [] { return new CActRedMasterServerChanged("old", "new"); },
     "cc010000 03000000 6f6c64 03000000 6e6577", "RedMasterServerChanged(\"old\",\"new\")"},
    {"QsmEventStarted", [] { return new CActQsmEventStarted(1, "s", ZeroGuid(), 5, 6, 7, "e", 0); },
     "9d010000 01000000 01000000 73 00000000000000000000000000000000 0500000000000000 06000000 07000000 01000000 65 "
     "00000000",
     "QsmEventStarted(1,\"s\",\"{00000000-0000-0000-0000-000000000000}\",5,6,7,\"e\",0)"},
    {"QsmServerConnected", [] { return new CActQsmServerConnected(3, TTaviGuid{{0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde, 1, 2, 3, 4, 5, 6, 7, 8}}, "h"); },
     "a0010000 03000000 78563412bc9af0de0102030405060708 01000000 68",
     "QsmServerConnected(3,\"{12345678-9ABC-DEF0-0102-030405060708}\",\"h\")"},
    {"StopQsmEvent", [] { return new CActStopQsmEvent(1, "", 2, "", true); },
     "9c010000 01000000 00000000 02000000 00000000 01", "StopQsmEvent(1,\"\",2,\"\",true)"},
    {"StartQsmEvent", [] { return new CActStartQsmEvent(1, "", 2, "", 0, 1LL << 32, -1, ""); },
     "9b010000 01000000 00000000 02000000 00000000 00000000 0000000001000000 ffffffffffffffff 00000000",
     "StartQsmEvent(1,\"\",2,\"\",0,4294967296,-1,\"\")"},
    {"AlarmDisplayed", [] { return new CActAlarmDisplayed(4, 4294967296LL, 3, "", false, true); },
     "57010000 04000000 0000000001000000 03000000 00000000 00 01", "AlarmDisplayed(4,4294967296,3,\"\",false,true)"},
    {"TakeCameraControl", [] { return new CActTakeCameraControl(7, 30, (1LL << 40) + 5); },
     "28020000 07000000 1e000000 0500000000010000", "TakeCameraControl(7,30,1099511627781)"},
    {"VideoThresholdRequest", [] { return new CActVideoThresholdRequest(2, 1, -2, 9); },
     "3c020000 0200000000000000 01000000 feffffffffffffff 09000000", "VideoThresholdRequest(2,1,-2,9)"},
    {"UserLoginFailed", [] { return new CActUserLoginFailed(1, "a", "", "h", 3); },
     "50000000 01000000 01000000 61 00000000 01000000 68 03000000", "UserLoginFailed(1,\"a\",\"\",\"h\",3)"},
    {"RedirectResource", [] { return new CActRedirectResource(2, 10, 11); },
     "09000000 02000000 0a000000 0b000000", "RedirectResource(2,10,11)"},
    {"CameraTourStart activity", [] { return new CAtyCameraTourStart(5, 2, "Gate"); },
     "02000000 0000000000000000 0000000000000000 33010000 05000000 02000000 04000000 47617465",
     "@CameraTourStart(5,2,\"Gate\")"},
    {"CameraSetPrePosText", [] { return new CActCameraSetPrePosText(3, "t"); }, "1d020000 03000000 01000000 74",
     "CameraSetPrePosText(3,\"t\")"},
    {"FastetModeOn", [] { return new CActFastetModeOn(1); }, "08020000 01000000", "FastetModeOn(1)"},
    {"PanLeft", [] { return new CActPanLeft(12, -4); }, "ff010000 0c000000 fcffffff", "PanLeft(12,-4)"},
    {"MDaskLockCamera", [] { return new CActMDaskLockCamera(8, 4); }, "38020000 0800000000000000 04000000",
     "MDaskLockCamera(8,4)"},
    {"ActionDataCorrupt", [] { return new CActActionDataCorrupt(); }, "92010000", "ActionDataCorrupt()"},
};

std::vector<uint8_t> ExpectedBinary(const WireCase& c, int32_t kind) {
    std::string hex = c.binary;
    if (hex.rfind("01000000 0000", 0) != 0 && hex.rfind("02000000 0000", 0) != 0) {
        hex = std::string(kind == 1 ? kActionHeader : kActivityHeader) + hex;
    }
    return FromHex(hex);
}

}  // namespace

TEST(ActionWireForms, BinaryAndTextAreExact) {
    for (const WireCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Owned<CTaviMessage> m(c.make());
        const std::vector<uint8_t> expected = ExpectedBinary(c, m->GetKind());
        Encoded bin = EncodeBinary(m.get());
        ASSERT_TRUE(bin.ok);
        EXPECT_EQ(ToHex(bin.bytes), ToHex(expected));
        EXPECT_EQ(bin.used, static_cast<int32_t>(expected.size()));
        Encoded txt = EncodeText(m.get());
        ASSERT_TRUE(txt.ok);
        EXPECT_EQ(txt.Text(), c.text);
        EXPECT_EQ(txt.used, static_cast<int32_t>(std::string(c.text).size()) + 1);
        EXPECT_EQ(txt.bytes.back(), 0);

        // Both forms read back into a message that writes them again.
        Decoded fromBin = DecodeBinary(expected);
        ASSERT_NE(fromBin.message, nullptr) << fromBin.error;
        EXPECT_EQ(fromBin.used, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(fromBin.message->GetKind(), m->GetKind());
        EXPECT_EQ(ToHex(EncodeBinary(fromBin.message.get()).bytes), ToHex(expected));
        Decoded fromText = DecodeText(c.text);
        ASSERT_NE(fromText.message, nullptr) << fromText.error;
        EXPECT_EQ(fromText.used, static_cast<int32_t>(std::string(c.text).size()));
        EXPECT_EQ(EncodeText(fromText.message.get()).Text(), c.text);
        EXPECT_EQ(ToHex(EncodeBinary(fromText.message.get()).bytes), ToHex(expected));
    }
}

TEST(ActionWireForms, CrossSwitchValuesAndLengths) {
    Decoded d = DecodeText("CrossSwitch(1,2,0)");
    auto* cs = dynamic_cast<CActCrossSwitch*>(d.message.get());
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(d.used, 18);
    EXPECT_EQ(cs->VideoInput(), 1);
    EXPECT_EQ(cs->VideoOutput(), 2);
    EXPECT_EQ(cs->SwitchMode(), 0);
    EXPECT_EQ(EncodeBinary(cs).used, 36);

    Decoded trailing = DecodeText("crossswitch( 1 , 2 ,0 )tail");
    ASSERT_NE(dynamic_cast<CActCrossSwitch*>(trailing.message.get()), nullptr);
    EXPECT_EQ(trailing.used, 23);

    Decoded activity = DecodeText("@CrossSwitch(12,3,0)");
    auto* aty = dynamic_cast<CAtyCrossSwitch*>(activity.message.get());
    ASSERT_NE(aty, nullptr);
    EXPECT_EQ(aty->VideoInput(), 12);
}

TEST(ActionWireForms, ValuesReadFromTextLandInTheirFields) {
    Decoded ic = DecodeText("InputContact(7,ja)");
    auto* contact = dynamic_cast<CActInputContact*>(ic.message.get());
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GlobalContactID(), 7);
    EXPECT_TRUE(contact->ChangedTo());

    Decoded lm = DecodeText("LogMessageMSG(-5,2,3,\"name\",0x10)");
    auto* log = dynamic_cast<CActLogMessageMSG*>(lm.message.get());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->ClientID(), -5);
    EXPECT_EQ(log->Console(), 2);
    EXPECT_EQ(log->MessageID(), 3);
    EXPECT_EQ(log->MessageName(), "name");
    EXPECT_EQ(log->AlarmID(), 16);
    ASSERT_NE(log->GetDataBlock(), nullptr);
    EXPECT_EQ(log->GetDataBlock()->AlarmID, 0);

    Decoded field = DecodeText("@VSAlarmInField(3,2,17,C)");
    auto* inField = dynamic_cast<CAtyVSAlarmInField*>(field.message.get());
    ASSERT_NE(inField, nullptr);
    EXPECT_EQ(inField->VideoInput(), 3);
    EXPECT_EQ(inField->Sensor(), 2);
    EXPECT_EQ(inField->Field(), 17);
    EXPECT_EQ(inField->MeasureTime(), 'C');

    Decoded notGuid = DecodeText("QsmSetupModified(1,\"not a guid\",\"h\")");
    auto* modified = dynamic_cast<CActQsmSetupModified*>(notGuid.message.get());
    ASSERT_NE(modified, nullptr);
    for (uint8_t b : modified->QsmDBGUID().Bytes) EXPECT_EQ(b, 0);
    EXPECT_EQ(modified->QsmServerName(), "h");
}

TEST(ActionWireForms, MalformedTextsGiveTheirErrorCodes) {
    const std::string s511(511, 'x');
    const std::string s512(512, 'x');
    struct {
        std::string text;
        int32_t error;  // 0: reads
    } cases[] = {
        {"Foo(1)", 5},
        {"@Foo(1)", 6},
        {"FastestModeOn(1)", 5},
        {"@MrvAction(\"s\",1)", 6},
        {"CrossSwitch(1,2)", 4},
        {"CrossSwitch(1,2,0", 4},
        {"CrossSwitch 1,2,0)", 4},
        {"CrossSwitch(1,,0)", 4},
        {"ZRQSecurePM(1,4,ja)", 0},
        {"ZRQSecurePM(1,4,0)", 0},
        {"ZRQSecurePM(1,4,maybe)", 4},
        {"@VSAlarmInField(3,2,17,CC)", 4},
        {"QsmServerConnectFailed(2,\"{00000000-0000-0000-0000-000000000000}\",\"mx1\")", 4},
        {"@InputContact(7,true)", 4},
        {"DataBaseReady()", 0},
        {"DataBaseReady(1)", 4},
        {"CameraSetCameraText(3,\"" + s511 + "\")", 0},
        {"CameraSetCameraText(3,\"" + s512 + "\")", 4},
        {"ActionByName(\"" + s512 + "\")", 4},
        {"SyncTimeSetTime(\"2026/13/01 00:00:00,000\",true)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        Decoded d = DecodeText(c.text);
        if (c.error == 0) {
            EXPECT_NE(d.message, nullptr) << d.error;
        } else {
            EXPECT_EQ(d.message, nullptr);
            EXPECT_EQ(d.error, c.error);
            EXPECT_EQ(d.used, 0);
        }
    }
}

TEST(ActionWireForms, UnknownBinaryTypeIdsGiveError5ForActionsAnd6ForActivities) {
    for (int32_t id : {0, 703, 704, 719, 725, 729, 739, 4095, -1, 10, 53}) {
        SCOPED_TRACE(id);
        for (int32_t kind : {1, 2}) {
            std::vector<uint8_t> bytes = FromHex(kind == 1 ? kActionHeader : kActivityHeader);
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(uint32_t(id) >> shift));
            bytes.insert(bytes.end(), 8, 0);
            Decoded d = DecodeBinary(bytes);
            EXPECT_EQ(d.message, nullptr);
            EXPECT_EQ(d.error, kind == 1 ? 5 : 6);
        }
    }
}
