// Stand-in of the recording product's action library: a small catalogue of
// actions with a code, a class and parameters of fixed roles (int32 numbers and
// texts), and match templates over them.
#include "mrv_actions.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

static_assert(sizeof(MrvActionInfo) == 48, "a catalogue record is 48 bytes");
static_assert(offsetof(MrvActionInfo, code) == 4, "the code is at byte 4");
static_assert(sizeof(MrvEventDataRecord) == MRVACT_EVENT_DATA_RECORD_SIZE, "an event record is 112 bytes");
static_assert(offsetof(MrvEventDataRecord, zero) == 24 && offsetof(MrvEventDataRecord, action_size) == 96 &&
                  offsetof(MrvEventDataRecord, action) == 104,
              "the event record's fields");

namespace {

enum Role : int32_t {
    VIDEO_INPUT = 1,
    VIDEO_OUTPUT = 2,
    OUTPUT_CONTACT = 3,
    INPUT_CONTACT = 4,
    GENERIC = 5,
    TEXT = 6,
    EVENT_ID = 7,
    EVENT_TYPE = 8,
    FOREIGN_KEY = 9,
};

constexpr int32_t kMaxParams = 5;
constexpr int32_t kMaxText = 4096;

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
    {12, 2, "EventNotification", 2, {GENERIC, TEXT}},
    {MRVACT_CODE_CUSTOM_ACTION, 5, "CustomAction", 2, {GENERIC, TEXT}},
    {MRVACT_CODE_GENERIC_ACTION, 5, "GenericAction", 5, {VIDEO_INPUT, VIDEO_OUTPUT, INPUT_CONTACT, OUTPUT_CONTACT, GENERIC}},
    {25, 3, "ViewerConnectLive", 2, {VIDEO_INPUT, VIDEO_OUTPUT}},
    {26, 3, "ViewerClear", 1, {VIDEO_OUTPUT}},
    {40, 4, "SetDigitalOutput", 2, {OUTPUT_CONTACT, GENERIC}},
    {41, 4, "DigitalInputChanged", 2, {INPUT_CONTACT, GENERIC}},
    {MRVACT_CODE_VIEWER_TEXT_OUTPUT, 3, "ViewerTextOutput", 2, {VIDEO_OUTPUT, TEXT}},
    {MRVACT_CODE_EVENT_STARTED, 6, "EventStartedEx", 4, {EVENT_ID, EVENT_TYPE, TEXT, FOREIGN_KEY}},
    {MRVACT_CODE_EVENT_STOPPED, 6, "EventStopped", 3, {EVENT_ID, EVENT_TYPE, TEXT}},
#define MRVACT_CAMERA_CONTROL_KIND(code, name, shape)                                                       \
    {code, MRVACT_CLASS_CAMERA_CONTROL, #name, 1 + ((shape) & 1) + ((shape) >> 1),                        \
     {VIDEO_INPUT, (shape) & 1 ? GENERIC : TEXT, (shape) == 3 ? TEXT : VIDEO_INPUT}},
    MRVACT_CAMERA_CONTROL_ACTIONS(MRVACT_CAMERA_CONTROL_KIND)
#undef MRVACT_CAMERA_CONTROL_KIND
};

constexpr int32_t kCatalogueSize = static_cast<int32_t>(sizeof(kCatalogue) / sizeof(kCatalogue[0]));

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

// A parameter record: role, type (1 = int32, 2 = text), reserved, number. The
// first four words are what the resource getters hand out.
struct ParamRecord {
    int32_t role;
    int32_t type;
    int32_t reserved;
    int32_t number;
    std::u16string text;
    bool fixed;
};

struct Action {
    const ActionKind* kind;
    ParamRecord params[kMaxParams];
    bool match;  // a match template
    int32_t refs;
};

