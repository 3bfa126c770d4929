#include "platform/actions/model/text_form.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"
#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_grammar.h"
#include "platform/actions/model/text_scanner.h"
#include "platform/actions/model/value_texts.h"

// The text form, one line:
//   [prefix] name " (" record {", " record} ")"
// prefix "@ " for classes 2 and 4, "? " for 5, "! " for 6, none for 1 and 3;
// a name is bare when the whole of it is an identifier, else between double
// quotes; a record is its name, ": " and its value:
//   Bool "1" or "0"; Int32 and Int64 signed decimal; Double DoubleFormText;
//   WideString "text"; DateTime "2024/03/05 12:00:00,000 GMT+01:00";
//   Guid "00112233-4455-6677-8899-aabbccddeeff";
//   EventType { id, "name" }, or "name" when the id is 0;
//   MediaChannel { id, number, "name" }, or the number alone when the id is 0
//   and the name empty; Resource "name" when the GUID is zero, else
//   { "guid", "name" }; Rect { left, top, right, bottom };
//   DataSet { { 1, 2, 3, 4, 5, "a" }, ... } ("{  }" when empty); else unknown.
// Nothing is escaped.

namespace PlxPLC {

namespace {

// The groups of the scanner's matches over one text.
class TGroups {
 public:
  TGroups(const std::wstring& text, const TTextMatch& match) : text_(text), match_(match) {}
  bool Has(int index) const {
    const TTextGroup& group = match_.groups[static_cast<size_t>(index)];
    return group.matched && group.to > group.from;
  }
  std::wstring_view View(int index) const {
    if (!Has(index)) return {};
    const TTextGroup& group = match_.groups[static_cast<size_t>(index)];
    return std::wstring_view(text_).substr(group.from, group.to - group.from);
  }
  wchar_t First(int index) const { return text_[match_.groups[static_cast<size_t>(index)].from]; }

