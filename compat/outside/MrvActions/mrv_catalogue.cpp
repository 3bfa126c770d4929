// The stand-in's catalogue: action classes, actions with typed parameters and
// the values of the enumeration types, and the calls that enumerate them.
#include <strings.h>

#include <atomic>
#include <cstring>

#include "mrv_model.h"

namespace mrv {
namespace {

struct ClassKind {
    int32_t code;
    Names names;
};

const ClassKind kClasses[] = {
    {1, {MRV_TEXT("Recording"), MRV_TEXT("Recording"), MRV_TEXT("Starting and stopping the recording of cameras.")}},
    {2, {MRV_TEXT("Connection"), MRV_TEXT("Connection"),
         MRV_TEXT("The connection to the recording server and its notifications.")}},
    {3, {MRV_TEXT("CameraControl"), MRV_TEXT("Camera control"), MRV_TEXT("Viewers and the heads of cameras.")}},
    {4, {MRV_TEXT("DigitalIO"), MRV_TEXT("Digital I/O"), MRV_TEXT("Input and output contacts.")}},
    {5, {MRV_TEXT("Generic"), MRV_TEXT("Generic"), MRV_TEXT("Actions that carry the values of other systems.")}},
    {6, {MRV_TEXT("Events"), MRV_TEXT("Events"), MRV_TEXT("Events of the recording server.")}},
    {MRVACT_CLASS_TEST, {MRV_TEXT("Test"), MRV_TEXT("Test"), MRV_TEXT("Actions for tests of the library's users.")}},
};

// The parameter of each role (index: the role).
const ParamKind kRoleParams[] = {
    {NO_ROLE, MRVPARAM_INT32, {MRV_TEXT("Value"), MRV_TEXT("Value"), MRV_TEXT("A number.")}},
    {VIDEO_INPUT, MRVPARAM_MEDIA_CHANNEL_ID,
     {MRV_TEXT("VideoInput"), MRV_TEXT("Video input"), MRV_TEXT("The camera.")}},
    {VIDEO_OUTPUT, MRVPARAM_MEDIA_CHANNEL_ID,
     {MRV_TEXT("VideoOutput"), MRV_TEXT("Video output"), MRV_TEXT("The viewer.")}},
    {OUTPUT_CONTACT, MRVPARAM_INT32,
     {MRV_TEXT("OutputContact"), MRV_TEXT("Output contact"), MRV_TEXT("The number of an output contact.")}},
    {INPUT_CONTACT, MRVPARAM_INT32,
     {MRV_TEXT("InputContact"), MRV_TEXT("Input contact"), MRV_TEXT("The number of an input contact.")}},
    {GENERIC, MRVPARAM_INT32, {MRV_TEXT("Value"), MRV_TEXT("Value"), MRV_TEXT("A number.")}},
    {TEXT, MRVPARAM_WIDE_STRING, {MRV_TEXT("Text"), MRV_TEXT("Text"), MRV_TEXT("A text.")}},
    {EVENT_ID, MRVPARAM_INT64, {MRV_TEXT("EventID"), MRV_TEXT("Event id"), MRV_TEXT("The id of the event.")}},
    {EVENT_TYPE, MRVPARAM_EVENT_TYPE_ID,
     {MRV_TEXT("EventType"), MRV_TEXT("Event type"), MRV_TEXT("The type of the event.")}},
    {FOREIGN_KEY, MRVPARAM_INT64,
     {MRV_TEXT("ForeignKey"), MRV_TEXT("Foreign key"), MRV_TEXT("The key of the event in another system.")}},
};

// One parameter of each type.
const ParamKind kAllTypesParams[] = {
    {NO_ROLE, MRVPARAM_INT32, {MRV_TEXT("Int32Value"), MRV_TEXT("Int32"), MRV_TEXT("A 32-bit number.")}},
    {NO_ROLE, MRVPARAM_INT64, {MRV_TEXT("Int64Value"), MRV_TEXT("Int64"), MRV_TEXT("A 64-bit number.")}},
    {NO_ROLE, MRVPARAM_DATE_TIME,
     {MRV_TEXT("DateTimeValue"), MRV_TEXT("Date and time"), MRV_TEXT("A point in time with its time zone.")}},
    {NO_ROLE, MRVPARAM_STRING, {MRV_TEXT("StringValue"), MRV_TEXT("String"), MRV_TEXT("An 8-bit text.")}},
    {NO_ROLE, MRVPARAM_WIDE_STRING,
     {MRV_TEXT("WideStringValue"), MRV_TEXT("Wide string"), MRV_TEXT("A UTF-16 text.")}},
    {NO_ROLE, MRVPARAM_BOOL, {MRV_TEXT("BoolValue"), MRV_TEXT("Bool"), MRV_TEXT("Yes or no.")}},
    {NO_ROLE, MRVPARAM_GUID, {MRV_TEXT("GuidValue"), MRV_TEXT("GUID"), MRV_TEXT("A 16-byte identifier.")}},
    {NO_ROLE, MRVPARAM_EVENT_TYPE_ID,
     {MRV_TEXT("EventTypeValue"), MRV_TEXT("Event type"), MRV_TEXT("An event type's id and name.")}},
    {NO_ROLE, MRVPARAM_MEDIA_CHANNEL_ID,
     {MRV_TEXT("MediaChannelValue"), MRV_TEXT("Media channel"), MRV_TEXT("A channel's id, number and name.")}},
    {NO_ROLE, MRVPARAM_RESOURCE_ID,
     {MRV_TEXT("ResourceValue"), MRV_TEXT("Resource"), MRV_TEXT("A resource's GUID and name.")}},
    {NO_ROLE, 10, {MRV_TEXT("Mode"), MRV_TEXT("Mode"), MRV_TEXT("A value of enumeration type 10.")}},
    {NO_ROLE, 19, {MRV_TEXT("Letter"), MRV_TEXT("Letter"), MRV_TEXT("A value of enumeration type 19.")}},
    {NO_ROLE, MRVPARAM_DOUBLE, {MRV_TEXT("DoubleValue"), MRV_TEXT("Double"), MRV_TEXT("A floating-point number.")}},
    {NO_ROLE, MRVPARAM_INT16X4,
     {MRV_TEXT("Int16x4Value"), MRV_TEXT("Int16x4"), MRV_TEXT("Four 16-bit numbers, the first lowest.")}},
    {NO_ROLE, MRVPARAM_ENTRY_LIST,
     {MRV_TEXT("EntryListValue"), MRV_TEXT("Entry list"), MRV_TEXT("A list of entries as text.")}},
};
constexpr int32_t kAllTypesCount = static_cast<int32_t>(sizeof(kAllTypesParams) / sizeof(kAllTypesParams[0]));
static_assert(kAllTypesCount <= kMaxParams);

#define MRV_NAMES(name, display, description) {MRV_TEXT(name), MRV_TEXT(display), MRV_TEXT(description)}

const ActionKind kCatalogue[] = {
    {1, 1, MRV_NAMES("StartRecording", "Start recording", "Starts recording a camera."), 2, {VIDEO_INPUT, GENERIC},
     nullptr},
    {2, 1, MRV_NAMES("StopRecording", "Stop recording", "Stops recording a camera."), 1, {VIDEO_INPUT}, nullptr},
    {7, 2, MRV_NAMES("ConnectionLost", "Connection lost", "The connection to the recording server was lost."), 0, {},
     nullptr},
    {12, 2, MRV_NAMES("EventNotification", "Event notification", "A numbered notification with a text."), 2,
     {GENERIC, TEXT}, nullptr},
    {MRVACT_CODE_CUSTOM_ACTION, 5,
     MRV_NAMES("CustomAction", "Custom action", "A number and a text for the receiver's own use."), 2, {GENERIC, TEXT},
     nullptr},
    {MRVACT_CODE_GENERIC_ACTION, 5,
     MRV_NAMES("GenericAction", "Generic action", "A camera, a viewer, two contacts and a number of another system."),
     5, {VIDEO_INPUT, VIDEO_OUTPUT, INPUT_CONTACT, OUTPUT_CONTACT, GENERIC}, nullptr},
    {25, 3, MRV_NAMES("ViewerConnectLive", "Viewer connect live", "Shows a camera's live picture on a viewer."), 2,
     {VIDEO_INPUT, VIDEO_OUTPUT}, nullptr},
    {26, 3, MRV_NAMES("ViewerClear", "Viewer clear", "Clears a viewer."), 1, {VIDEO_OUTPUT}, nullptr},
    {40, 4, MRV_NAMES("SetDigitalOutput", "Set digital output", "Sets an output contact."), 2,
     {OUTPUT_CONTACT, GENERIC}, nullptr},
    {41, 4, MRV_NAMES("DigitalInputChanged", "Digital input changed", "An input contact changed."), 2,
     {INPUT_CONTACT, GENERIC}, nullptr},
    {MRVACT_CODE_VIEWER_TEXT_OUTPUT, 3, MRV_NAMES("ViewerTextOutput", "Viewer text output", "Shows a text on a viewer."),
     2, {VIDEO_OUTPUT, TEXT}, nullptr},
    {MRVACT_CODE_EVENT_STARTED, 6, MRV_NAMES("EventStartedEx", "Event started", "An event started."), 4,
     {EVENT_ID, EVENT_TYPE, TEXT, FOREIGN_KEY}, nullptr},
    {MRVACT_CODE_EVENT_STOPPED, 6, MRV_NAMES("EventStopped", "Event stopped", "An event stopped."), 3,
     {EVENT_ID, EVENT_TYPE, TEXT}, nullptr},
#define MRVACT_CAMERA_CONTROL_KIND(code, name, shape)                                                      \
    {code, MRVACT_CLASS_CAMERA_CONTROL, MRV_NAMES(#name, #name, "Camera control: " #name),               \
     1 + ((shape) & 1) + ((shape) >> 1),                                                                  \
     {VIDEO_INPUT, (shape) & 1 ? GENERIC : TEXT, (shape) == 3 ? TEXT : VIDEO_INPUT}, nullptr},
    MRVACT_CAMERA_CONTROL_ACTIONS(MRVACT_CAMERA_CONTROL_KIND)
#undef MRVACT_CAMERA_CONTROL_KIND
    {MRVACT_CODE_ALL_TYPES, MRVACT_CLASS_TEST, MRV_NAMES("AllTypes", "All types", "One parameter of every type."),
     kAllTypesCount, {}, kAllTypesParams},
};

constexpr int32_t kCatalogueSize = static_cast<int32_t>(sizeof(kCatalogue) / sizeof(kCatalogue[0]));

struct EnumKind {
    int32_t type;
    int32_t value;
    Text name;
};

// Type 10 holds a second record of value 1 after the first.
const EnumKind kEnumValues[] = {
    {MRVPARAM_BOOL, 0, MRV_TEXT("False")}, {MRVPARAM_BOOL, 1, MRV_TEXT("True")}, {10, -1, MRV_TEXT("Unknown")},
    {10, 0, MRV_TEXT("Off")},              {10, 1, MRV_TEXT("On")},             {10, 2, MRV_TEXT("Auto")},
    {10, 1, MRV_TEXT("Duplicate")},        {19, 0, MRV_TEXT("Alpha")},
};

const ParamKind kDescription = {
    NO_ROLE, MRVPARAM_WIDE_STRING,
    MRV_NAMES("Comment", "Comment", "The description of the match template.")};

// The data that an event carries: the description and its fields.
const ParamKind kEventDescription = {
    NO_ROLE, MRVPARAM_INT32, MRV_NAMES("EventData", "Event data", "The values that an event carries.")};

#define MRV_EVENT_FIELD(type, name, display, description) {NO_ROLE, type, MRV_NAMES(name, display, description)}
const ParamKind kEventFields[] = {
    MRV_EVENT_FIELD(MRVPARAM_INT64, "Int64A", "Int64 A", "The first 64-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT64, "Int64B", "Int64 B", "The second 64-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT64, "Int64C", "Int64 C", "The third 64-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT64, "Int64D", "Int64 D", "The fourth 64-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT32, "Int32A", "Int32 A", "The first 32-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT32, "Int32B", "Int32 B", "The second 32-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT32, "Int32C", "Int32 C", "The third 32-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_INT32, "Int32D", "Int32 D", "The fourth 32-bit number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_WIDE_STRING, "TextA", "Text A", "The first text of the event."),
    MRV_EVENT_FIELD(MRVPARAM_WIDE_STRING, "TextB", "Text B", "The second text of the event."),
    MRV_EVENT_FIELD(MRVPARAM_DATE_TIME, "TimeStampA", "Time stamp A", "The first point in time of the event."),
    MRV_EVENT_FIELD(MRVPARAM_DATE_TIME, "TimeStampB", "Time stamp B", "The second point in time of the event."),
    MRV_EVENT_FIELD(MRVPARAM_DOUBLE, "DoubleA", "Double A", "The first floating-point number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_DOUBLE, "DoubleB", "Double B", "The second floating-point number of the event."),
    MRV_EVENT_FIELD(MRVPARAM_GUID, "GuidA", "GUID A", "The first identifier of the event."),
    MRV_EVENT_FIELD(MRVPARAM_GUID, "GuidB", "GUID B", "The second identifier of the event."),
};
#undef MRV_EVENT_FIELD
constexpr int32_t kEventFieldCount = static_cast<int32_t>(sizeof(kEventFields) / sizeof(kEventFields[0]));
static_assert(kEventFieldCount == 16);

#undef MRV_NAMES

// Every action has the same priority here.
constexpr int32_t kPriority = 1;

template <class Record>
void SetNames(Record& record, const Names& names) {
    record.NameA = names.name.a;
    record.NameW = names.name.w;
    record.DisplayNameA = names.display.a;
    record.DisplayNameUtf8 = names.display.a;
    record.DisplayNameW = names.display.w;
    record.DescriptionA = names.description.a;
    record.DescriptionUtf8 = names.description.a;
    record.DescriptionW = names.description.w;
}

// The fill calls hand out the texts of the mode in force; the caller holds TextLock().
void FillAction(TMrvActionPlainInfo& record, const ActionKind& kind) {
    record.ClassCode = kind.action_class;
    record.ActionCode = kind.code;
    record.ParameterCount = kind.count;
    record.Priority = kPriority;
    SetNames(record, TextsOf({EntryKind::ACTION, kind.code}, kind.names));
}

void FillParameter(TMrvParameterPlainInfo& record, const ParamKind& kind, const EntryKey& entry) {
    record.ParameterType = kind.type;
    record.Hint = 0;
    record.EventFieldCount = 0;
    SetNames(record, TextsOf(entry, kind.names));
}

bool OfType(const EnumKind& value, int32_t type) { return type == MRVPARAM_ALL_TYPES || value.type == type; }

const ClassKind* FindClass(int32_t code) {
    for (const ClassKind& kind : kClasses) {
        if (kind.code == code) return &kind;
    }
    return nullptr;
}

// The index of the first value of the type and value, or -1.
int32_t FindEnumValue(int32_t type, int32_t value) {
    for (size_t i = 0; i < sizeof(kEnumValues) / sizeof(kEnumValues[0]); ++i) {
        if (kEnumValues[i].type == type && kEnumValues[i].value == value) return static_cast<int32_t>(i);
    }
    return -1;
}

// The Set call of a class or an action, found by its code in the record.
template <class Record, class Exists>
bool SetByCode(const char* call, const Record* record, int32_t Record::*code, EntryKind kind, Exists exists) {
    std::lock_guard<std::mutex> lock(TextLock());
    if (record == nullptr) {
        LogCall(call);
        return false;
    }
    LogCall(call, {record->*code});
    if (!exists(record->*code)) return false;
    InstallTexts({kind, record->*code}, record->DisplayNameW, record->DescriptionW);
    return true;
}

}  // namespace

const ActionKind* FindCode(int32_t code) {
    for (const ActionKind& kind : kCatalogue) {
        if (kind.code == code) return &kind;
    }
    return nullptr;
}

const ActionKind* FindName(const char* name, size_t length) {
    for (const ActionKind& kind : kCatalogue) {
        if (std::strlen(kind.names.name.a) == length && strncasecmp(kind.names.name.a, name, length) == 0) return &kind;
    }
    return nullptr;
}

const ParamKind& Param(const ActionKind& kind, int32_t i) {
    return kind.typed != nullptr ? kind.typed[i] : kRoleParams[kind.roles[i]];
}

}  // namespace mrv

using namespace mrv;

namespace {

std::atomic<int32_t> g_reportedCount{-1};

uint32_t Capacity(const void* records, uint32_t capacity) { return records == nullptr ? 0 : capacity; }

}  // namespace

extern "C" {

int32_t MrvAct_GetNumberOfActionClasses(void) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetNumberOfActionClasses");
    return static_cast<int32_t>(sizeof(kClasses) / sizeof(kClasses[0]));
}

int32_t MrvAct_EnumerateActionClasses(TMrvActionClassPlainInfo* records, uint32_t capacity) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_EnumerateActionClasses", {capacity});
    uint32_t n = 0;
    for (const ClassKind& kind : kClasses) {
        if (n >= Capacity(records, capacity)) break;
        TMrvActionClassPlainInfo& record = records[n++];
        record.ClassCode = kind.code;
        SetNames(record, TextsOf({EntryKind::CLASS, kind.code}, kind.names));
    }
    return static_cast<int32_t>(n);
}

int32_t MrvAct_GetNumberOfActions(void) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetNumberOfActions");
    const int32_t reported = g_reportedCount.load();
    return reported >= 0 ? reported : kCatalogueSize;
}

