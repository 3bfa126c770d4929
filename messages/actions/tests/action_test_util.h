// Helpers of the action tests: owning pointers over reference-counted messages
// and both encodings in one call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messages/action.h"
#include "messages/tavi_message.h"

namespace actiontest {

using namespace TaviAPI_Namespace;

// Lets a unique_ptr give back one reference where the default deleter would destroy the object, so
// a message that is also held elsewhere lives on.
struct ReleaseMessage {
    void operator()(CTaviMessage* m) const {
        if (m != nullptr) m->Release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseMessage>;

// A written message and what the write reported.
struct Encoded {
    bool ok = false;
    int32_t error = 0;
    // No real length is negative, so -1 shows that the write left the value alone.
    int32_t used = -1;
    std::vector<uint8_t> bytes;  // the used bytes (text: NUL included)
    // Drops the closing NUL. The test for empty is needed because end() - 1 is invalid on an empty
    // vector.
    std::string Text() const { return bytes.empty() ? std::string() : std::string(bytes.begin(), bytes.end() - 1); }
};

inline Encoded EncodeBinary(CTaviMessage* m, int32_t capacity = 4096) {
    Encoded e;
    // The extra byte gives data() real storage even at capacity 0, and the filler makes unwritten
    // bytes differ from zero.
    std::vector<uint8_t> area(static_cast<size_t>(capacity) + 1, 0xCC);
    e.ok = CTaviMessage::WriteBinary(m, area.data(), capacity, e.error, e.used);
    // Copied only after success; a failed write leaves bytes empty and used as reported.
    if (e.ok) e.bytes.assign(area.begin(), area.begin() + e.used);
    return e;
}

inline Encoded EncodeText(CTaviMessage* m, int32_t capacity = 4096) {
    Encoded e;
    std::vector<char> area(static_cast<size_t>(capacity) + 1, 'X');
    e.ok = CTaviMessage::WriteText(m, area.data(), capacity, e.error, e.used);
    if (e.ok) e.bytes.assign(area.begin(), area.begin() + e.used);
    return e;
}

// A read message and what the reader reported.
struct Decoded {
    Owned<CTaviMessage> message;
    int32_t error = 0;
    int32_t used = -1;
};

inline Decoded DecodeBinary(const std::vector<uint8_t>& bytes) {
    Decoded d;
    // The returned reference passes to Owned, which releases it.
    d.message.reset(CTaviMessage::CreateFromBinary(bytes.data(), static_cast<int32_t>(bytes.size()), d.error, d.used));
    return d;
}

inline Decoded DecodeText(const std::string& text) {
    Decoded d;
    // The size passed leaves out the NUL, unlike the length a text write reports.
    d.message.reset(CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), d.error, d.used));
    return d;
}

// "01000000 0c..." -> bytes; blanks are ignored.
inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    // Two digits make a byte, "0c" gives 12; an odd last digit is ignored and a pair that does not
    // start with a hex digit makes stoi throw.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        // High half first: 31 becomes "1f".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace actiontest