std::mutex g_lock;
std::set<Action*> g_open;
std::atomic<int32_t> g_reportedCount{-1};
// The text store's test hook (under g_lock).
int32_t g_reportedTextLength = INT32_MIN;
constexpr size_t kKeptTextRooms = 16;
std::vector<int32_t> g_textRooms;

Action* Register(Action* action) {
    if (action == nullptr) return nullptr;
    action->refs = 1;
    std::lock_guard<std::mutex> lock(g_lock);
    g_open.insert(action);
    return action;
}

// A new action of kind with empty parameters of its roles, not yet registered.
Action* Blank(const ActionKind* kind) {
    Action* action = new (std::nothrow) Action{};
    if (action == nullptr) return nullptr;
    action->kind = kind;
    for (int32_t i = 0; i < kind->count; ++i) {
        action->params[i].role = kind->roles[i];
        action->params[i].type = kind->roles[i] == TEXT ? 2 : 1;
        action->params[i].fixed = true;
    }
    return action;
}

Action* NewAction(const ActionKind* kind, const int32_t* values) {
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    for (int32_t i = 0; i < kind->count; ++i) {
        if (kind->roles[i] != TEXT) action->params[i].number = values[i];
    }
    return Register(action);
}

// The open action behind a handle, or null. The caller holds g_lock.
Action* Open(MRVACTIONHANDLE handle) {
    auto it = g_open.find(static_cast<Action*>(handle));
    return it == g_open.end() ? nullptr : *it;
}