int32_t MrvAct_EnumerateActions(TMrvActionPlainInfo* records, uint32_t capacity) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_EnumerateActions", {capacity});
    uint32_t n = 0;
    for (const ActionKind& kind : kCatalogue) {
        if (n >= Capacity(records, capacity)) break;
        FillAction(records[n++], kind);
    }
    return static_cast<int32_t>(n);
}

int32_t MrvAct_GetNumberOfActionParameters(int32_t action_code) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetNumberOfActionParameters", {action_code});
    const ActionKind* kind = FindCode(action_code);
    return kind != nullptr ? kind->count : 0;
}

int32_t MrvAct_EnumerateActionParameters(TMrvParameterPlainInfo* records, uint32_t capacity, int32_t action_code) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_EnumerateActionParameters", {capacity, action_code});
    const ActionKind* kind = FindCode(action_code);
    if (kind == nullptr) return 0;
    uint32_t n = 0;
    for (int32_t i = 0; i < kind->count && n < Capacity(records, capacity); ++i) {
        FillParameter(records[n++], Param(*kind, i), {EntryKind::PARAMETER, action_code, i});
    }
    return static_cast<int32_t>(n);
}

int32_t MrvAct_GetNumberOfEnumValues(int32_t type) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetNumberOfEnumValues", {type});
    int32_t n = 0;
    for (const EnumKind& value : kEnumValues) n += OfType(value, type) ? 1 : 0;
    return n;
}