 private:
  const std::wstring& text_;
  const TTextMatch& match_;
};

void WriteName(std::u16string& text, std::u16string_view name) {
  const std::wstring wide = RegexTextFromUtf16(name).text;
  if (!name.empty() && MatchesWhole(TextGrammar().identifier, wide)) {
    text += name;
  } else {
    text += QuotedFormText(name);
  }
}

bool IsZero(const TPlxGuid& guid) {
  static constexpr TPlxGuid kZero{};
  return std::memcmp(&guid, &kZero, sizeof guid) == 0;
}

// strtoll with base 0 (a leading 0 makes the digits octal), saturated.
int64_t ReadNumber(std::wstring_view digits, bool* out_of_range = nullptr) {
  const std::string text(digits.begin(), digits.end());
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 0);
  if (out_of_range) *out_of_range = errno == ERANGE;
  return value;
}

// A long of the original: 32 bits, saturated.
int32_t ReadLong(std::wstring_view digits) {
  const int64_t value = ReadNumber(digits);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double ReadReal(std::wstring_view digits) { return ReadDoubleText(std::string(digits.begin(), digits.end())); }

// Tags that hold a double quote, with their copies in single quotes.
struct TTag {
  std::wstring tag;
  std::wstring copy;
};

std::vector<TTag> ProtectTags(std::wstring& text) {
  std::vector<TTag> noted;
  if (text.find(L'<') == std::wstring::npos || text.find(L'>') == std::wstring::npos) return noted;
  const boost::wregex& tag = TextGrammar().tag;
  for (boost::wsregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it) {
    std::wstring found = it->str(0);
    if (found.find(L'"') == std::wstring::npos) continue;
    std::wstring copy = found;
    for (wchar_t& c : copy) {
      if (c == L'"') c = L'\'';
    }
    noted.push_back({std::move(found), std::move(copy)});
  }
  for (const TTag& t : noted) {
    const size_t at = text.find(t.tag);
    if (at != std::wstring::npos) text.replace(at, t.tag.size(), t.copy);
  }
  return noted;
}

void RestoreTags(std::wstring& text, std::vector<TTag>& noted) {
  for (auto it = noted.begin(); it != noted.end();) {
    const size_t at = text.find(it->copy);
    if (at == std::wstring::npos) {
      ++it;
      continue;
    }
    text.replace(at, it->copy.size(), it->tag);
    it = noted.erase(it);
  }
}

// A string value: a GUID or date text becomes that type.
void ReadStringValue(std::wstring text, std::vector<TTag>& noted, TPlxParameterValue& value) {
  const TPlxTextGrammar& grammar = TextGrammar();
  if (text.size() == kTextGuidLength && MatchesWhole(grammar.guid_shape, text)) {
    Zantor::Guid guid;
    Zantor::StrToGuid(Utf16FromRegex(text).c_str(), guid);
    value.SetGuid(std::bit_cast<TPlxGuid>(guid));
  } else if (text.size() == kTextDateTimeLength && MatchesWhole(grammar.date_shape, text)) {
    Zantor::TZantorDateTime time;
    time.SetFromString(Zantor::WideToUtf8(Utf16FromRegex(text)));
    value.SetDateTime(time);
  } else {
    RestoreTags(text, noted);
    value.SetString(Utf16FromRegex(text));
  }
}

TPlxParameterValue ReadValue(const TGroups& m, std::vector<TTag>& noted) {
  TPlxParameterValue value;
  if (m.Has(kParameterInteger)) {
    bool out_of_range = false;
    const int64_t number = ReadNumber(m.View(kParameterInteger), &out_of_range);
    if (out_of_range || number < INT32_MIN || number > INT32_MAX) {
      value.SetInt64(number);
    } else {
      value.SetInt32(static_cast<int32_t>(number));
    }
  } else if (m.Has(kParameterReal)) {
    value.SetDouble(ReadReal(m.View(kParameterReal)));
  } else if (m.Has(kParameterString)) {
    ReadStringValue(std::wstring(m.View(kParameterString)), noted, value);
  } else if (m.Has(kParameterRect)) {
    int16_t fields[4];
    for (int i = 0; i < 4; ++i) {
      fields[i] =
          static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(ReadLong(m.View(kParameterRect + i)))));
    }
    value.SetRect(TPlcRect{fields[0], fields[1], fields[2], fields[3]});
  } else if (m.Has(kParameterChannelNumber)) {
    const std::u16string name = Utf16FromRegex(m.View(kParameterChannelName));
    value.SetMediaChannel(TMediaChannelID{ReadNumber(m.View(kParameterChannelId)), name.c_str(),
                                          ReadLong(m.View(kParameterChannelNumber))});
  } else if (m.Has(kParameterEventId)) {
    const std::u16string name = Utf16FromRegex(m.View(kParameterEventName));
    value.SetEventType(TEventTypeID{ReadNumber(m.View(kParameterEventId)), name.c_str()});
  } else if (m.Has(kParameterResourceGuid)) {
    const std::wstring_view guid_text = m.View(kParameterResourceGuid);
    TResourceID resource{};
    if (guid_text.size() == kTextGuidLength && MatchesWhole(TextGrammar().guid_shape, guid_text)) {
      Zantor::Guid guid;
      Zantor::StrToGuid(Utf16FromRegex(guid_text).c_str(), guid);
      resource.id = std::bit_cast<TPlxGuid>(guid);
    }
    const std::u16string name = Utf16FromRegex(m.View(kParameterResourceName));
    resource.name = name.c_str();
    value.SetResource(resource);
  } else if (m.Has(kParameterItemList)) {
    const TPlxDataSetRecords records =
        DataSetFromText(Utf16FromRegex(m.View(kParameterItemList)), TDataSetTextForm::Bracketed);
    value.SetDataSet(records.Data(), static_cast<int32_t>(records.Count()));
  } else {
    value.SetString(u"");
  }
  return value;
}

// The catalogue's type and code for a parameter the entry lists; kept as read when refused.
void Coerce(const TPlxActionInternalInfo* entry, const std::u16string& name, TPlxParameterValue& value) {
  if (entry == nullptr) return;
  const std::u16string key = MakeParameterKey(name);
  for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
    if (listed.Key() != key) continue;
    TPlxParameterValue converted = value;
    if (converted.ChangeType(listed.ValueType(), listed.EnumType())) value = converted;
    return;
  }
}

int32_t ClassOfPrefix(const TGroups& header) {
  if (!header.Has(kHeaderPrefix)) return kClassAction;
  switch (header.First(kHeaderPrefix)) {
    case kTextPrefixMatchAction:
      return kClassMatchAction;
    case kTextPrefixQueryText:
      return kClassQueryText;
    default:
      return kClassAnswerText;
  }
}