// ---- texts ----

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Invalid sequences become U+FFFD.
std::u16string FromUtf8(const char* p, size_t n) {
    std::u16string out;
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(p[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
            len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            uint32_t v = b & (0x7F >> len);
            bool ok = i + len <= n;
            for (size_t k = 1; ok && k < len; ++k) {
                const auto t = static_cast<unsigned char>(p[i + k]);
                ok = (t & 0xC0) == 0x80;
                v = (v << 6) | (t & 0x3F);
            }
            if (ok) {
                c = v;
            } else {
                len = 1;
            }
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::u16string TextOf(const char16_t* text) {
    std::u16string out;
    if (text != nullptr) {
        for (; *text != 0 && out.size() < kMaxText; ++text) out += *text;
    }
    return out;
}

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char16_t>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// ---- binary and text forms ----

void PutInt32(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

std::string BinaryForm(const Action& action) {
    std::string out;
    PutInt32(out, action.kind->code);
    PutInt32(out, action.kind->action_class);
    PutInt32(out, action.kind->count);
    for (int32_t i = 0; i < action.kind->count; ++i) {
        const ParamRecord& r = action.params[i];
        if (r.role == TEXT) {
            const std::string bytes = ToUtf8(r.text);
            PutInt32(out, static_cast<int32_t>(bytes.size()));
            out += bytes;
        } else {
            PutInt32(out, r.number);
        }
    }
    return out;
}

std::string TextForm(const Action& action) {
    std::string out = action.kind->name;
    out += '(';
    for (int32_t i = 0; i < action.kind->count; ++i) {
        const ParamRecord& r = action.params[i];
        if (i > 0) out += ',';
        if (action.match && !r.fixed) {
            out += '*';
        } else if (r.role == TEXT) {
            out += '"';
            for (char c : ToUtf8(r.text)) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += std::to_string(r.number);
        }
    }
    out += ')';
    return out;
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

// Parses a quoted text ("" for a quote); advances p.
bool ParseText(const char*& p, const char* end, std::u16string& text) {
    if (p >= end || *p != '"') return false;
    ++p;
    std::string bytes;
    for (;;) {
        if (p >= end || bytes.size() > kMaxText) return false;
        if (*p == '"') {
            if (p + 1 < end && p[1] == '"') {
                bytes += '"';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        bytes += *p++;
    }
    text = FromUtf8(bytes.data(), bytes.size());
    return true;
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

const ParamRecord* RecordOf(const Action& action, int32_t role) {
    for (int32_t i = 0; i < action.kind->count; ++i) {
        if (action.params[i].role == role) return &action.params[i];
    }
    return nullptr;
}

// A copy of an open action, not yet registered. The caller holds g_lock.
Action* Copy(const Action& from, bool match) {
    Action* action = new (std::nothrow) Action(from);
    if (action == nullptr) return nullptr;
    action->match = match;
    return action;
}

// Builds, registers and returns an action of kind; fill sets its parameters.
template <class Fill>
MRVACTIONHANDLE Make(int32_t code, Fill&& fill) {
    const ActionKind* kind = FindCode(code);
    if (kind == nullptr) return nullptr;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    fill(*action);
    return Register(action);
}

void SetRole(Action& action, int32_t role, int32_t number, const std::u16string* text) {
    for (int32_t i = 0; i < action.kind->count; ++i) {
        if (action.params[i].role != role) continue;
        if (role == TEXT && text != nullptr) {
            action.params[i].text = *text;
        } else {
            action.params[i].number = number;
        }
        return;
    }
}

// The open event action of that code with its id and type handed out, or null.
// The caller holds g_lock.
const Action* DecodeEvent(MRVACTIONHANDLE handle, int32_t code, int64_t* event_id, MrvEventTypeRecord* type) {
    Action* action = Open(handle);
    if (action == nullptr || action->match || action->kind->code != code) return nullptr;
    if (event_id != nullptr) *event_id = RecordOf(*action, EVENT_ID)->number;
    if (type != nullptr) {
        type->id = RecordOf(*action, EVENT_TYPE)->number;
        type->name = RecordOf(*action, TEXT)->text.c_str();
    }
    return action;
}

// One action in the binary form at p, not yet registered; *read gets its
// length. Null when the bytes hold none.
Action* ReadImage(const uint8_t* p, int32_t available, int32_t& read) {
    if (available < 12) return nullptr;
    const ActionKind* kind = FindCode(GetInt32(p));
    if (kind == nullptr || GetInt32(p + 4) != kind->action_class || GetInt32(p + 8) != kind->count) return nullptr;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    int64_t at = 12;
    for (int32_t i = 0; i < kind->count; ++i) {
        if (at + 4 > available) {
            delete action;
            return nullptr;
        }
        const int32_t value = GetInt32(p + at);
        at += 4;
        if (kind->roles[i] == TEXT) {
            if (value < 0 || value > kMaxText || at + value > available) {
                delete action;
                return nullptr;
            }
            action->params[i].text = FromUtf8(reinterpret_cast<const char*>(p + at), static_cast<size_t>(value));
            at += value;
        } else {
            action->params[i].number = value;
        }
    }
    read = static_cast<int32_t>(at);
    return action;
}

// One action (a match template with `match`) in the text form of length bytes,
// not yet registered; *read gets the bytes read. Null when the text holds none.
Action* ReadText(const char* text, size_t length, bool match, size_t& read) {
    const char* p = text;
    const char* end = text + length;
    const char* name = p;
    while (p < end && std::isalnum(static_cast<unsigned char>(*p))) ++p;
    const ActionKind* kind = FindName(name, static_cast<size_t>(p - name));
    if (kind == nullptr || p >= end || *p != '(') return nullptr;
    ++p;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    action->match = match;
    bool ok = true;
    for (int32_t i = 0; ok && i < kind->count; ++i) {
        if (i > 0) {
            ok = p < end && *p == ',';
            ++p;
            if (!ok) break;
        }
        ParamRecord& r = action->params[i];
        if (match && p < end && *p == '*') {
            r.fixed = false;
            ++p;
        } else if (kind->roles[i] == TEXT) {
            ok = ParseText(p, end, r.text);
        } else {
            ok = ParseInt(p, end, r.number);
        }
    }
    if (!ok || p >= end || *p != ')') {
        delete action;
        return nullptr;
    }
    read = static_cast<size_t>(p + 1 - text);
    return action;
}

}  // namespace

extern "C" {

MRVACTIONHANDLE MrvAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t code, int32_t* used) {
    if (data == nullptr || available < 12) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int32_t read = 0;
    Action* action = nullptr;
    if ((code == 1 || code == 2) && GetInt32(p) == code) {
        action = ReadImage(p + 4, available - 4, read);
        if (action != nullptr) read += 4;
    }
    if (action == nullptr) action = ReadImage(p, available, read);
    if (action == nullptr) return nullptr;
    if (used != nullptr) *used = read;
    return Register(action);
}

bool MrvAct_StoreToBinBuffer(MRVACTIONHANDLE handle, void* data, int32_t available, int32_t* written) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    const std::string form = BinaryForm(*action);
    const auto size = static_cast<int32_t>(form.size());
    if (written != nullptr) *written = size;
    if (data == nullptr || available < size) return false;
    std::memcpy(data, form.data(), form.size());
    return true;
}

MRVACTIONHANDLE MrvAct_CreateFromTextBufferA(const char* text, int32_t available, int32_t code, int32_t flag,
                                             int32_t* used) {
    (void)flag;
    if (text == nullptr || available <= 0) return nullptr;
    const size_t length = available > 0x7ffffffe ? std::strlen(text) : strnlen(text, static_cast<size_t>(available));
    size_t read = 0;
    Action* action = ReadText(text, length, code == 2, read);
    if (action == nullptr) return nullptr;
    if (used != nullptr) *used = static_cast<int32_t>(read);
    return Register(action);
}

MRVACTIONHANDLE MrvAct_CreateFromTextBufferW(const char16_t* text, int32_t length, int32_t code, int32_t flag,
                                             int32_t* used) {
    (void)flag;
    if (text == nullptr || length == 0) return nullptr;
    std::u16string wide;
    if (length < 0 || length > 0x7ffffffe) {
        wide = text;
    } else {
        wide.assign(text, static_cast<size_t>(length));
        wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    }
    const std::string bytes = ToUtf8(wide);
    size_t read = 0;
    Action* action = ReadText(bytes.data(), bytes.size(), code == 2, read);
    if (action == nullptr) return nullptr;
    if (used != nullptr) *used = static_cast<int32_t>(FromUtf8(bytes.data(), read).size());
    return Register(action);
}

bool MrvAct_StoreToTextBufferA(MRVACTIONHANDLE handle, char* buffer, int32_t capacity, int32_t format, int32_t flag,
                               int32_t* written) {
    (void)format;
    (void)flag;
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    const std::string form = TextForm(*action);
    const auto size = static_cast<int32_t>(form.size() + 1);
    if (written != nullptr) *written = size;
    if (buffer == nullptr || capacity < size) return false;
    std::memcpy(buffer, form.c_str(), form.size() + 1);
    return true;
}

bool MrvAct_StoreToTextBufferW(MRVACTIONHANDLE handle, char16_t* buffer, int32_t room, int32_t format, int32_t flag,
                               int32_t* length) {
    (void)format;
    (void)flag;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_textRooms.size() < kKeptTextRooms) g_textRooms.push_back(buffer != nullptr ? room : -1);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    const std::string bytes = TextForm(*action);
    const std::u16string form = FromUtf8(bytes.data(), bytes.size());
    if (g_reportedTextLength != INT32_MIN) {
        if (length != nullptr) *length = g_reportedTextLength;
        return false;
    }
    const auto size = static_cast<int32_t>(form.size());
    if (length != nullptr) *length = size;
    if (buffer == nullptr || room <= size) return false;
    std::memcpy(buffer, form.c_str(), (form.size() + 1) * sizeof(char16_t));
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
        if (--action->refs > 0) return true;
        g_open.erase(action);
    }
    delete action;
    return true;
}

bool MrvAct_DuplicateHandle(MRVACTIONHANDLE handle) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    ++action->refs;
    return true;
}

bool MrvMatchAct_GetActionCode(MRVACTIONHANDLE match, int32_t* code) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* m = Open(match);
    if (m == nullptr || !m->match || code == nullptr) return false;
    *code = m->kind->code;
    return true;
}

bool MrvMatchAct_GetActionClass(MRVACTIONHANDLE match, int32_t* action_class) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* m = Open(match);
    if (m == nullptr || !m->match || action_class == nullptr) return false;
    *action_class = m->kind->action_class;
    return true;
}

bool MrvMatchAct_Matches(MRVACTIONHANDLE match, MRVACTIONHANDLE handle, bool* matches) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* m = Open(match);
    Action* action = Open(handle);
    if (m == nullptr || !m->match || action == nullptr || action->match || matches == nullptr) return false;
    bool result = m->kind == action->kind;
    for (int32_t i = 0; result && i < m->kind->count; ++i) {
        const ParamRecord& r = m->params[i];
        if (!r.fixed) continue;
        result = r.role == TEXT ? SameTextIgnoringCase(r.text, action->params[i].text)
                                : r.number == action->params[i].number;
    }
    *matches = result;
    return true;
}

