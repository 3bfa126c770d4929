// Stand-in of the recording product's action library: a small catalogue of
// actions with a code, a class and int32 parameters of fixed roles.
#include "mrv_actions.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace {

enum Role : int32_t { VIDEO_INPUT = 1, VIDEO_OUTPUT = 2, OUTPUT_CONTACT = 3, INPUT_CONTACT = 4, GENERIC = 5 };

constexpr int32_t kMaxParams = 4;

struct ActionKind {
    int32_t code;
    int32_t action_class;
    const char* name;
    int32_t count;
    Role roles[kMaxParams];
};

const ActionKind kCatalogue[] = {
    {1, 1, "StartRecording", 2, {VIDEO_INPUT, GENERIC}},
    {2, 1, "StopRecording", 1, {VIDEO_INPUT}},
    {7, 2, "ConnectionLost", 0, {}},
    {25, 3, "ViewerConnectLive", 2, {VIDEO_INPUT, VIDEO_OUTPUT}},
    {26, 3, "ViewerClear", 1, {VIDEO_OUTPUT}},
    {40, 4, "SetDigitalOutput", 2, {OUTPUT_CONTACT, GENERIC}},
    {41, 4, "DigitalInputChanged", 2, {INPUT_CONTACT, GENERIC}},
};

const ActionKind* FindCode(int32_t code) {
    for (const ActionKind& kind : kCatalogue) {
        if (kind.code == code) return &kind;
    }
    return nullptr;
}

const ActionKind* FindName(const char* name, size_t length) {
    for (const ActionKind& kind : kCatalogue) {
        if (std::strlen(kind.name) == length && strncasecmp(kind.name, name, length) == 0) return &kind;
    }
    return nullptr;
}

// A parameter record: role, type (1 = int32), reserved, number.
struct ParamRecord {
    int32_t role;
    int32_t type;
    int32_t reserved;
    int32_t number;
};

struct Action {
    const ActionKind* kind;
    ParamRecord params[kMaxParams];
};

std::mutex g_lock;
std::set<Action*> g_open;

Action* NewAction(const ActionKind* kind, const int32_t* values) {
    Action* action = new (std::nothrow) Action{};
    if (action == nullptr) return nullptr;
    action->kind = kind;
    for (int32_t i = 0; i < kind->count; ++i) action->params[i] = {kind->roles[i], 1, 0, values[i]};
    std::lock_guard<std::mutex> lock(g_lock);
    g_open.insert(action);
    return action;
}

// The open action behind a handle, or null. The caller holds g_lock.
Action* Open(MRVACTIONHANDLE handle) {
    auto it = g_open.find(static_cast<Action*>(handle));
    return it == g_open.end() ? nullptr : *it;
}

void PutInt32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

bool GetRecord(MRVACTIONHANDLE handle, Role role, void** record) {
    if (record == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    *record = nullptr;
    for (int32_t i = 0; i < action->kind->count; ++i) {
        if (action->params[i].role == role) {
            *record = &action->params[i];
            break;
        }
    }
    return true;
}

// Parses a decimal int32 with an optional sign; advances p.
bool ParseInt(const char*& p, const char* end, int32_t& value) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    if (p >= end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL) return false;
        ++p;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

extern "C" {

MRVACTIONHANDLE MrvAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t code, int32_t* used) {
    (void)code;
    if (data == nullptr || available < 12) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const ActionKind* kind = FindCode(GetInt32(p));
    if (kind == nullptr || GetInt32(p + 4) != kind->action_class || GetInt32(p + 8) != kind->count) return nullptr;
    int32_t size = 12 + 4 * kind->count;
    if (available < size) return nullptr;
    int32_t values[kMaxParams] = {};
    for (int32_t i = 0; i < kind->count; ++i) values[i] = GetInt32(p + 12 + 4 * i);
    Action* action = NewAction(kind, values);
    if (action != nullptr && used != nullptr) *used = size;
    return action;
}

bool MrvAct_StoreToBinBuffer(MRVACTIONHANDLE handle, void* data, int32_t available, int32_t* written) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    int32_t size = 12 + 4 * action->kind->count;
    if (written != nullptr) *written = size;
    if (data == nullptr || available < size) return false;
    uint8_t* p = static_cast<uint8_t*>(data);
    PutInt32(p, action->kind->code);
    PutInt32(p + 4, action->kind->action_class);
    PutInt32(p + 8, action->kind->count);
    for (int32_t i = 0; i < action->kind->count; ++i) PutInt32(p + 12 + 4 * i, action->params[i].number);
    return true;
}