int32_t MrvAct_EnumerateEnumValues(TMrvEnumPlainInfo* records, uint32_t capacity, int32_t type) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_EnumerateEnumValues", {capacity, type});
    uint32_t n = 0;
    for (size_t i = 0; i < sizeof(kEnumValues) / sizeof(kEnumValues[0]); ++i) {
        const EnumKind& value = kEnumValues[i];
        if (n >= Capacity(records, capacity)) break;
        if (!OfType(value, type)) continue;
        const Text display =
            TextsOf({EntryKind::ENUM_VALUE, static_cast<int32_t>(i)}, Names{value.name, value.name, value.name})
                .display;
        TMrvEnumPlainInfo& record = records[n++];
        record.ParameterType = value.type;
        record.Value = value.value;
        record.NameA = value.name.a;
        record.NameW = value.name.w;
        record.DisplayNameA = display.a;
        record.DisplayNameUtf8 = display.a;
        record.DisplayNameW = display.w;
    }
    return static_cast<int32_t>(n);
}

bool MrvAct_GetMatchActionDescriptionInfo(TMrvParameterPlainInfo* record) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetMatchActionDescriptionInfo");
    if (record == nullptr) return false;
    FillParameter(*record, kDescription, {EntryKind::DESCRIPTION});
    return true;
}

