/*
 * Loads the Mirrane library's classes, actions, parameters and enum names into lists and converts
 * parameter values between typed fields, editor text and message buffers. LoadValues goes from a
 * template handle through stored bytes and a read buffer into an action's parameters; CreateHandle
 * goes back through a write buffer. A value's Type decides which of its fields count, so the two
 * text conversions and the two buffer functions must treat each type alike. The buffer is used in
 * sequence, action info first and then the parameters in list order, which has to be the same on
 * both ways.
 */
#include "setup/actioneditor/mrv_catalogue.h"

#include <bit>
#include <climits>
#include <cstring>

#include "dialogs/mirrane/mrv_actions_dlgs.h"
#include "setup/actioneditor/action_type_lookups.h"
#include "setup/actioneditor/catalogue_parts.h"
#include "setup/actioneditor/platform_conversions.h"
#include "setup/actioneditor/text_case.h"
#include "setup/actioneditor/value_text_forms.h"

namespace MrvPLC {

namespace {

using namespace ValueTexts;
using CatalogueParts::ReadTable;

constexpr size_t kConversionBuffer = 64;
// Bytes offered on the first try of StoreActionToBytes; a larger action costs a second call.
constexpr int32_t kFirstStoreRoom = 240;
constexpr int32_t kTemplateKind = 2;


// AllowedTexts stays empty, so the grid's message names the refused text without a list of
// choices. It does not return, and the conversions count on that: the lines after a refusal assign
// the new value.
[[noreturn]] void Refuse(int32_t type, const std::u16string& text) {
  TPlcConversionException refusal;
  refusal.Type = type;
  refusal.Text = text;
  throw refusal;
}

// The size protocol of the text conversions: one resize to the size asked for and a retry.
template <class Char, class Source, class Convert>
bool ConvertWithRetry(const Source& text, std::basic_string<Char>& out, Convert convert) {
  // One unit more than the source, for the terminator. A wide character can take several narrow
  // bytes, so the first try may be too small; size then carries the room asked for into the second
  // try.
  std::vector<Char> buffer(text.size() + 1, Char{});
  uint32_t size = static_cast<uint32_t>(buffer.size());
  if (!convert(buffer.data(), &size, text.c_str())) {
    buffer.assign(size, Char{});
    if (!convert(buffer.data(), &size, text.c_str())) return false;
  }
  // Takes the text up to its first zero unit. On failure out is not touched.
  out.assign(buffer.data());
  return true;
}

// A text that the message buffer hands out points into its bytes, which need
// not be aligned for char16_t: read unit by unit.
std::u16string BufferText(const char16_t* text) {
  std::u16string copy;
  if (text == nullptr) return copy;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (;; bytes += sizeof(char16_t)) {
    char16_t unit;
    // Copying the bytes into a local unit avoids a misaligned read. The result is a text of its
    // own, so it can outlive the message buffer; a null pointer gives an empty text.
    std::memcpy(&unit, bytes, sizeof unit);
    if (unit == 0) return copy;
    copy += unit;
  }
}

// bit_cast compiles only for trivially copyable types of equal size, so a layout that drifts apart
// in size stops the build instead of garbling ids.
MrvGuid ToMrv(const TPlxGuid& guid) { return std::bit_cast<MrvGuid>(guid); }
TPlxGuid FromMrv(const MrvGuid& guid) { return std::bit_cast<TPlxGuid>(guid); }

}  // namespace

// Decides by exclusion: a type code not listed here counts as an enumeration and travels as an
// int32. A new plain type must be added here and in the four switches below, whose default
// branches each rely on a single type being left over.
bool TPlcParameterVariant::Enumerated() const {
  return !((Type >= kMrvInt32 && Type <= kMrvResource) || Type == kMrvDouble || Type == kMrvInt16x4 ||
           Type == kMrvEntryList);
}

TPlcParameterInfo::TPlcParameterInfo(const TMrvParameterPlainInfo& record) : Names(NamesOf(record)) {
  Value.Type = record.ParameterType;
  if (Value.Type == kMrvDateTime) {
    // A null text asks the conversion for a starting value. It goes into a local record, so a
    // failed call leaves DateTimeValue at its initial content.
    TPlxDateTime now{};
    if (PlatformConversions().StringToDateTime(nullptr, 0, &now))
      Value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(now);
  }
  if (Value.Type == kMrvGuid || Value.Type == kMrvResource)
    PlatformConversions().StringToGuid(nullptr, 0, &Value.GuidValue);
}

// Building.

TPlcActionClassInfoList::TPlcActionClassInfoList() {
  for (const auto& record : ReadTable<TMrvActionClassPlainInfo>(
           [] { return MrvAct_GetNumberOfActionClasses(); },
           [](TMrvActionClassPlainInfo* r, int32_t n) { return MrvAct_EnumerateActionClasses(r, uint32_t(n)); }))
    Classes.push_back({record.ClassCode, NamesOf(record)});
}

// Reads the actions and, for each one kept, its parameters. With kMrvAll every class is kept; any
// other filter skips actions of other classes before their parameters are read.
TPlcActionInfoList::TPlcActionInfoList(int32_t classFilter) {
  TMrvParameterPlainInfo description{};
  if (MrvAct_GetMatchActionDescriptionInfo(&description)) MatchDescription = TPlcParameterInfo(description);
  for (const auto& record : ReadTable<TMrvActionPlainInfo>(
           [] { return MrvAct_GetNumberOfActions(); },
           [](TMrvActionPlainInfo* r, int32_t n) { return MrvAct_EnumerateActions(r, uint32_t(n)); })) {
    if (classFilter != kMrvAll && classFilter != record.ClassCode) continue;
    TPlcActionInfo action;
    action.ClassCode = record.ClassCode;
    action.ActionCode = record.ActionCode;
    action.Names = NamesOf(record);
    // The two lambdas need the action code alone, so it is copied out of the record.
    const int32_t code = record.ActionCode;
    for (const auto& parameter : ReadTable<TMrvParameterPlainInfo>(
             [code] { return MrvAct_GetNumberOfActionParameters(code); },
             [code](TMrvParameterPlainInfo* r, int32_t n) {
               return MrvAct_EnumerateActionParameters(r, uint32_t(n), code);
             }))
      action.Parameters.emplace_back(parameter);
    // Parameters keep the order in which the library lists them. LoadValues and CreateHandle walk
    // them in this order to match the buffer, so they must not be sorted.
    Actions.push_back(std::move(action));
  }
}

TPlcEnumValuesInfo::TPlcEnumValuesInfo() {
  for (const auto& record : ReadTable<TMrvEnumPlainInfo>(
           [] { return MrvAct_GetNumberOfEnumValues(kMrvAll); },
           [](TMrvEnumPlainInfo* r, int32_t n) { return MrvAct_EnumerateEnumValues(r, uint32_t(n), kMrvAll); })) {
    const std::u16string display = CopyText(record.DisplayNameW);
    // Keyed by type and value; when the library lists a pair twice, the first record stays. The
    // display name fills the last two name strings.
    Values.try_emplace({record.ParameterType, record.Value}, TPlcNameStrings{CopyText(record.NameW), display, display});
  }
}

// Look-ups.

TPlcActionInfo* TPlcActionInfoList::Find(int32_t actionCode) {
  // The result points into the list itself. Changes made through it are seen by all users of the
  // list, and it is good only while the list keeps its entries in place.
  for (auto& action : Actions)
    if (action.ActionCode == actionCode) return &action;
  return nullptr;
}

// Loads into the list's own entry, so a second template of the same action overwrites the values
// of the first. The action is returned even when LoadValues fails; null means a null handle or an
// unknown code.
TPlcActionInfo* TPlcActionInfoList::FindAndLoad(MRVACTIONHANDLE templateHandle) {
  if (templateHandle == nullptr) return nullptr;
  int32_t code = 0;
  if (!MrvMatchAct_GetActionCode(templateHandle, &code)) code = kMrvAll;
  TPlcActionInfo* action = Find(code);
  if (action != nullptr) action->LoadValues(templateHandle);
  return action;
}

// The reference points into the table, or to the shared empty text for an unknown pair, so nothing
// is copied.
const std::u16string& TPlcEnumValuesInfo::GetText(int32_t type, int32_t value) const {
  const auto found = Values.find({type, value});
  return found != Values.end() ? found->second.DisplayName : EmptyText;
}

// Finds the value for a display name, ignoring case, or throws with the names of the type. With
// names Off = 0 and On = 1, the text "on" passes Off and returns 1, while "x" passes both and
// throws with both as allowed texts.
int32_t TPlcEnumValuesInfo::GetValue(int32_t type, const std::u16string& text) const {
  const std::u16string wanted = UpperCaseText(text);
  TPlcConversionException refusal;
  refusal.Type = type;
  refusal.Text = text;
  // The table is ordered by type and then value, so the smallest int32 starts at the first entry
  // of the type and the loop ends at the next type. If two values share a name, the smaller one
  // wins.
  for (auto it = Values.lower_bound({type, INT32_MIN}); it != Values.end() && it->first.first == type; ++it) {
    if (UpperCaseText(it->second.DisplayName) == wanted) return it->first.second;
    refusal.AllowedTexts.push_back(it->second.DisplayName);
  }
  throw refusal;
}

// Conversions.

std::u16string ParameterValueToText(const TPlcParameterVariant& value, const TPlcEnumValuesInfo* table) {
  if (value.Enumerated())
    return table != nullptr ? table->GetText(value.Type, value.EnumValue) : Ascii(std::to_string(value.EnumValue));
  switch (value.Type) {
    case kMrvInt32:
    case kMrvMediaChannel:
      return Ascii(std::to_string(value.Int32Value));
    case kMrvInt64:
      return Ascii(std::to_string(value.Int64Value));
    case kMrvDateTime: {
      char16_t buffer[kConversionBuffer] = {};
      const TPlxDateTime record = std::bit_cast<TPlxDateTime>(value.DateTimeValue);
      // A conversion that fails shows as an empty text; no exception leaves this branch.
      return PlatformConversions().DateTimeToString(buffer, kConversionBuffer, &record) ? std::u16string(buffer)
                                                                                        : std::u16string();
    }
    case kMrvString: {
      std::u16string text;
      return ConvertWithRetry<char16_t>(value.StringValue, text, PlatformConversions().AnsiToWide) ? text
                                                                                                   : std::u16string();
    }
    case kMrvWideString:
    case kMrvEventType:
    case kMrvResource:
      return value.WideStringValue;
    case kMrvBool:
      // Booleans use the enum table as values 1 and 0 of their type, and the plain digits when
      // there is no table.
      return table != nullptr ? table->GetText(kMrvBool, value.BoolValue ? 1 : 0) : (value.BoolValue ? u"1" : u"0");
    case kMrvGuid: {
      char16_t buffer[kConversionBuffer] = {};
      return PlatformConversions().GuidToString(buffer, kConversionBuffer, &value.GuidValue) ? std::u16string(buffer)
                                                                                             : std::u16string();
    }
    case kMrvDouble:
      return DoubleText(value.DoubleValue);
    case kMrvInt16x4:
      return Int16x4Text(value.Int64Value);
    default:  // kMrvEntryList
      // An empty list shows as a fixed text, the same one WriteParameterValue puts into the
      // buffer.
      return value.WideStringValue.empty() ? std::u16string(kEmptyEntryList) : value.WideStringValue;
  }
}

// Changes the field that belongs to value.Type. It can throw TPlcConversionException, and callers
// that must keep the old value on a refusal pass a copy, as the grid does.
void ParameterTextToValue(TPlcParameterVariant& value, const std::u16string& text, const TPlcEnumValuesInfo* table) {
  if (value.Enumerated()) {
    if (table != nullptr) {
      // GetValue throws before the assignment, so an unknown name leaves EnumValue alone.
      value.EnumValue = table->GetValue(value.Type, text);
    } else {
      LeadingInt32(text, value.EnumValue);
    }
    return;
  }
  switch (value.Type) {
    case kMrvInt32:
    case kMrvMediaChannel:
      LeadingInt32(text, value.Int32Value);
      return;
    case kMrvInt64: {
      size_t pos = 0;
      ReadNumber(text, pos, value.Int64Value);
      return;
    }
    case kMrvDateTime: {
      TPlxDateTime record = std::bit_cast<TPlxDateTime>(value.DateTimeValue);
      // Converts into a local record; the value changes only after success.
      if (!PlatformConversions().StringToDateTime(text.c_str(), static_cast<int32_t>(text.size()), &record))
        Refuse(value.Type, text);
      value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(record);
      return;
    }
    case kMrvString:
      // A double quote is refused in both narrow and wide texts, before anything is stored.
      if (text.find(u'"') != std::u16string::npos) Refuse(value.Type, text);
      ConvertWithRetry<char>(text, value.StringValue, PlatformConversions().WideToAnsi);
      return;
    case kMrvWideString:
    case kMrvEventType:
    case kMrvResource:
      if (text.find(u'"') != std::u16string::npos) Refuse(value.Type, text);
      value.WideStringValue = text;
      return;
    case kMrvBool:
      if (table != nullptr) {
        value.BoolValue = table->GetValue(kMrvBool, text) != 0;
      } else if (int32_t number = 0; LeadingInt32(text, number) && (number == 0 || number == 1)) {
        value.BoolValue = number == 1;
      }
      return;
    case kMrvGuid: {
      TPlxGuid guid = value.GuidValue;
      if (!PlatformConversions().StringToGuid(text.c_str(), static_cast<int32_t>(text.size()), &guid))
        Refuse(value.Type, text);
      value.GuidValue = guid;
      return;
    }
    case kMrvDouble:
      ReadDouble(text, value.DoubleValue);
      return;
    case kMrvInt16x4:
      ReadInt16x4(text, value.Int64Value);
      return;
    default:  // kMrvEntryList
      value.WideStringValue = ParseEntryList(text);
      return;
  }
}

// The message buffer.

bool ReadParameterValue(void* buffer, bool& present, TPlcParameterVariant& value) {
  // Cleared first, so a read that fails without setting it counts as no value.
  present = false;
  const char16_t* wide = nullptr;
  if (value.Enumerated()) return MrvActDlgs_ReadInt32(buffer, &present, &value.EnumValue);
  switch (value.Type) {
    case kMrvInt32:
      return MrvActDlgs_ReadInt32(buffer, &present, &value.Int32Value);
    case kMrvInt64:
    case kMrvInt16x4:
      return MrvActDlgs_ReadInt64(buffer, &present, &value.Int64Value);
    case kMrvDateTime: {
      // Starts from the current value, so the write-back below changes nothing if the read leaves
      // the record alone.
      TZantorDateTimeRecord record = std::bit_cast<TZantorDateTimeRecord>(value.DateTimeValue);
      const bool valid = MrvActDlgs_ReadTZantorDateTime(buffer, &present, &record);
      value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(record);
      return valid;
    }
    case kMrvString: {
      const char* text = nullptr;
      const bool valid = MrvActDlgs_ReadString(buffer, &present, &text);
      // The text is copied at once, because the pointer belongs to the buffer, which LoadValues
      // destroys on return. An absent value keeps the old text.
      if (valid && present) value.StringValue = text != nullptr ? text : "";
      return valid;
    }
    case kMrvWideString:
    case kMrvEntryList: {
      const bool valid = MrvActDlgs_ReadWideString(buffer, &present, &wide);
      if (valid && present) value.WideStringValue = BufferText(wide);
      return valid;
    }
    case kMrvBool:
      return MrvActDlgs_ReadBool(buffer, &present, &value.BoolValue);
    case kMrvGuid: {
      MrvGuid guid = ToMrv(value.GuidValue);
      const bool valid = MrvActDlgs_ReadGUID(buffer, &present, &guid);
      value.GuidValue = FromMrv(guid);
      return valid;
    }
    case kMrvEventType: {
      // An event type has two parts, the id in Int64Value and a text in WideStringValue. The
      // editor's text replaces the second part alone.
      const bool valid = MrvActDlgs_ReadTEventTypeID(buffer, &present, &value.Int64Value, &wide);
      if (valid && present) value.WideStringValue = BufferText(wide);
      return valid;
    }
    case kMrvMediaChannel: {
      // A media channel has three parts. The editor shows and changes Int32Value; the other two
      // are kept so that they can be written back as they were read.
      const bool valid =
          MrvActDlgs_ReadTMediaChannelID(buffer, &present, &value.Int64Value, &value.Int32Value, &wide);
      if (valid && present) value.WideStringValue = BufferText(wide);
      return valid;
    }
    case kMrvResource: {
      // A resource pairs a GUID with a text; the editor's text changes the latter and leaves the
      // GUID as it is.
      MrvGuid guid = ToMrv(value.GuidValue);
      const bool valid = MrvActDlgs_ReadTResourceID(buffer, &present, &guid, &wide);
      value.GuidValue = FromMrv(guid);
      if (valid && present) value.WideStringValue = BufferText(wide);
      return valid;
    }
    default:  // kMrvDouble
      return MrvActDlgs_ReadDouble(buffer, &present, &value.DoubleValue);
  }
}

// The counterpart of ReadParameterValue, with the same field and the same call pair for each type.
// It is also called for parameters without a value, with present false, so that later values keep
// their place in the sequence.
bool WriteParameterValue(void* buffer, bool present, const TPlcParameterVariant& value) {
  if (value.Enumerated()) return MrvActDlgs_WriteInt32(buffer, present, value.EnumValue);
  switch (value.Type) {
    case kMrvInt32:
      return MrvActDlgs_WriteInt32(buffer, present, value.Int32Value);
    case kMrvInt64:
    case kMrvInt16x4:
      return MrvActDlgs_WriteInt64(buffer, present, &value.Int64Value);
    case kMrvDateTime: {
      const TZantorDateTimeRecord record = std::bit_cast<TZantorDateTimeRecord>(value.DateTimeValue);
      return MrvActDlgs_WriteTZantorDateTime(buffer, present, &record);
    }
    case kMrvString:
      return MrvActDlgs_WriteString(buffer, present, value.StringValue.c_str());
    case kMrvWideString:
      return MrvActDlgs_WriteWideString(buffer, present, value.WideStringValue.c_str());
    case kMrvEntryList:
      // An empty entry list is written as the fixed text for it, not as an empty string.
      return MrvActDlgs_WriteWideString(
          buffer, present, value.WideStringValue.empty() ? kEmptyEntryList : value.WideStringValue.c_str());
    case kMrvBool:
      return MrvActDlgs_WriteBool(buffer, present, value.BoolValue);
    case kMrvGuid: {
      const MrvGuid guid = ToMrv(value.GuidValue);
      return MrvActDlgs_WriteGUID(buffer, present, &guid);
    }
    case kMrvEventType:
      return MrvActDlgs_WriteTEventTypeID(buffer, present, &value.Int64Value, value.WideStringValue.c_str());
    case kMrvMediaChannel:
      return MrvActDlgs_WriteTMediaChannelID(buffer, present, &value.Int64Value, value.Int32Value,
                                             value.WideStringValue.c_str());
    case kMrvResource: {
      const MrvGuid guid = ToMrv(value.GuidValue);
      return MrvActDlgs_WriteTResourceID(buffer, present, &guid, value.WideStringValue.c_str());
    }
    default:  // kMrvDouble
      return MrvActDlgs_WriteDouble(buffer, present, &value.DoubleValue);
  }
}

// Stores the action into bytes and returns the count written, 0 on failure. Use that count and not
// bytes.size(): an action of 90 bytes leaves the vector at 240.
int32_t StoreActionToBytes(std::vector<uint8_t>& bytes, MRVACTIONHANDLE handle) {
  bytes.resize(kFirstStoreRoom);
  int32_t written = 0;
  if (MrvAct_StoreToBinBuffer(handle, bytes.data(), kFirstStoreRoom, &written)) return written;
  if (written <= 0) return 0;
  // A failed first call reports the room it needs in written. For 1000 bytes the vector grows to
  // 1000 and the second call gets exactly that; a failure without a positive size ends above.
  bytes.resize(static_cast<size_t>(written));
  // Kept apart because the call both takes the room and overwrites written.
  const int32_t needed = written;
  if (MrvAct_StoreToBinBuffer(handle, bytes.data(), needed, &written)) return written;
  return 0;
}

// Handles.

namespace {

// A message buffer of libMrvActionsDlgs.so, destroyed when it goes.
class TBuffer {
 public:
  // Takes over the handle. Copying is deleted, since two owners would destroy the same buffer
  // twice.
  explicit TBuffer(MRVDLGSBUFFER buffer) : m_buffer(buffer) {}
  ~TBuffer() { MrvActDlgs_DestroyBuffer(m_buffer); }
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;
  MRVDLGSBUFFER Get() const { return m_buffer; }

