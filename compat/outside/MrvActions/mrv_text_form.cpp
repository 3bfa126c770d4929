// The stand-in's text form of actions and match templates (described in
// mrv_actions.h) and the calls that read and write it.
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mrv_model.h"

namespace mrv {
namespace {

// The text store's test hooks (under Lock()).
int32_t g_reportedTextLength = INT32_MIN;
constexpr size_t kKeptTextRooms = 16;
std::vector<int32_t> g_textRooms;

constexpr char kHex[] = "0123456789ABCDEF";

void PutQuoted(std::string& out, const std::string& bytes) {
    out += '"';
    for (char c : bytes) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

uint64_t Uint64Of(const uint8_t* bytes) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return v;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} of a GUID in its memory layout.
void PutGuid(std::string& out, const uint8_t* g) {
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    out += '{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[g[kOrder[i]] >> 4];
        out += kHex[g[kOrder[i]] & 15];
    }
    out += '}';
}

void PutValue(std::string& out, const ParamRecord& r) {
    switch (r.type) {
        case MRVPARAM_INT64:
        case MRVPARAM_INT16X4:
            out += std::to_string(r.id);
            break;
        case MRVPARAM_DATE_TIME:
            out += std::to_string(Uint64Of(r.bytes));
            break;
        case MRVPARAM_STRING:
            PutQuoted(out, r.ansi);
            break;
        case MRVPARAM_WIDE_STRING:
        case MRVPARAM_ENTRY_LIST:
            PutQuoted(out, ToUtf8(r.text));
            break;
        case MRVPARAM_BOOL:
            out += r.flag ? '1' : '0';
            break;
        case MRVPARAM_GUID:
            PutGuid(out, r.bytes);
            break;
        case MRVPARAM_EVENT_TYPE_ID:
            out += std::to_string(r.id);
            if (!r.text.empty()) {
                out += ':';
                PutQuoted(out, ToUtf8(r.text));
            }
            break;
        case MRVPARAM_MEDIA_CHANNEL_ID:
            out += std::to_string(r.number);
            if (r.id != 0 || !r.text.empty()) {
                out += ':' + std::to_string(r.id) + ':';
                PutQuoted(out, ToUtf8(r.text));
            }
            break;
        case MRVPARAM_RESOURCE_ID:
            PutGuid(out, r.bytes);
            if (!r.text.empty()) {
                out += ':';
                PutQuoted(out, ToUtf8(r.text));
            }
            break;
        case MRVPARAM_DOUBLE: {
            char number[32];
            const auto end = std::to_chars(number, number + sizeof number, r.real).ptr;
            out.append(number, end);
            break;
        }
        default:
            out += std::to_string(r.number);
            break;
    }
}

// The parsers advance p over what they read.
bool ParseInt64(const char*& p, const char* end, int64_t& value) {
    if (p >= end || (*p != '-' && !std::isdigit(static_cast<unsigned char>(*p)))) return false;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc()) return false;
    p = next;
    return true;
}

bool ParseInt(const char*& p, const char* end, int32_t& value) {
    const char* at = p;
    int64_t v = 0;
    if (!ParseInt64(at, end, v) || v < INT32_MIN || v > INT32_MAX) return false;
    p = at;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseUint64(const char*& p, const char* end, uint64_t& value) {
    if (p >= end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc()) return false;
    p = next;
    return true;
}

// Also "inf" and "nan", as the writer gives them.
bool ParseDouble(const char*& p, const char* end, double& value) {
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc()) return false;
    p = next;
    return true;
}

// A quoted text ("" for a quote), its bytes as they stand.
bool ParseQuoted(const char*& p, const char* end, std::string& bytes) {
    if (p >= end || *p != '"') return false;
    ++p;
    bytes.clear();
    for (;;) {
        if (p >= end || bytes.size() > kMaxText) return false;
        if (*p == '"') {
            if (p + 1 < end && p[1] == '"') {
                bytes += '"';
                p += 2;
                continue;
            }
            ++p;
            return true;
        }
        bytes += *p++;
    }
}