bool MrvAct_GetEventDescriptionInfo(TMrvParameterPlainInfo* record) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetEventDescriptionInfo");
    if (record == nullptr) return false;
    FillParameter(*record, kEventDescription, {EntryKind::EVENT});
    record->EventFieldCount = kEventFieldCount;
    return true;
}

bool MrvAct_GetEventFieldInfo(TMrvParameterPlainInfo* record, int32_t index) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetEventFieldInfo", {index});
    if (record == nullptr || index < 0 || index >= kEventFieldCount) return false;
    FillParameter(*record, kEventFields[index], {EntryKind::EVENT_FIELD, index});
    return true;
}

bool MrvAct_GetActionInfo(TMrvActionPlainInfo* record, int32_t action_code) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_GetActionInfo", {action_code});
    const ActionKind* kind = FindCode(action_code);
    if (record == nullptr || kind == nullptr) return false;
    FillAction(*record, *kind);
    return true;
}

bool MrvAct_SetActionClassPlainInfo(const TMrvActionClassPlainInfo* record) {
    return SetByCode("MrvAct_SetActionClassPlainInfo", record, &TMrvActionClassPlainInfo::ClassCode, EntryKind::CLASS,
                     [](int32_t code) { return FindClass(code) != nullptr; });
}

bool MrvAct_SetActionPlainInfo(const TMrvActionPlainInfo* record) {
    return SetByCode("MrvAct_SetActionPlainInfo", record, &TMrvActionPlainInfo::ActionCode, EntryKind::ACTION,
                     [](int32_t code) { return FindCode(code) != nullptr; });
}