bool MrvMatchAct_CreateActionFromTemplate(MRVACTIONHANDLE match, MRVACTIONHANDLE trigger, MRVACTIONHANDLE* out) {
    if (out == nullptr) return false;
    Action* action = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Action* m = Open(match);
        if (m == nullptr || !m->match) return false;
        Action* t = trigger != nullptr ? Open(trigger) : nullptr;
        if (trigger != nullptr && t == nullptr) return false;
        action = Copy(*m, false);
        if (action == nullptr) return false;
        for (int32_t i = 0; i < m->kind->count; ++i) {
            ParamRecord& r = action->params[i];
            const ParamRecord* from = (r.fixed || t == nullptr) ? nullptr : RecordOf(*t, r.role);
            if (from != nullptr) {
                r.number = from->number;
                r.text = from->text;
            }
            r.fixed = true;
        }
    }
    *out = Register(action);
    return true;
}

bool MrvAct_CreateMatchActionFromTemplate(MRVACTIONHANDLE handle, MRVACTIONHANDLE* out) {
    if (out == nullptr) return false;
    Action* match = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Action* action = Open(handle);
        if (action == nullptr) return false;
        match = Copy(*action, true);
        if (match == nullptr) return false;
        for (int32_t i = 0; i < match->kind->count; ++i) match->params[i].fixed = true;
    }
    *out = Register(match);
    return true;
}

