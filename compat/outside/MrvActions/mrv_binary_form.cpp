// The stand-in's binary form of actions and match templates (layout in
// mrv_actions.h) and the calls that read and write it.
#include <cstring>
#include <new>

#include "mrv_model.h"

static_assert(sizeof(MrvEventDataRecord) == MRVACT_EVENT_DATA_RECORD_SIZE, "an event record is 112 bytes");
static_assert(offsetof(MrvEventDataRecord, zero) == 24 && offsetof(MrvEventDataRecord, action_size) == 96 &&
                  offsetof(MrvEventDataRecord, action) == 104,
              "the event record's fields");

namespace mrv {
namespace {

constexpr int32_t kVersion = 2;

void PutBytes(std::string& out, const void* bytes, size_t n) { out.append(static_cast<const char*>(bytes), n); }

void PutByte(std::string& out, uint8_t v) { out += static_cast<char>(v); }

void PutUint(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(static_cast<uint8_t>(v >> (8 * i)));
}

void PutInt32(std::string& out, int32_t v) { PutUint(out, static_cast<uint32_t>(v), 4); }
void PutInt64(std::string& out, int64_t v) { PutUint(out, static_cast<uint64_t>(v), 8); }

void PutWide(std::string& out, const std::u16string& text, bool null) {
    if (null) {
        PutInt32(out, 0);
        return;
    }
    PutInt32(out, static_cast<int32_t>(text.size() + 1));
    for (char16_t unit : text) PutUint(out, unit, 2);
    PutUint(out, 0, 2);
}

void PutAnsi(std::string& out, const std::string& text, bool null) {
    if (null) {
        PutInt32(out, 0);
        return;
    }
    PutInt32(out, static_cast<int32_t>(text.size() + 1));
    out += text;
    PutByte(out, 0);
}

void PutValue(std::string& out, const ParamRecord& r) {
    switch (r.type) {
        case MRVPARAM_INT64:
        case MRVPARAM_INT16X4:
            PutInt64(out, r.id);
            break;
        case MRVPARAM_DATE_TIME:
            PutBytes(out, r.bytes, 8);
            break;
        case MRVPARAM_STRING:
            PutAnsi(out, r.ansi, r.null_text);
            break;
        case MRVPARAM_WIDE_STRING:
        case MRVPARAM_ENTRY_LIST:
            PutWide(out, r.text, r.null_text);
            break;
        case MRVPARAM_BOOL:
            PutByte(out, r.flag ? 1 : 0);
            break;
        case MRVPARAM_GUID:
            PutBytes(out, r.bytes, 16);
            break;
        case MRVPARAM_EVENT_TYPE_ID:
            PutInt64(out, r.id);
            PutWide(out, r.text, r.null_text);
            break;
        case MRVPARAM_MEDIA_CHANNEL_ID:
            PutInt64(out, r.id);
            PutInt32(out, r.number);
            PutWide(out, r.text, r.null_text);
            break;
        case MRVPARAM_RESOURCE_ID:
            PutBytes(out, r.bytes, 16);
            PutWide(out, r.text, r.null_text);
            break;
        case MRVPARAM_DOUBLE: {
            uint64_t bits = 0;
            std::memcpy(&bits, &r.real, sizeof bits);
            PutUint(out, bits, 8);
            break;
        }
        default:  // Int32 and the enumerations
            PutInt32(out, r.number);
            break;
    }
}

// Reads outside bytes: every count is checked against what is left before
// anything is taken or allocated; the first failure is final.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return at_; }

    bool Bytes(void* out, size_t k) {
        if (!ok_ || n_ - at_ < k) return ok_ = false;
        std::memcpy(out, p_ + at_, k);
        at_ += k;
        return true;
    }