bool MrvAct_SetActionParameterPlainInfo(const TMrvParameterPlainInfo* record, int32_t action_code, int32_t index) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_SetActionParameterPlainInfo", {action_code, index});
    const ActionKind* kind = FindCode(action_code);
    if (record == nullptr || kind == nullptr || index < 0 || index >= kind->count) return false;
    InstallTexts({EntryKind::PARAMETER, action_code, index}, record->DisplayNameW, record->DescriptionW);
    return true;
}

bool MrvAct_SetEnumValuePlainInfo(const TMrvEnumPlainInfo* record) {
    std::lock_guard<std::mutex> lock(TextLock());
    if (record == nullptr) {
        LogCall("MrvAct_SetEnumValuePlainInfo");
        return false;
    }
    LogCall("MrvAct_SetEnumValuePlainInfo", {record->ParameterType, record->Value});
    const int32_t index = FindEnumValue(record->ParameterType, record->Value);
    if (index < 0) return false;
    InstallTexts({EntryKind::ENUM_VALUE, index}, record->DisplayNameW, nullptr);
    return true;
}

bool MrvAct_SetMatchActionDescriptionPlainInfo(const TMrvParameterPlainInfo* record) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_SetMatchActionDescriptionPlainInfo");
    if (record == nullptr) return false;
    InstallTexts({EntryKind::DESCRIPTION}, record->DisplayNameW, record->DescriptionW);
    return true;
}

bool MrvAct_SetEventDescriptionPlainInfo(const TMrvParameterPlainInfo* record) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_SetEventDescriptionPlainInfo");
    if (record == nullptr) return false;
    InstallTexts({EntryKind::EVENT}, record->DisplayNameW, record->DescriptionW);
    return true;
}

bool MrvAct_SetEventFieldPlainInfo(const TMrvParameterPlainInfo* record, int32_t index) {
    std::lock_guard<std::mutex> lock(TextLock());
    LogCall("MrvAct_SetEventFieldPlainInfo", {index});
    if (record == nullptr || index < 0 || index >= kEventFieldCount) return false;
    InstallTexts({EntryKind::EVENT_FIELD, index}, record->DisplayNameW, record->DescriptionW);
    return true;
}

void MrvActTest_SetNumberOfActions(int32_t count) { g_reportedCount = count < 0 ? -1 : count; }

}  // extern "C"