MRVACTIONHANDLE MrvAct_CreateCustomAction(const int64_t* value, const char16_t* text) {
    const std::u16string t = TextOf(text);
    const int32_t number = value != nullptr ? static_cast<int32_t>(*value) : 0;
    return Make(MRVACT_CODE_CUSTOM_ACTION, [&](Action& a) {
        SetRole(a, GENERIC, number, nullptr);
        SetRole(a, TEXT, 0, &t);
    });
}

MRVACTIONHANDLE MrvAct_CreateViewerTextOutput(const MrvResourceRecord* viewer, const char16_t* text) {
    const std::u16string t = TextOf(text);
    return Make(MRVACT_CODE_VIEWER_TEXT_OUTPUT, [&](Action& a) {
        SetRole(a, VIDEO_OUTPUT, viewer != nullptr ? viewer->number : 0, nullptr);
        SetRole(a, TEXT, 0, &t);
    });
}

MRVACTIONHANDLE MrvAct_CreateGenericAction(const MrvResourceRecord* video_input, const MrvResourceRecord* video_output,
                                           const MrvResourceRecord* input_contact,
                                           const MrvResourceRecord* output_contact, int32_t value) {
    auto number = [](const MrvResourceRecord* r) { return r != nullptr ? r->number : 0; };
    return Make(MRVACT_CODE_GENERIC_ACTION, [&](Action& a) {
        SetRole(a, VIDEO_INPUT, number(video_input), nullptr);
        SetRole(a, VIDEO_OUTPUT, number(video_output), nullptr);
        SetRole(a, INPUT_CONTACT, number(input_contact), nullptr);
        SetRole(a, OUTPUT_CONTACT, number(output_contact), nullptr);
        SetRole(a, GENERIC, value, nullptr);
    });
}