// The parse over `input`; `consumed` in the units of its offsets.
TPlxAction* Parse(const TPlxRegexText& input, int32_t filter, bool owned, int32_t* consumed) {
  if (consumed) *consumed = 0;
  std::wstring text = input.text;
  std::vector<TTag> noted = ProtectTags(text);

  const TPlxTextScanner scanner(text);
  TTextMatch header_match;
  if (!scanner.Header(header_match)) return nullptr;
  const TGroups header(text, header_match);
  const std::wstring_view name_text =
      header.Has(kHeaderIdentifier) ? header.View(kHeaderIdentifier) : header.View(kHeaderQuoted);
  if (name_text.empty()) return nullptr;
  const std::u16string name = Utf16FromRegex(name_text);
  const int32_t message_class = ClassOfPrefix(header);

  std::unique_ptr<TPlxAction> action;
  TPlxMatchAction* match_action = nullptr;
  if (message_class == kClassAction && AcceptsClass(filter, kClassAction)) {
    action = std::make_unique<TPlxAction>(name, owned);
  } else if (message_class == kClassMatchAction && AcceptsClass(filter, kClassMatchAction)) {
    match_action = new TPlxMatchAction(name, owned);
    action.reset(match_action);
  } else {
    return nullptr;
  }

  size_t at = header_match.end;
  TTextMatch parameter;
  while (scanner.Parameter(at, parameter)) {
    at = parameter.end;
    const TGroups m(text, parameter);
    const std::u16string parameter_name =
        Utf16FromRegex(m.Has(kParameterIdentifier) ? m.View(kParameterIdentifier) : m.View(kParameterQuoted));
    TPlxParameterValue value = ReadValue(m, noted);
    Coerce(action->Entry(), parameter_name, value);
    if (match_action && MakeParameterKey(parameter_name) == kDescriptionKey) {
      match_action->SetDescriptionParameter(TPlxParameter(parameter_name, value));
    } else {
      action->Parameters().Set(parameter_name, value);
    }
  }

  size_t end = 0;
  if (!scanner.End(at, end)) return nullptr;
  if (consumed) *consumed = static_cast<int32_t>(input.offsets[end]);
  return action.release();
}

// Objects that look like the recording product's are made again from what its
// library makes of the caller's text, or not at all.
TPlxAction* ForeignRoute(TPlxAction* action, std::u16string_view caller_text, int32_t filter, bool owned,
                         int32_t* consumed) {
  if (action == nullptr || !IsForeignAction(*action)) return action;
  delete action;
  if (consumed) *consumed = 0;
  std::u16string platform_text;
  if (!ForeignForms().TextToText(caller_text, platform_text)) return nullptr;
  return ParseTextMessage(platform_text, filter, owned, consumed);
}

}  // namespace

