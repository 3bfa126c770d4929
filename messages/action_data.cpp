/*
 * Copies, refers to and frees the byte blocks of logged actions, with the owned flag deciding
 * between a private copy and a borrowed pointer.
 */
#include "messages/action_data.h"

#include <cstring>

namespace TaviAPI_Namespace {

namespace {

uint8_t* CopyBytes(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr || count <= 0) return nullptr;
    uint8_t* copy = new uint8_t[static_cast<size_t>(count)];
    std::memcpy(copy, bytes, static_cast<size_t>(count));
    return copy;
}

}  // namespace

void TActionData::Assign(const TActionData& source) {
    if (&source == this) return;
    Clear();
    if (owned) {
        data = CopyBytes(source.data, source.size);
        // A null source pointer or a size of 0 or less gives no copy, and size then becomes 0 to
        // match.
        size = data != nullptr ? source.size : 0;
    } else {
        data = source.data;
        size = source.size;
    }
}

void TActionData::Clear() {
    if (owned) delete[] data;
    data = nullptr;
    size = 0;
}

TCopiedTActionData::TCopiedTActionData(const TActionData& source) {
    owned = true;
    data = CopyBytes(source.data, source.size);
    size = data != nullptr ? source.size : 0;
}

}  // namespace TaviAPI_Namespace