    uint64_t Uint(int bytes) {
        uint8_t b[8] = {};
        if (!Bytes(b, static_cast<size_t>(bytes))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
        return v;
    }

    int32_t Int32() { return static_cast<int32_t>(static_cast<uint32_t>(Uint(4))); }
    int64_t Int64() { return static_cast<int64_t>(Uint(8)); }

    // A presence byte: 0 or 1.
    bool Presence() {
        const uint64_t b = Uint(1);
        if (b > 1) ok_ = false;
        return b == 1;
    }

    // A wide text: its count includes the terminating zero, which must be there.
    void Wide(std::u16string& text, bool& null) {
        const int32_t count = Int32();
        text.clear();
        null = count == 0;
        if (!ok_ || count == 0) return;
        if (count < 0 || (n_ - at_) / 2 < static_cast<size_t>(count)) {
            ok_ = false;
            return;
        }
        text.resize(static_cast<size_t>(count));
        for (char16_t& unit : text) unit = static_cast<char16_t>(Uint(2));
        if (text.back() != 0) ok_ = false;
        text.pop_back();
    }

    // An 8-bit text, likewise.
    void Ansi(std::string& text, bool& null) {
        const int32_t count = Int32();
        text.clear();
        null = count == 0;
        if (!ok_ || count == 0) return;
        if (count < 0 || n_ - at_ < static_cast<size_t>(count)) {
            ok_ = false;
            return;
        }
        text.assign(reinterpret_cast<const char*>(p_ + at_), static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        if (text.back() != 0) ok_ = false;
        text.pop_back();
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

void ReadValue(Reader& in, ParamRecord& r) {
    switch (r.type) {
        case MRVPARAM_INT64:
        case MRVPARAM_INT16X4:
            r.id = in.Int64();
            break;
        case MRVPARAM_DATE_TIME:
            in.Bytes(r.bytes, 8);
            break;
        case MRVPARAM_STRING:
            in.Ansi(r.ansi, r.null_text);
            break;
        case MRVPARAM_WIDE_STRING:
        case MRVPARAM_ENTRY_LIST:
            in.Wide(r.text, r.null_text);
            break;
        case MRVPARAM_BOOL:
            r.flag = in.Uint(1) != 0;
            break;
        case MRVPARAM_GUID:
            in.Bytes(r.bytes, 16);
            break;
        case MRVPARAM_EVENT_TYPE_ID:
            r.id = in.Int64();
            in.Wide(r.text, r.null_text);
            break;
        case MRVPARAM_MEDIA_CHANNEL_ID:
            r.id = in.Int64();
            r.number = in.Int32();
            in.Wide(r.text, r.null_text);
            break;
        case MRVPARAM_RESOURCE_ID:
            in.Bytes(r.bytes, 16);
            in.Wide(r.text, r.null_text);
            break;
        case MRVPARAM_DOUBLE: {
            const uint64_t bits = in.Uint(8);
            std::memcpy(&r.real, &bits, sizeof bits);
            break;
        }
        default:
            r.number = in.Int32();
            break;
    }
}

}  // namespace

std::string BinaryForm(const Action& action) {
    std::string out;
    PutInt32(out, kVersion);
    PutInt32(out, action.kind->code);
    const bool described = action.match && !action.description.empty();
    PutByte(out, described ? 1 : 0);
    if (described) PutWide(out, action.description, false);
    for (int32_t i = 0; i < action.kind->count; ++i) {
        const ParamRecord& r = action.params[i];
        PutByte(out, r.fixed ? 1 : 0);
        if (r.fixed) PutValue(out, r);
    }
    return out;
}

Action* ReadBinary(const uint8_t* p, size_t available, bool match, size_t& read) {
    Reader in(p, available);
    const int32_t version = in.Int32();
    const ActionKind* kind = FindCode(in.Int32());
    if (!in.Ok() || version != kVersion || kind == nullptr) return nullptr;
    std::u16string description;
    bool null = false;
    if (in.Presence()) in.Wide(description, null);
    if (!in.Ok()) return nullptr;
    Action* action = Blank(kind);
    if (action == nullptr) return nullptr;
    action->match = match;
    action->description = std::move(description);
    for (int32_t i = 0; in.Ok() && i < kind->count; ++i) {
        ParamRecord& r = action->params[i];
        r.fixed = in.Presence();
        if (r.fixed) ReadValue(in, r);
    }
    if (!in.Ok()) {
        delete action;
        return nullptr;
    }
    read = in.Position();
    return action;
}

}  // namespace mrv

using namespace mrv;

namespace {

// The room of each MrvAct_StoreToBinBuffer call (-1 without a buffer), the
// first 16 since the last MrvActTest_ClearBinRooms (under Lock()).
constexpr size_t kKeptBinRooms = 16;
std::vector<int32_t> g_binRooms;

// One action at data, read whole when there is no `used` to report its length.
Action* ReadOne(const uint8_t* data, size_t available, bool match, bool whole, size_t& read) {
    Action* action = ReadBinary(data, available, match, read);
    if (action != nullptr && whole && read != available) {
        delete action;
        return nullptr;
    }
    return action;
}

}  // namespace

extern "C" {

MRVACTIONHANDLE MrvAct_CreateFromBinBuffer(const void* data, int32_t available, int32_t kind, int32_t* used) {
    if (data == nullptr || available <= 0 || (kind != 1 && kind != 2)) return nullptr;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto size = static_cast<size_t>(available);
    const bool match = kind == 2;
    const bool whole = used == nullptr;
    size_t read = 0;
    Action* action = nullptr;
    // The platform's image: the kind, then the form.
    if (size >= 4 && p[0] == kind && p[1] == 0 && p[2] == 0 && p[3] == 0) {
        action = ReadOne(p + 4, size - 4, match, whole, read);
        if (action != nullptr) read += 4;
    }
    if (action == nullptr) action = ReadOne(p, size, match, whole, read);
    if (action == nullptr) return nullptr;
    if (used != nullptr) *used = static_cast<int32_t>(read);
    return Register(action);
}

bool MrvAct_StoreToBinBuffer(MRVACTIONHANDLE handle, void* data, int32_t available, int32_t* written) {
    std::lock_guard<std::mutex> lock(Lock());
    if (g_binRooms.size() < kKeptBinRooms) g_binRooms.push_back(data != nullptr ? available : -1);
    Action* action = Open(handle);
    if (action == nullptr) return false;
    const std::string form = BinaryForm(*action);
    const auto size = static_cast<int32_t>(form.size());
    if (written != nullptr) *written = size;
    if (data == nullptr || available < size) return false;
    std::memcpy(data, form.data(), form.size());
    return true;
}

void MrvActTest_ClearBinRooms(void) {
    std::lock_guard<std::mutex> lock(Lock());
    g_binRooms.clear();
}

int32_t MrvActTest_BinRooms(int32_t* rooms, int32_t capacity) {
    std::lock_guard<std::mutex> lock(Lock());
    return CopyKept(g_binRooms, rooms, capacity);
}

#if !defined(MRVACTIONS_WITHOUT_EVENT_RESTORE)
MRVACTIONHANDLE MrvAct_RestoreActionFromEventData(const MrvEventDataRecord* record) {
    if (record == nullptr || record->size != MRVACT_EVENT_DATA_RECORD_SIZE || record->action == nullptr ||
        record->action_size <= 0) {
        return nullptr;
    }
    size_t read = 0;
    return Register(ReadOne(static_cast<const uint8_t*>(record->action), static_cast<size_t>(record->action_size),
                            false, true, read));
}
#endif

}  // extern "C"
