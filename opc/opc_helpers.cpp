/*
 * Provides the memory, text, time, type and matching helpers that the OPC interfaces share.
 * Strings and blocks returned as raw pointers come from the COM task allocator, so the receiver
 * frees them with CoTaskMemFree. The error text lookup ends in the string duplicator for that
 * reason, and the date functions build on one another through FILETIME. The functions keep no
 * state between calls except a locale created once for upper-casing.
 */
#include "opc/opc_helpers.h"

#include <dlfcn.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <ctime>

#include "compat/com/com_iids.h"
#include "framework/base/text_convert.h"

namespace opc {

void* OPCAllocZeroed(size_t size) {
  void* block = CoTaskMemAlloc(size);
  if (block != nullptr && size != 0) std::memset(block, 0, size);
  return block;
}

// A null text still yields a block holding just the terminator, so a null result means only that
// the allocation failed. "AB" takes 6 bytes: two characters and the terminator.
char16_t* OPCStrDup(const char16_t* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((length + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  if (length != 0) std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  return copy;
}

// Copies by size, so zero characters inside the text are copied as well.
char16_t* OPCStrDup(const std::u16string& text) {
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = 0;
  return copy;
}

namespace {

// The handle of a library already in the process, else null.
void* LoadedModule(const char* name) {
  const std::string file = std::string("lib") + name + ".so";
  // RTLD_NOLOAD finds the library only if it is already loaded. A handle found this way still adds
  // a reference, which the caller has to give back with dlclose.
  return dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

// With ALLOCATE_BUFFER the function creates the buffer and stores its address in `*text`, hence
// the cast; the buffer is freed with LocalFree. IGNORE_INSERTS is needed because no arguments are
// passed for placeholders such as %1. The result is the length without terminator, 0 on failure.
uint32_t TryFormat(uint32_t extra_flags, const void* module, HRESULT hr, uint32_t language, char16_t** text) {
  const uint32_t flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                         extra_flags;
  return FormatMessageW(flags, module, static_cast<uint32_t>(hr), language, reinterpret_cast<OLECHAR*>(text), 0,
                        nullptr);
}

}  // namespace

// Searches from specific to general: the loaded OPC modules in the client's language, the same
// modules in language 0, then the system texts in the same two steps. The first text found wins.
char16_t* OPCErrorString(LCID lcid, HRESULT hr) {
  // The low 16 bits of an LCID are its language identifier; the sort order above them is of no use
  // to the message lookup.
  const uint32_t language = lcid & 0xFFFF;
  char16_t* text = nullptr;
  uint32_t length = 0;
  const uint32_t facility = HResultFacility(hr);
  // Errors of other facilities skip the modules. 0xC0040004, for example, has facility 4 and is
  // looked up there first.
  if (facility >= 2 && facility <= 8) {
    static const char* const kModules[] = {"opcproxy", "opccomn_ps", "opcsec_ps"};
    for (uint32_t lang : {language, 0u}) {
      for (const char* name : kModules) {
        // This leaves only the inner loop, but the second language then stops here at once too.
        // Another lookup after a hit would overwrite `text` and leak its buffer.
        if (length != 0) break;
        void* module = LoadedModule(name);
        if (module == nullptr) continue;
        length = TryFormat(FORMAT_MESSAGE_FROM_HMODULE, module, hr, lang, &text);
        // Gives back the reference taken by LoadedModule. The text survives because it lies in a
        // buffer of its own.
        dlclose(module);
      }
    }
  }
  if (length == 0) length = TryFormat(0, nullptr, hr, language, &text);
  if (length == 0) length = TryFormat(0, nullptr, hr, 0, &text);
  if (length == 0) return nullptr;
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n')) --length;
  // The system buffer cannot go to the client, who frees task memory, so the trimmed text is
  // copied and the buffer released even if the copy failed.
  char16_t* copy = OPCStrDup(std::u16string(text, length));
  LocalFree(text);
  return copy;
}

const char* MarshalIidName(const IID& iid) {
  struct Named {
    const IID* iid;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {&com_ids::IID_IMarshal, "IMarshal"},
      {&com_ids::IID_IStdMarshalInfo, "IStdMarshalInfo"},
      {&com_ids::IID_IExternalConnection, "IExternalConnection"},
      {&com_ids::IID_ICallFactory, "ICallFactory"},
  };
  for (const Named& named : kNames) {
    // Compares the values, not the addresses, because the client's identifier is an object of its
    // own.
    if (*named.iid == iid) return named.name;
  }
  return nullptr;
}

std::u16string GuidToWideString(const GUID& guid) {
  OLECHAR text[128];
  const int32_t written = StringFromGUID2(guid, text, 128);
  // The count includes the terminator: a GUID gives 39, so 38 characters are kept, braces
  // included. 0 means failure and gives an empty text.
  return written > 0 ? std::u16string(text, written - 1) : std::u16string();
}

std::string GuidToAnsiString(const GUID& guid) { return WideToAnsi(GuidToWideString(guid).c_str(), -1); }

std::string WideToAnsi(const char16_t* text, int length) {
  if (text == nullptr || length == 0) return std::string();
  std::u16string_view view = length < 0 ? std::u16string_view(text) : std::u16string_view(text, length);
  return Zantor::WideToAnsi(view);
}

// Empty parts are dropped: "a..b." gives "a" and "b". `id` must not be an element of `parts`,
// which is cleared before `id` is read.
void SplitItemID(const std::u16string& id, std::vector<std::u16string>& parts) {
  parts.clear();
  size_t at = 0;
  // The last part ends at the text's size, which moves `at` one past it and ends the loop.
  while (at <= id.size()) {
    size_t dot = id.find(u'.', at);
    if (dot == std::u16string::npos) dot = id.size();
    if (dot > at) parts.push_back(id.substr(at, dot - at));
    at = dot + 1;
  }
}

FILETIME CurrentFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Seconds and nanoseconds become 100 ns units; the constant is the distance from 1601, where
  // FILETIME begins, to the Unix epoch of 1970.
  const uint64_t value = uint64_t(now.tv_sec) * 10000000u + uint64_t(now.tv_nsec) / 100u + 116444736000000000ull;
  return FILETIME{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

double FileTimeToDate(const FILETIME& time) {
  // Signed, so that times before the automation epoch of 30 December 1899 give negative days. The
  // subtracted constant is the distance from 1601 to that day, and 864000000000 units make one
  // day. The start of 1970 therefore gives 25569.0.
  const int64_t value = static_cast<int64_t>((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const long double days = static_cast<long double>(value - 94353120000000000ll) / 864000000000.0L;
  return static_cast<double>(days);
}

double OPCNowAsDate() { return FileTimeToDate(CurrentFileTime()); }

// Answers by trial: a sample of the canonical type is really converted. The number samples are
// small, so that narrow targets are not refused for overflow.
bool CanConvertVarType(VARTYPE requested, VARTYPE canonical) {
  // VT_EMPTY asks for the canonical type. Both cases also hold for types without a sample below,
  // such as VT_BOOL, which are otherwise refused.
  if (requested == canonical || requested == VT_EMPTY) return true;
  VARIANT sample;
  VariantInit(&sample);
  sample.vt = canonical;
  switch (canonical) {
    case VT_I2: sample.iVal = 123; break;
    case VT_I4: sample.lVal = 123; break;
    case VT_UI2: sample.uiVal = 123; break;
    case VT_UI4: sample.ulVal = 123; break;
    case VT_R4: sample.fltVal = 12.3f; break;
    case VT_R8: sample.dblVal = 12.3; break;
    case VT_DATE: sample.date = OPCNowAsDate(); break;
    case VT_BSTR:
      // The sample is not a number, so a text item is not offered as a numeric type merely because
      // some texts could be parsed.
      sample.bstrVal = SysAllocString(u"ABCD");
      if (sample.bstrVal == nullptr) return false;
      break;
    default: return false;
  }
  VARIANT converted;
  VariantInit(&converted);
  const bool ok = Succeeded(VariantChangeType(&converted, &sample, 0, requested));
  // Both are cleared whatever the outcome, since either may own a string.
  VariantClear(&converted);
  VariantClear(&sample);
  return ok;
}

namespace {

// The simple upper case of a character of the basic plane; surrogate halves stay.
char16_t UpperCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  // Created once at first use and kept for the life of the process, which makes the result
  // independent of the process locale. If it cannot be created, characters beyond ASCII stay as
  // they are and compare by exact case.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unicode == static_cast<locale_t>(0)) return c;
  const wint_t upper = towupper_l(static_cast<wint_t>(c), unicode);
  // An upper case form that does not fit in one UTF-16 unit is dropped in favour of the original
  // character.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

char16_t Fold(char16_t c, bool case_sensitive) { return case_sensitive ? c : UpperCase(c); }

// Compares character by character; the whole text has to match, not just a part. "*" stands for
// any run, "?" for one character, "#" for a digit, "[...]" for one of a set and "[!...]" for one
// outside it.
bool Match(const char16_t* text, const char16_t* pattern, bool cs) {
  for (;;) {
    const char16_t p = Fold(*pattern, cs);
    if (p == 0) return *text == 0;
    // The rest of the pattern is tried at each position, the end of the text included, so "*" can
    // also match nothing. For "Tank12" and "T*##" the tries at "ank12", "nk12" and "k12" fail and
    // the one at "12" succeeds. Each "*" reached adds a level of recursion.
    if (p == u'*') {
      ++pattern;
      for (const char16_t* at = text;; ++at) {
        if (Match(at, pattern, cs)) return true;
        if (*at == 0) return false;
      }
    }
    if (p == u'?') {
      if (*text == 0) return false;
    } else if (p == u'#') {
      // The terminator is below "0", so this also refuses the end of the text.
      if (*text < u'0' || *text > u'9') return false;
    } else if (p == u'[') {
      if (*text == 0) return false;
      const char16_t c = Fold(*text, cs);
      ++pattern;
      const bool negated = *pattern == u'!';
      if (negated) ++pattern;
      char16_t last = 0;
      bool found = false;
      for (;;) {
        const char16_t member = Fold(*pattern, cs);
        if (member == 0) return false;  // no closing "]"
        if (member == u']') break;
        if (member == u'-') {
          const char16_t high = Fold(pattern[1], cs);
          if (high == 0 || high == u']') return false;
          ++pattern;  // the high end is read again as the next member
          // `last` is the member before the "-". In "[a-c]" the text "b" fails against "a" and is
          // then found between "a" and "c". Without case sensitivity all three are upper-cased
          // first.
          if (last <= c && c <= high) {
            found = true;
            break;
          }
          continue;
        }
        last = member;
        ++pattern;
        if (member == c) {
          found = true;
          break;
        }
      }
      // Refuses a character missing from a plain set or present in a negated one. An empty "[]"
      // therefore matches nothing, and "[!]" any one character.
      if (found == negated) return false;
      while (*pattern != 0 && *pattern != u']') ++pattern;
      // An early hit leaves the loop before the closing bracket, so a set without one is refused
      // here too. Otherwise `pattern` now stands on "]" and is moved past it below.
      if (*pattern == 0) return false;
    } else if (Fold(*text, cs) != p) {
      return false;
    }
    ++text;
    ++pattern;
  }
}

}  // namespace

// Null counts as empty on both sides. An empty pattern matches only an empty text; "*" is the
// pattern that accepts everything.
bool MatchWildcard(const char16_t* text, const char16_t* pattern, bool case_sensitive) {
  if (text == nullptr) text = u"";
  if (pattern == nullptr) pattern = u"";
  return Match(text, pattern, case_sensitive);
}

}  // namespace opc