std::u16string QuotedFormText(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

std::u16string DecimalFormText(int64_t value) { return Zantor::AnsiToWide(std::to_string(value)); }

std::u16string GuidFormText(const TPlxGuid& guid) {
  return Zantor::GuidToWideString(std::bit_cast<Zantor::Guid>(guid), false);
}

std::u16string DoubleFormText(double value) {
  std::u16string text = DoubleToText(value);
  if (!text.empty() && text.back() == u'.') text.pop_back();
  const size_t exponent = text.find(u'e');
  if (exponent != std::u16string::npos && exponent > 0 && text[exponent - 1] == u'.') text.insert(exponent, u"0");
  return text;
}

std::u16string TextFormValue(const TPlxParameterValue& value) {
  switch (value.Type()) {
    case pvtBool: {
      bool on = false;
      value.AsBool(on);
      return on ? u"1" : u"0";
    }
    case pvtInt32:
    case pvtInt64: {
      int64_t number = 0;
      value.AsInt64(number);
      return DecimalFormText(number);
    }
    case pvtDouble: {
      double number = 0.0;
      value.AsDouble(number);
      return DoubleFormText(number);
    }
    case pvtWideString:
    case pvtDateTime:
    case pvtGuid: {
      std::u16string text;
      value.AsText(text);
      return QuotedFormText(text);
    }
    case pvtEventType: {
      TEventTypeID event_type{};
      value.GetEventType(event_type);
      if (event_type.id == 0) return QuotedFormText(event_type.name);
      return kTextTupleOpen + DecimalFormText(event_type.id) + kTextSeparator + QuotedFormText(event_type.name) +
             kTextTupleClose;
    }
    case pvtMediaChannel: {
      TMediaChannelID channel{};
      value.GetMediaChannel(channel);
      if (channel.id == 0 && channel.name[0] == u'\0') return DecimalFormText(channel.number);
      return kTextTupleOpen + DecimalFormText(channel.id) + kTextSeparator + DecimalFormText(channel.number) +
             kTextSeparator + QuotedFormText(channel.name) + kTextTupleClose;
    }
    case pvtResource: {
      TResourceID resource{};
      value.GetResource(resource);
      if (IsZero(resource.id)) return QuotedFormText(resource.name);
      return kTextTupleOpen + QuotedFormText(GuidFormText(resource.id)) + kTextSeparator +
             QuotedFormText(resource.name) + kTextTupleClose;
    }
    case pvtRect: {
      TPlcRect rect{};
      value.GetRect(rect);
      return RectToText(rect);
    }
    case pvtDataSet: {
      const TPlcDataSetRecord* records = nullptr;
      int32_t count = 0;
      value.GetDataSet(records, count);
      return DataSetToText(records, static_cast<size_t>(count), TDataSetTextForm::Bracketed);
    }
    default:
      return kTextUnknownValue;
  }
}

std::vector<const TPlxParameter*> TextFormOrder(const TPlxAction& action) {
  std::vector<const TPlxParameter*> order;
  if (const TPlxParameter* description = action.DescriptionRecord()) order.push_back(description);
  std::set<std::u16string> written;
  if (const TPlxActionInternalInfo* entry = action.Entry()) {
    for (const TPlxParameterInternalInfo& listed : entry->Parameters()) {
      const TPlxParameter* parameter = action.Parameters().Find(listed.NameW());
      if (parameter != nullptr && written.insert(listed.Key()).second) order.push_back(parameter);
    }
  }
  action.Parameters().ForEachEntry([&](const std::u16string& key, const TPlxParameter& parameter) {
    if (!written.count(key)) order.push_back(&parameter);
  });
  return order;
}

void WriteTextMessage(TPlxTextWriter& writer, const TPlxAction& action) {
  std::u16string& text = writer.text;
  text.reserve(text.size() + kTextReserve);
  switch (action.MessageClass()) {
    case kClassForeignMatchAction:
    case kClassMatchAction:
      text += kPrefixMatchAction;
      break;
    case kClassQueryText:
      text += kPrefixQueryText;
      break;
    case kClassAnswerText:
      text += kPrefixAnswerText;
      break;
    default:
      break;
  }
  WriteName(text, action.Name());
  text += kTextOpen;
  for (const TPlxParameter* parameter : TextFormOrder(action)) {
    if (!writer.first) text += kTextSeparator;
    writer.first = false;
    WriteName(text, parameter->Name());
    text += kTextNameEnd;
    text += TextFormValue(parameter->Value());
  }
  text += kTextClose;
}

TPlxAction* ParseTextMessage(std::u16string_view text, int32_t filter, bool owned, int32_t* consumed) {
  return Parse(RegexTextFromUtf16(text), filter, owned, consumed);
}

TPlxAction* ReadTextMessage(const char16_t* text, int32_t length, int32_t filter, bool owned, int32_t* consumed) {
  const std::u16string_view source(text ? text : u"", text && length > 0 ? static_cast<size_t>(length) : 0);
  TPlxAction* action = Parse(RegexTextFromUtf16(source), filter, owned, consumed);
  return ForeignRoute(action, source, filter, owned, consumed);
}

TPlxAction* ReadTextMessageA(const char* text, int32_t bytes, int32_t filter, bool owned, bool, int32_t* consumed) {
  const std::string_view source(text ? text : "", text && bytes > 0 ? static_cast<size_t>(bytes) : 0);
  const TPlxRegexText input = RegexTextFromUtf8(source);
  TPlxAction* action = Parse(input, filter, owned, consumed);
  if (action == nullptr || !IsForeignAction(*action)) return action;
  // The recording product's library takes the caller's bytes as UTF-8.
  return ForeignRoute(action, Utf16FromRegex(input.text), filter, owned, consumed);
}

}  // namespace PlxPLC
