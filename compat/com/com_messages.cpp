/*
 * Turns message codes into text and lists a fixed set of locales. FormatMessageW checks its flags
 * and language, finds the text through Lookup, then copies it, widened, into the caller's buffer
 * or into one it allocates. A buffer allocated that way must be released with LocalFree, which
 * matches its malloc.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/com/com.h"

// The system message table (our own English texts, each ended by CR LF as
// the platform's are) and the installed locales.

namespace {

struct Message {
  uint32_t code;
  const char* text;
};

// HRESULTs, and Win32 codes (also reached as 0x8007xxxx).
constexpr Message kMessages[] = {
    {0x00000000, "The operation finished successfully.\r\n"},
    {0x00000001, "The function is not valid.\r\n"},
    {0x00000002, "The file was not found.\r\n"},
    {0x00000003, "The path was not found.\r\n"},
    {0x00000005, "Access was denied.\r\n"},
    {0x00000006, "The handle is not valid.\r\n"},
    {0x00000008, "There is not enough memory for this command.\r\n"},
    {0x0000000E, "There is not enough memory to finish this operation.\r\n"},
    {0x00000057, "A parameter is not correct.\r\n"},
    {0x0000007A, "The buffer given to the call is too small.\r\n"},
    {0x000006BA, "The remote procedure call server cannot be reached.\r\n"},
    {0x80004001, "The operation is not implemented.\r\n"},
    {0x80004002, "The object does not offer this interface.\r\n"},
    {0x80004003, "A pointer is not valid.\r\n"},
    {0x80004004, "The operation was aborted.\r\n"},
    {0x80004005, "The operation failed for an unspecified reason.\r\n"},
    {0x8000FFFF, "An unexpected failure occurred.\r\n"},
    {0x80010119, "Security has already been initialized for this process.\r\n"},
    {0x80020005, "The types do not match.\r\n"},
    {0x80020008, "The variant type is not valid.\r\n"},
    {0x8002000A, "The value is out of the range of the type.\r\n"},
    {0x8002000B, "The index is out of range.\r\n"},
    {0x80040110, "The class does not support aggregation.\r\n"},
    {0x80040111, "The class factory cannot supply the requested class.\r\n"},
    {0x80040112, "The class is not licensed for use.\r\n"},
    {0x80040154, "The class is not registered.\r\n"},
    {0x800401F0, "The COM library has not been initialized.\r\n"},
    {0x800401FB, "The object is not registered.\r\n"},
};

const char* Lookup(uint32_t code) {
  for (const Message& m : kMessages) {
    if (m.code == code) return m.text;
  }
  // A wrapped Win32 code falls back to its low 16 bits: 0x80070005 has no entry of its own, so it
  // is looked up as 5. The recursion goes one level deep, because a value of at most 0xFFFF cannot
  // pass this test.
  if ((code & 0xFFFF0000u) == 0x80070000u) return Lookup(code & 0xFFFF);
  return nullptr;
}

// Neutral and English languages have texts.
bool LanguageHasTexts(uint32_t language) { return language == 0 || (language & 0x3FF) == 0x09; }

// Installed locales, as hexadecimal texts.
constexpr const char* kLocales[] = {"00000407", "00000409", "0000040C", "00000410", "00000413",
                                    "00000415", "00000419", "00000809", "00000C07", "00000C0A"};

}  // namespace

HALCYRA_COM_API uint32_t FormatMessageW(uint32_t flags, const void* source, uint32_t message_id, uint32_t language,
                                        OLECHAR* buffer, uint32_t size, void*) {
  if (buffer == nullptr) return 0;
  // Module message tables belong to libraries that do not exist here.
  if ((flags & FORMAT_MESSAGE_FROM_HMODULE) != 0 && source != nullptr) return 0;
  // A language is matched on its low ten bits: 0x0409 and 0x0809 both give 0x09, while 0x0407
  // gives 0x07 and gets no text.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || !LanguageHasTexts(language)) return 0;
  const char* text = Lookup(message_id);
  if (text == nullptr) return 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  OLECHAR* out = buffer;
  // With this flag, buffer is really the address of a pointer. The new block's address is stored
  // there, and size is not consulted.
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    out = static_cast<OLECHAR*>(std::malloc((length + 1) * sizeof(OLECHAR)));
    if (out == nullptr) return 0;
    *reinterpret_cast<OLECHAR**>(buffer) = out;
  } else if (size < length + 1) {
    // size counts characters including the zero, so a text of 20 needs 21. A shorter buffer is
    // left unwritten; the text is not cut to fit.
    return 0;
  }
  // Widening one char to one unit works because the table's texts are plain ASCII.
  for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<OLECHAR>(text[i]);
  out[length] = 0;
  return length;
}

HALCYRA_COM_API void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}

HALCYRA_COM_API int32_t EnumSystemLocalesA(LOCALE_ENUMPROCA callback, uint32_t) {
  if (callback == nullptr) return 0;
  for (const char* locale : kLocales) {
    // Each call gets a fresh copy, so a callback that writes to its argument cannot change the
    // table.
    char text[16];
    std::snprintf(text, sizeof text, "%s", locale);
    // A zero from the callback ends the listing early, which still counts as success.
    if (callback(text) == 0) break;
  }
  return 1;
}
