// Stand-in of the recording product's action library: the open actions and
// match templates with their typed parameters, and the calls that create,
// decode, match and copy them.
#include <cmath>
#include <cstring>
#include <new>
#include <set>

#include "mrv_model.h"

namespace mrv {
namespace {

std::mutex g_lock;
std::set<Action*> g_open;

}  // namespace

std::mutex& Lock() { return g_lock; }

int32_t CopyKept(const std::vector<int32_t>& kept, int32_t* out, int32_t capacity) {
    for (int32_t i = 0; out != nullptr && i < capacity && i < static_cast<int32_t>(kept.size()); ++i) {
        out[i] = kept[static_cast<size_t>(i)];
    }
    return static_cast<int32_t>(kept.size());
}

Action* Register(Action* action) {
    if (action == nullptr) return nullptr;
    action->refs = 1;
    std::lock_guard<std::mutex> lock(g_lock);
    g_open.insert(action);
    return action;
}

Action* Open(MRVACTIONHANDLE handle) {
    auto it = g_open.find(static_cast<Action*>(handle));
    return it == g_open.end() ? nullptr : *it;
}

Action* Blank(const ActionKind* kind) {
    Action* action = new (std::nothrow) Action{};
    if (action == nullptr) return nullptr;
    action->kind = kind;
    for (int32_t i = 0; i < kind->count; ++i) {
        const ParamKind& param = Param(*kind, i);
        action->params[i].role = param.role;
        action->params[i].type = param.type;
        action->params[i].null_text = true;
        action->params[i].fixed = true;
    }
    return action;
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

void SetText(ParamRecord& record, const char16_t* text) {
    record.text.clear();
    record.null_text = text == nullptr;
    if (text != nullptr) {
        for (; *text != 0 && record.text.size() < kMaxText; ++text) record.text += *text;
    }
}

namespace {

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

bool SameBytesIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool SameValue(const ParamRecord& fixed, const ParamRecord& value) {
    switch (fixed.type) {
        case MRVPARAM_INT64:
        case MRVPARAM_INT16X4:
        case MRVPARAM_EVENT_TYPE_ID:
            return fixed.id == value.id;
        case MRVPARAM_DATE_TIME:
            return std::memcmp(fixed.bytes, value.bytes, 8) == 0;
        case MRVPARAM_STRING:
            return SameBytesIgnoringCase(fixed.ansi, value.ansi);
        case MRVPARAM_WIDE_STRING:
        case MRVPARAM_ENTRY_LIST:
            return SameTextIgnoringCase(fixed.text, value.text);
        case MRVPARAM_BOOL:
            return fixed.flag == value.flag;
        case MRVPARAM_GUID:
        case MRVPARAM_RESOURCE_ID:
            return std::memcmp(fixed.bytes, value.bytes, 16) == 0;
        case MRVPARAM_DOUBLE:
            return fixed.real == value.real || (std::isnan(fixed.real) && std::isnan(value.real));
        default:  // Int32, the enumerations and a media channel's number
            return fixed.number == value.number;
    }
}

}  // namespace mrv

using namespace mrv;

namespace {

ParamRecord* RecordOf(Action& action, int32_t role) {
    for (int32_t i = 0; i < action.kind->count; ++i) {
        if (action.params[i].role == role) return &action.params[i];
    }
    return nullptr;
}

const ParamRecord* RecordOf(const Action& action, int32_t role) { return RecordOf(const_cast<Action&>(action), role); }

bool GetRecord(MRVACTIONHANDLE handle, Role role, void** record) {
    if (record == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    ParamRecord* found = RecordOf(*action, role);
    *record = found != nullptr && found->fixed ? found : nullptr;
    return true;
}

// A copy of an open action, not yet open. The caller holds g_lock.
Action* Copy(const Action& from, bool match) {
    Action* action = new (std::nothrow) Action(from);
    if (action == nullptr) return nullptr;
    action->match = match;
    if (!match) action->description.clear();
    return action;
}

// Builds, opens and returns an action of that code; fill sets its parameters.
template <class Fill>
MRVACTIONHANDLE Make(int32_t code, Fill&& fill) {
    const ActionKind* kind = FindCode(code);
    if (kind == nullptr) return nullptr;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    fill(*action);
    return Register(action);
}

void SetNumber(Action& action, Role role, int32_t number) {
    if (ParamRecord* r = RecordOf(action, role)) r->number = number;
}

void SetId(Action& action, Role role, int64_t id) {
    if (ParamRecord* r = RecordOf(action, role)) r->id = id;
}

void SetRoleText(Action& action, Role role, const char16_t* text) {
    if (ParamRecord* r = RecordOf(action, role)) SetText(*r, text);
}

// A media channel from a caller's record: its number, id and name.
void SetChannel(Action& action, Role role, const MrvResourceRecord* channel) {
    ParamRecord* r = RecordOf(action, role);
    if (r == nullptr || channel == nullptr) return;
    r->number = channel->number;
    r->id = channel->id;
    SetText(*r, channel->name);
}

// The value of a trigger's parameter taken into a template's open one.
void TakeValue(ParamRecord& to, const ParamRecord& from) {
    to.number = from.number;
    to.id = from.id;
    to.real = from.real;
    std::memcpy(to.bytes, from.bytes, sizeof to.bytes);
    to.flag = from.flag;
    to.null_text = from.null_text;
    to.ansi = from.ansi;
    to.text = from.text;
}

// The open event action of that code with its id and type handed out, or null.
// The caller holds g_lock.
const Action* DecodeEvent(MRVACTIONHANDLE handle, int32_t code, int64_t* event_id, MrvEventTypeRecord* type) {
    Action* action = Open(handle);
    if (action == nullptr || action->match || action->kind->code != code) return nullptr;
    if (event_id != nullptr) *event_id = RecordOf(*action, EVENT_ID)->id;
    if (type != nullptr) {
        type->id = RecordOf(*action, EVENT_TYPE)->id;
        type->name = RecordOf(*action, TEXT)->text.c_str();
    }
    return action;
}

MRVACTIONHANDLE CreateCameraControl(int32_t code, const MrvResourceRecord* video_input, int32_t value,
                                    const char16_t* text) {
    return Make(code, [&](Action& a) {
        SetChannel(a, VIDEO_INPUT, video_input);
        SetNumber(a, GENERIC, value);
        SetRoleText(a, TEXT, text);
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

bool MrvMatchAct_GetDescriptionW(MRVACTIONHANDLE match, const char16_t** text) {
    {
        std::lock_guard<std::mutex> lock(TextLock());
        LogCall("MrvMatchAct_GetDescriptionW");
    }
    std::lock_guard<std::mutex> lock(g_lock);
    Action* m = Open(match);
    if (m == nullptr || !m->match || text == nullptr) return false;
    *text = m->description.c_str();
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
        if (r.fixed) result = action->params[i].fixed && SameValue(r, action->params[i]);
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
            const ParamRecord* from = (r.fixed || t == nullptr || r.role == NO_ROLE) ? nullptr : RecordOf(*t, r.role);
            if (from != nullptr && from->fixed && from->type == r.type) TakeValue(r, *from);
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
    }
    *out = Register(match);
    return true;
}

MRVACTIONHANDLE MrvAct_CreateCustomAction(const int64_t* value, const char16_t* text) {
    const int32_t number = value != nullptr ? static_cast<int32_t>(*value) : 0;
    return Make(MRVACT_CODE_CUSTOM_ACTION, [&](Action& a) {
        SetNumber(a, GENERIC, number);
        SetRoleText(a, TEXT, text);
    });
}

MRVACTIONHANDLE MrvAct_CreateViewerTextOutput(const MrvResourceRecord* viewer, const char16_t* text) {
    return Make(MRVACT_CODE_VIEWER_TEXT_OUTPUT, [&](Action& a) {
        SetChannel(a, VIDEO_OUTPUT, viewer);
        SetRoleText(a, TEXT, text);
    });
}

MRVACTIONHANDLE MrvAct_CreateGenericAction(const MrvResourceRecord* video_input, const MrvResourceRecord* video_output,
                                           const MrvResourceRecord* input_contact,
                                           const MrvResourceRecord* output_contact, int32_t value) {
    auto number = [](const MrvResourceRecord* r) { return r != nullptr ? r->number : 0; };
    return Make(MRVACT_CODE_GENERIC_ACTION, [&](Action& a) {
        SetChannel(a, VIDEO_INPUT, video_input);
        SetChannel(a, VIDEO_OUTPUT, video_output);
        SetNumber(a, INPUT_CONTACT, number(input_contact));
        SetNumber(a, OUTPUT_CONTACT, number(output_contact));
        SetNumber(a, GENERIC, value);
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

MRVACTIONHANDLE MrvAct_CreateEventStartedEx(int64_t event_id, const MrvEventTypeRecord* type, int64_t foreign_key) {
    return Make(MRVACT_CODE_EVENT_STARTED, [&](Action& a) {
        SetId(a, EVENT_ID, event_id);
        SetId(a, EVENT_TYPE, type != nullptr ? type->id : 0);
        SetRoleText(a, TEXT, type != nullptr ? type->name : nullptr);
        SetId(a, FOREIGN_KEY, foreign_key);
    });
}

MRVACTIONHANDLE MrvAct_CreateEventStopped(int64_t event_id, const MrvEventTypeRecord* type) {
    return Make(MRVACT_CODE_EVENT_STOPPED, [&](Action& a) {
        SetId(a, EVENT_ID, event_id);
        SetId(a, EVENT_TYPE, type != nullptr ? type->id : 0);
        SetRoleText(a, TEXT, type != nullptr ? type->name : nullptr);
    });
}

bool MrvAct_DecodeEventStartedEx(MRVACTIONHANDLE handle, int64_t* event_id, MrvEventTypeRecord* type,
                                 int64_t* foreign_key) {
    std::lock_guard<std::mutex> lock(g_lock);
    const Action* action = DecodeEvent(handle, MRVACT_CODE_EVENT_STARTED, event_id, type);
    if (action == nullptr) return false;
    if (foreign_key != nullptr) *foreign_key = RecordOf(*action, FOREIGN_KEY)->id;
    return true;
}

bool MrvAct_DecodeEventStopped(MRVACTIONHANDLE handle, int64_t* event_id, MrvEventTypeRecord* type) {
    std::lock_guard<std::mutex> lock(g_lock);
    return DecodeEvent(handle, MRVACT_CODE_EVENT_STOPPED, event_id, type) != nullptr;
}

#define MRVACT_DEFINE_CAMERA_CONTROL(code, name, shape)                                                     \
    MRVACTIONHANDLE MrvAct_Create##name(const MrvResourceRecord* video_input, int32_t value, const char16_t* text) { \
        return CreateCameraControl(code, video_input, value, text);                                          \
    }                                                                                                        \
    bool MrvAct_Decode##name(MRVACTIONHANDLE action, MrvActionHeader* header, MrvCameraControlValues* values) { \
        return DecodeCameraControl(code, action, header, values);                                            \
    }
MRVACT_CAMERA_CONTROL_ACTIONS(MRVACT_DEFINE_CAMERA_CONTROL)
#undef MRVACT_DEFINE_CAMERA_CONTROL

MRVACTIONHANDLE MrvActTest_Create(int32_t code, const int32_t* values, int32_t count) {
    const ActionKind* kind = FindCode(code);
    if (kind == nullptr || count != kind->count || (count > 0 && values == nullptr)) return nullptr;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        ParamRecord& r = action->params[i];
        switch (r.type) {
            case MRVPARAM_INT64:
            case MRVPARAM_INT16X4:
            case MRVPARAM_EVENT_TYPE_ID:
                r.id = values[i];
                break;
            case MRVPARAM_BOOL:
                r.flag = values[i] != 0;
                break;
            case MRVPARAM_DOUBLE:
                r.real = values[i];
                break;
            case MRVPARAM_DATE_TIME:
            case MRVPARAM_STRING:
            case MRVPARAM_WIDE_STRING:
            case MRVPARAM_ENTRY_LIST:
            case MRVPARAM_GUID:
            case MRVPARAM_RESOURCE_ID:
                break;
            default:
                r.number = values[i];
                break;
        }
    }
    return Register(action);
}

int32_t MrvActTest_OpenHandles(void) {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<int32_t>(g_open.size());
}

}  // extern "C"