 private:
  MRVDLGSBUFFER m_buffer;
};

}  // namespace

bool TPlcActionInfo::LoadValues(MRVACTIONHANDLE handle) {
  // Declared before the read buffer and so destroyed after it, on every return path; the buffer is
  // created over these bytes.
  std::vector<uint8_t> bytes;
  const int32_t size = StoreActionToBytes(bytes, handle);
  const TBuffer buffer(MrvActDlgs_CreateReadBuffer(bytes.data(), size));
  if (buffer.Get() == nullptr) return false;
  int32_t code = kMrvAll;
  bool withText = false;
  const char16_t* text = nullptr;
  if (!MrvActDlgs_ReadActionInfo(buffer.Get(), &code, &withText, &text)) code = kMrvAll;
  // A failed read or the code of another action ends here, before Text or any parameter has
  // changed.
  if (code != ActionCode) return false;
  Text = withText ? BufferText(text) : std::u16string();
  // Single results are not looked at; the buffer is asked once at the end whether it is still
  // valid. When that yields false, parameters may already hold new values.
  for (auto& parameter : Parameters) ReadParameterValue(buffer.Get(), parameter.HasValue, parameter.Value);
  bool valid = false;
  return MrvActDlgs_IsValidBuffer(buffer.Get(), &valid) && valid;
}

// Builds a new template from the current values. The handle is null whenever the result is false,
// and the action itself is not changed.
bool TPlcActionInfo::CreateHandle(MRVACTIONHANDLE& handle) const {
  handle = nullptr;
  const TBuffer buffer(MrvActDlgs_CreateWriteBuffer());
  if (buffer.Get() == nullptr) return false;
  // An empty Text is written as no text, and LoadValues turns no text into an empty one, so the
  // two mean the same here.
  MrvActDlgs_WriteActionInfo(buffer.Get(), ActionCode, !Text.empty(), Text.c_str());
  for (const auto& parameter : Parameters) WriteParameterValue(buffer.Get(), parameter.HasValue, parameter.Value);
  const void* data = nullptr;
  int32_t size = 0;
  if (!MrvActDlgs_GetWriteBuffer(buffer.Get(), &data, &size)) {
    data = nullptr;
    size = 0;
  }
  // Must run while the write buffer lives, because data comes from it. If the buffer could not be
  // fetched, the library gets null and size 0, and its answer decides the result.
  handle = MrvAct_CreateFromBinBuffer(data, size, kTemplateKind, nullptr);
  return handle != nullptr;
}

// The editor's seam.

int32_t TMrvForeignCatalogue::Base() const { return kMirraneActionBase; }

std::vector<TForeignActionClass> TMrvForeignCatalogue::Classes() const { return CatalogueParts::ForeignClasses(m_classes); }

std::vector<TForeignAction> TMrvForeignCatalogue::Actions() const { return CatalogueParts::ForeignActions(m_actions); }

std::optional<int32_t> TMrvForeignCatalogue::ActionClassOf(int32_t actionCode) const {
  TMrvActionPlainInfo record{};
  // Asks the library directly instead of searching m_actions, so the answer does not depend on
  // what that list holds.
  if (!MrvAct_GetActionInfo(&record, actionCode)) return std::nullopt;
  return record.ClassCode;
}

// The process-wide objects.

namespace {

// Null until the catalogue is set up. The text conversions accept a null enum table and the grid's
// look-up a null action list, so the editor can run without them.
TPlcActionClassInfoList* g_classes = nullptr;
TPlcActionInfoList* g_actions = nullptr;
TPlcEnumValuesInfo* g_enumValues = nullptr;

}  // namespace

TPlcActionClassInfoList* MrvActionClasses() { return g_classes; }
TPlcActionInfoList* MrvActions() { return g_actions; }
TPlcEnumValuesInfo* MrvEnumValues() { return g_enumValues; }

// Passes the three pointers by reference to the registration for the MirraneClasses module part.
// The getters above read them on each call, so ask again instead of keeping a list pointer.
void RegisterMrvCatalogueParts() {
  CatalogueParts::RegisterParts<TPlcActionClassInfoList, TPlcActionInfoList, TPlcEnumValuesInfo,
                                TMrvForeignCatalogue>(TModulePart::MirraneClasses, g_classes, g_actions,
                                                      g_enumValues, kMrvAll);
}

}  // namespace MrvPLC
