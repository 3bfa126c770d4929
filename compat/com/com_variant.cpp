/*
 * Holds the life cycle of variants and the conversion between simple types. VariantChangeType
 * reads the source into an Intermediate, converts that into a local result, and replaces the
 * destination once the conversion has worked. Dates are days counted from 1899-12-30 with the time
 * as a fraction, and calendar helpers translate them to and from text. A variant owns the string,
 * array or interface reference it holds, unless VT_BYREF is set.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "compat/com/com.h"

// Variants and the locale-free type conversion: texts use "." as the decimal
// point and dates the form "YYYY-MM-DD[ HH:MM:SS]".

namespace {

// Valid automation dates: 0100-01-01 to 9999-12-31.
constexpr double kMinDate = -657434.0;
// An exclusive limit: 2958465 is 9999-12-31, and times during that day stay below 2958466.
constexpr double kMaxDate = 2958466.0;

enum class Kind { kEmpty, kInteger, kReal, kText, kBool };

// kind tells which field counts: integer for kInteger and kBool, real for kReal, text for kText.
// The two flags affect just how a real is written as text.
struct Intermediate {
  Kind kind = Kind::kEmpty;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
  bool is_date = false;
  bool is_single = false;
};

// Counts days since 1970-01-01, using years that start in March so that the leap day comes last.
// 1970-01-01 falls in March-based year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
// 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 leads to doy 306 and mp 10, so month 1 and day 1; the year
// then goes up by one, because January belongs to the March-based year before.
void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Works out as -25569; subtracting it turns days since 1970 into automation dates.
const int64_t kDateEpochDays = DaysFromCivil(1899, 12, 30);

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c > 0x7F) return std::string("\x01");  // never a number or a date
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

bool ParseNumber(const std::u16string& wide, double* out) {
  std::string text = Trim(Narrow(wide));
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so ptr == end rejects "12abc". It does
  // parse "inf" and "nan", which isfinite turns away.
  return ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool ParseDate(const std::u16string& wide, double* out) {
  const std::string text = Trim(Narrow(wide));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n stores how many characters were read and is not counted as a field. A date alone gives 3
  // fields, a full date and time 6; comparing used with the length rejects trailing text.
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n %2d:%2d:%2d%n", &y, &mo, &d, &used, &h, &mi, &s, &used);
  if ((fields != 3 && fields != 6) || used != static_cast<int>(text.size())) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 100) return false;
  int64_t cy, cm, cd;
  const int64_t days = DaysFromCivil(y, mo, d);
  // The round trip exposes days that a month lacks: 2023-02-30 comes back as March 2, and 2
  // differs from 30.
  CivilFromDays(days, &cy, &cm, &cd);
  if (cd != d) return false;  // no 31st of a short month
  const double day = static_cast<double>(days - kDateEpochDays);
  // The time moves the value away from zero: 1900-01-01 12:00:00 is 2.5, and 1899-12-29 06:00:00
  // is -1.25, not -0.75.
  const double time = (h * 3600 + mi * 60 + s) / 86400.0;
  *out = day >= 0 ? day + time : day - time;
  return true;
}

std::u16string DateText(double date) {
  const double whole = std::trunc(date);
  // The sign is dropped to match ParseDate: -1.25 leaves 0.25, which is 21600 seconds, so 06:00:00
  // on 1899-12-29.
  double fraction = std::fabs(date - whole);
  int64_t seconds = std::llround(fraction * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += date >= 0 ? 1 : -1;
  }
  int64_t y, m, d;
  CivilFromDays(days + kDateEpochDays, &y, &m, &d);
  char buffer[48];
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d));
  } else {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  }
  return Widen(buffer);
}

std::u16string RealText(double value, bool single) {
  char buffer[64];
  // Seven digits hide what widening a float adds: 0.1f would show as 0.100000001490116 with
  // fifteen.
  std::snprintf(buffer, sizeof buffer, "%.*g", single ? 7 : 15, value);
  return Widen(buffer);
}

bool EqualsIgnoringCase(const std::u16string& text, const char* word) {
  const std::string narrow = Trim(Narrow(text));
  return strcasecmp(narrow.c_str(), word) == 0;
}

HRESULT Read(const VARIANT& v, Intermediate* out) {
  switch (v.vt) {
    case VT_EMPTY: out->kind = Kind::kEmpty; return S_OK;
    case VT_I2: out->kind = Kind::kInteger; out->integer = v.iVal; return S_OK;
    case VT_I4: out->kind = Kind::kInteger; out->integer = v.lVal; return S_OK;
    case VT_UI2: out->kind = Kind::kInteger; out->integer = v.uiVal; return S_OK;
    case VT_UI4: out->kind = Kind::kInteger; out->integer = v.ulVal; return S_OK;
    case VT_R4: out->kind = Kind::kReal; out->real = v.fltVal; out->is_single = true; return S_OK;
    case VT_R8: out->kind = Kind::kReal; out->real = v.dblVal; return S_OK;
    case VT_DATE: out->kind = Kind::kReal; out->real = v.date; out->is_date = true; return S_OK;
    case VT_BOOL: out->kind = Kind::kBool; out->integer = v.boolVal != 0 ? -1 : 0; return S_OK;
    case VT_BSTR:
      out->kind = Kind::kText;
      // A null string reads as empty text. Taking the length from SysStringLen keeps embedded
      // zeros.
      if (v.bstrVal != nullptr) out->text.assign(v.bstrVal, SysStringLen(v.bstrVal));
      return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// The value as a number (reals rounded later by the integer targets).
HRESULT AsReal(const Intermediate& in, double* out) {
  switch (in.kind) {
    case Kind::kEmpty: *out = 0; return S_OK;
    case Kind::kInteger:
    case Kind::kBool: *out = static_cast<double>(in.integer); return S_OK;
    case Kind::kReal: *out = in.real; return S_OK;
    case Kind::kText: return ParseNumber(in.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT AsInteger(const Intermediate& in, int64_t min, int64_t max, int64_t* out) {
  if (in.kind == Kind::kInteger || in.kind == Kind::kBool) {
    *out = in.integer;
  } else {
    double real;
    const HRESULT hr = AsReal(in, &real);
    if (hr != S_OK) return hr;
    real = std::nearbyint(real);  // halves to even
    // Compared as a double before the cast, since casting an out-of-range double to an integer is
    // undefined. Rounding comes first: 32767.5 becomes 32768 and overflows VT_I2, while 2.5
    // becomes 2.
    if (real < static_cast<double>(min) || real > static_cast<double>(max)) return DISP_E_OVERFLOW;
    *out = static_cast<int64_t>(real);
  }
  return *out < min || *out > max ? DISP_E_OVERFLOW : S_OK;
}

// Fills the member that belongs to vt and leaves out->vt to the caller. The member may be written
// even on failure, so it counts only with S_OK.
HRESULT Convert(const Intermediate& in, VARTYPE vt, VARIANT* out) {
  int64_t integer = 0;
  double real = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_I2:
      hr = AsInteger(in, INT16_MIN, INT16_MAX, &integer);
      out->iVal = static_cast<int16_t>(integer);
      break;
    case VT_I4:
      hr = AsInteger(in, INT32_MIN, INT32_MAX, &integer);
      out->lVal = static_cast<int32_t>(integer);
      break;
    case VT_UI2:
      hr = AsInteger(in, 0, UINT16_MAX, &integer);
      out->uiVal = static_cast<uint16_t>(integer);
      break;
    case VT_UI4:
      hr = AsInteger(in, 0, UINT32_MAX, &integer);
      out->ulVal = static_cast<uint32_t>(integer);
      break;
    case VT_R4:
      hr = AsReal(in, &real);
      if (hr == S_OK && std::fabs(real) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(real);
      break;
    case VT_R8:
      hr = AsReal(in, &real);
      out->dblVal = real;
      break;
    case VT_DATE:
      if (in.kind == Kind::kText) {
        hr = ParseDate(in.text, &real) ? S_OK : DISP_E_TYPEMISMATCH;
      } else {
        hr = AsReal(in, &real);
      }
      if (hr == S_OK && (real < kMinDate || real >= kMaxDate)) hr = DISP_E_OVERFLOW;
      out->date = real;
      break;
    case VT_BOOL:
      if (in.kind == Kind::kText && EqualsIgnoringCase(in.text, "True")) {
        out->boolVal = VARIANT_TRUE;
      } else if (in.kind == Kind::kText && EqualsIgnoringCase(in.text, "False")) {
        out->boolVal = VARIANT_FALSE;
      } else {
        // Text that is neither word is tried as a number, so "2" is true and "yes" gives
        // DISP_E_TYPEMISMATCH.
        hr = AsReal(in, &real);
        out->boolVal = real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      }
      break;
    case VT_BSTR: {
      std::u16string text;
      switch (in.kind) {
        case Kind::kEmpty: break;
        case Kind::kInteger: text = Widen(std::to_string(in.integer)); break;
        case Kind::kBool: text = in.integer != 0 ? u"True" : u"False"; break;
        case Kind::kReal: text = in.is_date ? DateText(in.real) : RealText(in.real, in.is_single); break;
        case Kind::kText: text = in.text; break;
      }
      out->bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
      if (out->bstrVal == nullptr) hr = E_OUTOFMEMORY;
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  return hr;
}

// Limits both source and target types. Arrays, VT_UNKNOWN and VT_BYREF variants fall outside, so
// they can be copied to the same type but not converted.
bool Covered(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_DATE:
    case VT_BSTR: case VT_UI2: case VT_UI4: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

}  // namespace

HALCYRA_COM_API void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  // Zero bytes mean VT_EMPTY. Old content is not released, so this suits fresh storage.
  std::memset(value, 0, sizeof *value);
}

HALCYRA_COM_API HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  // A by-reference variant does not own what it points to, so it is just zeroed.
  if ((value->vt & VT_BYREF) == 0) {
    if ((value->vt & VT_ARRAY) != 0) {
      const HRESULT hr = SafeArrayDestroy(value->parray);
      // A locked array stays in the variant untouched, so the caller can unlock it and try again.
      if (Failed(hr)) return hr;
    } else if (value->vt == VT_BSTR) {
      SysFreeString(value->bstrVal);
    } else if (value->vt == VT_UNKNOWN && value->punkVal != nullptr) {
      value->punkVal->Release();
    }
  }
  std::memset(value, 0, sizeof *value);
  return S_OK;
}

HALCYRA_COM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (dest == source) return S_OK;
  // The bitwise copy is enough for numbers and by-reference variants; owned content is duplicated
  // or counted below. dest is cleared after that, so a failed copy leaves it unchanged and source
  // may lie inside something dest owns. dest must be initialised, because VariantClear reads its
  // type.
  VARIANT copy = *source;
  if ((source->vt & VT_BYREF) == 0) {
    if ((source->vt & VT_ARRAY) != 0) {
      copy.parray = nullptr;
      if (source->parray != nullptr) {
        const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
        if (Failed(hr)) return hr;
      }
    } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) {
      source->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HALCYRA_COM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, uint16_t, VARTYPE vt) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  // Equal types skip the conversion, so types outside Covered, such as arrays, are accepted here.
  if (source->vt == vt) return dest == source ? S_OK : VariantCopy(dest, source);
  if (!Covered(vt)) return DISP_E_BADVARTYPE;
  if (!Covered(source->vt)) return DISP_E_TYPEMISMATCH;
  Intermediate in;
  HRESULT hr = Read(*source, &in);
  if (hr != S_OK) return hr;
  // Built apart from dest, which keeps its value on failure and may be the same variant as source.
  VARIANT result;
  VariantInit(&result);
  result.vt = vt;
  hr = Convert(in, vt, &result);
  if (hr != S_OK) {
    if (vt == VT_BSTR) SysFreeString(result.bstrVal);
    return hr;
  }
  VariantClear(dest);
  *dest = result;
  return S_OK;
}