bool MrvAct_DecodeViewerTextOutput(MRVACTIONHANDLE handle, MrvResourceRecord* viewer, const char16_t** text) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr || action->kind->code != MRVACT_CODE_VIEWER_TEXT_OUTPUT) return false;
    if (viewer != nullptr) viewer->number = RecordOf(*action, VIDEO_OUTPUT)->number;
    if (text != nullptr) *text = RecordOf(*action, TEXT)->text.c_str();
    return true;
}

bool MrvAct_DecodeCustomAction(MRVACTIONHANDLE handle, int32_t* value, const char16_t** text) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr || action->kind->code != MRVACT_CODE_CUSTOM_ACTION) return false;
    if (value != nullptr) *value = RecordOf(*action, GENERIC)->number;
    if (text != nullptr) *text = RecordOf(*action, TEXT)->text.c_str();
    return true;
}

int32_t MrvAct_GetNumberOfActions(void) {
    const int32_t reported = g_reportedCount.load();
    return reported >= 0 ? reported : kCatalogueSize;
}

bool MrvAct_EnumerateActions(void* records, int32_t count) {
    if (records == nullptr || count < 0) return false;
    for (int32_t i = 0; i < count && i < kCatalogueSize; ++i) {
        MrvActionInfo& info = static_cast<MrvActionInfo*>(records)[i];
        std::memset(&info, 0, sizeof info);
        info.action_class = kCatalogue[i].action_class;
        info.code = kCatalogue[i].code;
        info.parameters = kCatalogue[i].count;
        std::strncpy(info.name, kCatalogue[i].name, sizeof info.name - 1);
    }
    return true;
}

MRVACTIONHANDLE MrvAct_CreateEventStartedEx(int64_t event_id, const MrvEventTypeRecord* type, int64_t foreign_key) {
    const std::u16string name = TextOf(type != nullptr ? type->name : nullptr);
    return Make(MRVACT_CODE_EVENT_STARTED, [&](Action& a) {
        SetRole(a, EVENT_ID, static_cast<int32_t>(event_id), nullptr);
        SetRole(a, EVENT_TYPE, type != nullptr ? static_cast<int32_t>(type->id) : 0, nullptr);
        SetRole(a, TEXT, 0, &name);
        SetRole(a, FOREIGN_KEY, static_cast<int32_t>(foreign_key), nullptr);
    });
}

MRVACTIONHANDLE MrvAct_CreateEventStopped(int64_t event_id, const MrvEventTypeRecord* type) {
    const std::u16string name = TextOf(type != nullptr ? type->name : nullptr);
    return Make(MRVACT_CODE_EVENT_STOPPED, [&](Action& a) {
        SetRole(a, EVENT_ID, static_cast<int32_t>(event_id), nullptr);
        SetRole(a, EVENT_TYPE, type != nullptr ? static_cast<int32_t>(type->id) : 0, nullptr);
        SetRole(a, TEXT, 0, &name);
    });
}

bool MrvAct_DecodeEventStartedEx(MRVACTIONHANDLE handle, int64_t* event_id, MrvEventTypeRecord* type,
                                 int64_t* foreign_key) {
    std::lock_guard<std::mutex> lock(g_lock);
    const Action* action = DecodeEvent(handle, MRVACT_CODE_EVENT_STARTED, event_id, type);
    if (action == nullptr) return false;
    if (foreign_key != nullptr) *foreign_key = RecordOf(*action, FOREIGN_KEY)->number;
    return true;
}

