/*
 * Carries out the transfer steps that both encodings share: bounded raw copies, the std::string
 * reader and the exchange of foreign actions, along with the byte block that either owns or
 * borrows its memory. Separators and strings go through virtual calls, so the encoding decides
 * their form, while m_text only picks which library form a foreign action takes. The cursor moves
 * after a count has been checked against Remaining(), and a refused count latches the failure
 * through Fail().
 */
#include "messages/transfer_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "messages/foreign_action_library.h"

namespace TaviAPI_Namespace {

void TTaviDataBlock::Assign(const uint8_t* data, int32_t size) {
    uint8_t* copy = nullptr;
    if (size > 0) {
        copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (copy == nullptr) throw std::bad_alloc();
        std::memcpy(copy, data, static_cast<size_t>(size));
    }
    // The old bytes go only after the copy exists, so data may point into this block's own memory,
    // and a failed allocation leaves the old contents in place.
    Clear();
    m_owned = true;
    m_data = copy;
    m_size = size > 0 ? size : 0;
}

// The old contents are freed before the new pointer is stored, so data must not point into bytes
// this block owns. The referred bytes must outlive the block's use of them.
void TTaviDataBlock::Refer(const uint8_t* data, int32_t size) {
    Clear();
    m_owned = false;
    m_data = const_cast<uint8_t*>(data);
    m_size = size;
}

void TTaviDataBlock::Clear() {
    if (m_owned) std::free(m_data);
    m_owned = false;
    m_data = nullptr;
    m_size = 0;
}

CTaviTransferBuffer::CTaviTransferBuffer(uint8_t* data, int32_t size, bool text)
    : m_data(data), m_size(size < 0 ? 0 : size), m_text(text) {}

CTaviTransferBuffer::~CTaviTransferBuffer() = default;

// Reads into a temporary buffer and swaps at the end, so value keeps its old text when the read
// fails.
bool CTaviTransferBuffer::ReadStringParam(std::string& value, int32_t capacity) {
    if (capacity <= 0) return Fail();
    std::string buffer(static_cast<size_t>(capacity), '\0');
    if (!ReadStringParam(buffer.data(), capacity)) return false;
    // Cuts the zero-filled buffer at the first NUL: with capacity 512 and the text "abc" the size
    // drops from 512 to 3.
    buffer.resize(std::strlen(buffer.c_str()));
    value.swap(buffer);
    return true;
}

bool CTaviTransferBuffer::PutBytes(const void* bytes, int32_t count) {
    // Comparing with Remaining() avoids adding count to the position, a sum that could overflow.
    // After an earlier failure even a count that fits is refused.
    if (!m_ok || count < 0 || count > Remaining()) return Fail();
    if (count > 0) std::memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position += count;
    return true;
}

bool CTaviTransferBuffer::GetBytes(void* bytes, int32_t count) {
    if (!m_ok || count < 0 || count > Remaining()) return Fail();
    if (count > 0) std::memcpy(bytes, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return true;
}

bool CTaviTransferBuffer::ReadForeign(bool platform, int32_t code, TForeignActionHandle& handle) {
    // The handle is cleared first, so it stays null on every failing path.
    handle = nullptr;
    if (!ReadSeparator()) return false;
    const TForeignActionLibrary* library = platform ? PlxActionLibrary() : MrvActionLibrary();
    if (library == nullptr) return Fail();
    int32_t used = 0;
    TForeignActionHandle read =
        m_text ? library->CreateFromTextBufferA(reinterpret_cast<const char*>(m_data + m_position), Remaining(),
                                                code, 0, &used)
               : library->CreateFromBinBuffer(m_data + m_position, Remaining(), code, &used);
    if (read == nullptr) return Fail();
    if (used <= 0 || used > Remaining()) {
        // The caller never sees a handle whose byte count is unusable, so it has to be closed
        // here.
        library->CloseHandle(read);
        return Fail();
    }
    m_position += used;
    handle = read;
    return true;
}

// In text form the cursor stops on the library's NUL, so the next write replaces it: a count of 12
// advances the position by 11.
bool CTaviTransferBuffer::WriteForeign(bool platform, TForeignActionHandle handle) {
    if (!WriteSeparator()) return false;
    const TForeignActionLibrary* library = platform ? PlxActionLibrary() : MrvActionLibrary();
    if (handle == nullptr || library == nullptr) return Fail();
    int32_t written = 0;
    bool stored = m_text ? library->StoreToTextBufferA(handle, reinterpret_cast<char*>(m_data + m_position),
                                                        Remaining(), 0, 0, &written)
                         : library->StoreToBinBuffer(handle, m_data + m_position, Remaining(), &written);
    if (!stored || written <= 0 || written > Remaining()) return Fail();
    // The text form's count includes the NUL that the library writes after it.
    m_position += m_text ? written - 1 : written;
    return true;
}

}  // namespace TaviAPI_Namespace