bool ParseWide(const char*& p, const char* end, ParamRecord& r) {
    std::string bytes;
    if (!ParseQuoted(p, end, bytes)) return false;
    r.text = FromUtf8(bytes.data(), bytes.size());
    r.null_text = false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseGuid(const char*& p, const char* end, uint8_t* g) {
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    if (end - p < 38 || p[0] != '{' || p[37] != '}') return false;
    const char* at = p + 1;
    uint8_t out[16];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (*at++ != '-') return false;
        }
        const int high = HexDigit(at[0]);
        const int low = HexDigit(at[1]);
        if (high < 0 || low < 0) return false;
        out[kOrder[i]] = static_cast<uint8_t>(high * 16 + low);
        at += 2;
    }
    std::memcpy(g, out, 16);
    p += 38;
    return true;
}

// ":" and a quoted name, when there.
bool ParseName(const char*& p, const char* end, ParamRecord& r) {
    if (p >= end || *p != ':') return true;
    ++p;
    return ParseWide(p, end, r);
}

bool ParseValue(const char*& p, const char* end, ParamRecord& r) {
    switch (r.type) {
        case MRVPARAM_INT64:
        case MRVPARAM_INT16X4:
            return ParseInt64(p, end, r.id);
        case MRVPARAM_DATE_TIME: {
            uint64_t v = 0;
            if (!ParseUint64(p, end, v)) return false;
            for (int i = 0; i < 8; ++i) r.bytes[i] = static_cast<uint8_t>(v >> (8 * i));
            return true;
        }
        case MRVPARAM_STRING:
            if (!ParseQuoted(p, end, r.ansi)) return false;
            r.null_text = false;
            return true;
        case MRVPARAM_WIDE_STRING:
        case MRVPARAM_ENTRY_LIST:
            return ParseWide(p, end, r);
        case MRVPARAM_BOOL:
            if (p >= end || (*p != '0' && *p != '1')) return false;
            r.flag = *p++ == '1';
            return true;
        case MRVPARAM_GUID:
            return ParseGuid(p, end, r.bytes);
        case MRVPARAM_EVENT_TYPE_ID:
            return ParseInt64(p, end, r.id) && ParseName(p, end, r);
        case MRVPARAM_MEDIA_CHANNEL_ID:
            if (!ParseInt(p, end, r.number)) return false;
            if (p >= end || *p != ':') return true;
            ++p;
            return ParseInt64(p, end, r.id) && p < end && *p == ':' && ParseName(p, end, r);
        case MRVPARAM_RESOURCE_ID:
            return ParseGuid(p, end, r.bytes) && ParseName(p, end, r);
        case MRVPARAM_DOUBLE:
            return ParseDouble(p, end, r.real);
        default:
            return ParseInt(p, end, r.number);
    }
}

}  // namespace

std::string TextForm(const Action& action) {
    std::string out = action.kind->names.name.a;
    out += '(';
    for (int32_t i = 0; i < action.kind->count; ++i) {
        const ParamRecord& r = action.params[i];
        if (i > 0) out += ',';
        if (!r.fixed) {
            out += '*';
        } else {
            PutValue(out, r);
        }
    }
    out += ')';
    return out;
}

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
        if (p < end && *p == '*') {
            r.fixed = false;
            ++p;
        } else {
            ok = ParseValue(p, end, r);
        }
    }
    if (!ok || p >= end || *p != ')') {
        delete action;
        return nullptr;
    }
    read = static_cast<size_t>(p + 1 - text);
    return action;
}

}  // namespace mrv

using namespace mrv;

extern "C" {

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
    std::lock_guard<std::mutex> lock(Lock());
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
    std::lock_guard<std::mutex> lock(Lock());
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

void MrvActTest_SetReportedTextLength(int32_t length) {
    std::lock_guard<std::mutex> lock(Lock());
    g_reportedTextLength = length;
    g_textRooms.clear();
}

int32_t MrvActTest_TextRooms(int32_t* rooms, int32_t capacity) {
    std::lock_guard<std::mutex> lock(Lock());
    return CopyKept(g_textRooms, rooms, capacity);
}

}  // extern "C"