bool MrvAct_DecodeEventStopped(MRVACTIONHANDLE handle, int64_t* event_id, MrvEventTypeRecord* type) {
    std::lock_guard<std::mutex> lock(g_lock);
    return DecodeEvent(handle, MRVACT_CODE_EVENT_STOPPED, event_id, type) != nullptr;
}

#if !defined(MRVACTIONS_WITHOUT_EVENT_RESTORE)
MRVACTIONHANDLE MrvAct_RestoreActionFromEventData(const MrvEventDataRecord* record) {
    if (record == nullptr || record->size != MRVACT_EVENT_DATA_RECORD_SIZE || record->action == nullptr ||
        record->action_size <= 0) {
        return nullptr;
    }
    int32_t read = 0;
    return Register(ReadImage(static_cast<const uint8_t*>(record->action), record->action_size, read));
}
#endif

}  // extern "C"

namespace {

MRVACTIONHANDLE CreateCameraControl(int32_t code, const MrvResourceRecord* video_input, int32_t value,
                                    const char16_t* text) {
    const std::u16string t = TextOf(text);
    return Make(code, [&](Action& a) {
        SetRole(a, VIDEO_INPUT, video_input != nullptr ? video_input->number : 0, nullptr);
        SetRole(a, GENERIC, value, nullptr);
        SetRole(a, TEXT, 0, &t);
    });
}

bool DecodeCameraControl(int32_t code, MRVACTIONHANDLE handle, MrvActionHeader* header,
                         MrvCameraControlValues* values) {
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr || action->match || action->kind->code != code) return false;
    if (header != nullptr) {
        header->code = code;
        header->action_class = action->kind->action_class;
        header->video_input = RecordOf(*action, VIDEO_INPUT)->number;
    }
    if (values != nullptr) {
        const ParamRecord* number = RecordOf(*action, GENERIC);
        const ParamRecord* text = RecordOf(*action, TEXT);
        values->value = number != nullptr ? number->number : 0;
        values->text = text != nullptr ? text->text.c_str() : nullptr;
    }
    return true;
}

}  // namespace

extern "C" {

#define MRVACT_DEFINE_CAMERA_CONTROL(code, name, shape)                                                     \
    MRVACTIONHANDLE MrvAct_Create##name(const MrvResourceRecord* video_input, int32_t value, const char16_t* text) { \
        return CreateCameraControl(code, video_input, value, text);                                          \
    }                                                                                                        \
    bool MrvAct_Decode##name(MRVACTIONHANDLE action, MrvActionHeader* header, MrvCameraControlValues* values) { \
        return DecodeCameraControl(code, action, header, values);                                            \
    }
MRVACT_CAMERA_CONTROL_ACTIONS(MRVACT_DEFINE_CAMERA_CONTROL)
#undef MRVACT_DEFINE_CAMERA_CONTROL

void MrvActTest_SetNumberOfActions(int32_t count) { g_reportedCount = count < 0 ? -1 : count; }

MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count) {
    const ActionKind* kind = FindCode(code);
    if (kind == nullptr || count != kind->count || (count > 0 && values == nullptr)) return nullptr;
    return NewAction(kind, values);
}

int32_t MrvActTest_OpenHandles(void) {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<int32_t>(g_open.size());
}

void MrvActTest_SetReportedTextLength(int32_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_reportedTextLength = length;
    g_textRooms.clear();
}

int32_t MrvActTest_TextRooms(int32_t* rooms, int32_t capacity) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (int32_t i = 0; rooms != nullptr && i < capacity && i < static_cast<int32_t>(g_textRooms.size()); ++i) {
        rooms[i] = g_textRooms[static_cast<size_t>(i)];
    }
    return static_cast<int32_t>(g_textRooms.size());
}

}  // extern "C"