MRVACTIONHANDLE MrvAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t code, int32_t flag,
                                             int32_t* used) {
    (void)code;
    (void)flag;
    if (text == nullptr || available <= 0) return nullptr;
    size_t length = available > 0x7ffffffe ? std::strlen(text) : strnlen(text, static_cast<size_t>(available));
    const char* p = text;
    const char* end = text + length;
    const char* name = p;
    while (p < end && std::isalnum(static_cast<unsigned char>(*p))) ++p;
    const ActionKind* kind = FindName(name, static_cast<size_t>(p - name));
    if (kind == nullptr || p >= end || *p != '(') return nullptr;
    ++p;
    int32_t values[kMaxParams] = {};
    for (int32_t i = 0; i < kind->count; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',') return nullptr;
            ++p;
        }
        if (!ParseInt(p, end, values[i])) return nullptr;
    }
    if (p >= end || *p != ')') return nullptr;
    ++p;
    Action* action = NewAction(kind, values);
    if (action != nullptr && used != nullptr) *used = static_cast<int32_t>(p - text);
    return action;
}

bool MrvAct_StoreToTextBufferA(MRVACTIONHANDLE handle, char* buffer, int32_t capacity, int32_t format, int32_t flag,
                               int32_t* written) {
    (void)format;
    (void)flag;
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    char text[256];
    int n = std::snprintf(text, sizeof text, "%s(", action->kind->name);
    for (int32_t i = 0; i < action->kind->count; ++i) {
        n += std::snprintf(text + n, sizeof text - n, i > 0 ? ",%d" : "%d", action->params[i].number);
    }
    n += std::snprintf(text + n, sizeof text - n, ")");
    int32_t size = n + 1;
    if (written != nullptr) *written = size;
    if (buffer == nullptr || capacity < size) return false;
    std::memcpy(buffer, text, static_cast<size_t>(size));
    return true;
}

bool MrvAct_GetActionCode(MRVACTIONHANDLE handle, int32_t* code) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr || code == nullptr) return false;
    *code = action->kind->code;
    return true;
}

bool MrvAct_GetActionClass(MRVACTIONHANDLE handle, int32_t* action_class) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr || action_class == nullptr) return false;
    *action_class = action->kind->action_class;
    return true;
}

bool MrvAct_GetVideoInput(MRVACTIONHANDLE handle, void** record) { return GetRecord(handle, VIDEO_INPUT, record); }
bool MrvAct_GetVideoOutput(MRVACTIONHANDLE handle, void** record) { return GetRecord(handle, VIDEO_OUTPUT, record); }
bool MrvAct_GetOutputContact(MRVACTIONHANDLE handle, void** record) {
    return GetRecord(handle, OUTPUT_CONTACT, record);
}
bool MrvAct_GetInputContact(MRVACTIONHANDLE handle, void** record) { return GetRecord(handle, INPUT_CONTACT, record); }

bool MrvAct_GetGenericInt32Parameter(MRVACTIONHANDLE handle, int32_t* value) {
    void* record = nullptr;
    if (value == nullptr || !GetRecord(handle, GENERIC, &record)) return false;
    *value = record != nullptr ? static_cast<ParamRecord*>(record)->number : 0;
    return true;
}

bool MrvAct_CloseHandle(MRVACTIONHANDLE handle) {
    if (handle == nullptr) return true;
    Action* action = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        action = Open(handle);
        if (action == nullptr) return false;
        g_open.erase(action);
    }
    delete action;
    return true;
}

MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count) {
    const ActionKind* kind = FindCode(code);
    if (kind == nullptr || count != kind->count || (count > 0 && values == nullptr)) return nullptr;
    return NewAction(kind, values);
}

int32_t MrvActTest_OpenHandles(void) {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<int32_t>(g_open.size());
}

}  // extern "C"
