/*
 * Presents an action's parameters as XML texts, reads and writes single ones by property name, and
 * lets caller-supplied resolvers complete the records they hold. No state is kept here: everything
 * works on the parameter map of the action passed in. GetProperty and SetProperty both translate
 * the name through PropertyParameterName, so they reach the same parameter. UpdateActionInfo walks
 * the action's catalogue entry instead of the map, because the domain that selects a resolver is
 * known only there.
 */
#include "platform/actions/exports/action_views.h"

#include <cstdint>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/model/parameter_setters.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

// These names are shared by the alias table, SetProperty and the two Windows client functions,
// which must agree on them.
constexpr const char16_t* kClientHost = u"ClientHost";
constexpr const char16_t* kClientType = u"ClientType";
constexpr const char16_t* kClientAccount = u"ClientAccount";

// Property names (lower case) and the parameters they stand for.
struct TPropertyAlias {
  std::u16string_view property;
  std::u16string_view parameter;
};
// The left column is compared with the result of MakeParameterKey, so a new entry must be written
// in that key form or it will never match.
constexpr TPropertyAlias kPropertyAliases[] = {
    {u"windows-user", kClientAccount},
    {u"windows-host", kClientHost},
    {u"client-type", kClientType},
    {u"mirrane-user", u"User1"},
    {u"mirrane-secondary-user", u"User2"},
    {u"special-service", u"SpecialService"},
};

// "&", "<" and ">" as references; double quotes stay.
std::u16string Escaped(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // One pass over the source, so the "&" of an inserted reference is not escaped again: "a<b"
  // becomes "a&lt;b".
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A copy of the value as WideString without enumeration code; empty when it has no text.
std::u16string XmlValueText(const TPlxParameterValue& value) {
  // ChangeType converts in place, so it runs on a copy and the action's own value keeps its type.
  TPlxParameterValue copy(value);
  std::u16string text;
  if (!copy.ChangeType(pvtWideString, 0) || !copy.AsText(text)) text.clear();
  return text;
}

// The value texts of the parameter list: numbers, GUIDs and rectangles as
// the text form writes them, the other types by their own rules.
std::u16string PropertyValueText(const TPlxParameterValue& value) {
  // Types without a case, data sets among them, give an empty text, which ActionProperties still
  // writes as an empty value element.
  switch (value.Type()) {
    case pvtBool:
    case pvtInt32:
    case pvtInt64:
    case pvtDouble:
    case pvtGuid:
    case pvtRect:
      return TextFormValue(value);
    case pvtWideString: {
      std::u16string text;
      value.AsText(text);
      return text;
    }
    case pvtDateTime: {
      // The default mode: the local date and time without the bias.
      std::u16string text;
      value.AsText(text);
      // Without " GMT" find returns npos, and substr then keeps the whole text.
      return text.substr(0, text.find(u" GMT"));
    }
    case pvtEventType: {
      // Zeroed first because the getter's result is not checked; the text is then made from an
      // empty record at worst.
      TEventTypeID event_type{};
      value.GetEventType(event_type);
      return EventTypePropertyText(event_type);
    }
    case pvtMediaChannel: {
      TMediaChannelID channel{};
      value.GetMediaChannel(channel);
      // Only the channel's number is shown; the rest of the record does not appear in the property
      // list.
      return DecimalFormText(channel.number);
    }
    case pvtResource: {
      TResourceID resource{};
      value.GetResource(resource);
      return ResourcePropertyText(resource);
    }
    default:
      return u"";
  }
}

// Null stands both for a missing parameter and for one without a wide text, so callers cannot tell
// the two apart. The text is not copied here.
const char16_t* TextOf(const TPlxParameter* parameter) {
  const char16_t* text = nullptr;
  return parameter != nullptr && parameter->Value().AsTextW(text) ? text : nullptr;
}

// Besides the blank this takes the codes 9 to 13, which are tab, line feed, vertical tab, form
// feed and carriage return.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// 99 lies above every base in use, so the test "less than base" also stops at characters that are
// no digits. An "f" gives 15, a digit in base 16 but not in 8 or 10.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

}  // namespace

std::u16string ActionXml(const TPlxAction& action) {
  // An action without parameters is written without its name.
  if (action.Parameters().Count() == 0) return u"<action />";
  std::u16string xml = u"<action name=\"";
  xml += const_cast<TPlxAction&>(action).GetActionName();
  xml += u"\">";
  action.Parameters().ForEachEntry([&](const std::u16string& key, const TPlxParameter& parameter) {
    xml += u"  <property ";
    xml += key;
    xml += u"=\"";
    xml += Escaped(XmlValueText(parameter.Value()));
    xml += u"\">";
  });
  return xml;
}

// Uses the parameter's own name, where ActionXml writes the map key, and PropertyValueText, so the
// same value can read differently in the two texts. Lines end in CR LF, except after the closing
// tag.
std::u16string ActionProperties(const TPlxAction& action) {
  if (action.Parameters().Count() == 0) return u"<properties />";
  std::u16string xml = u"<properties>\r\n";
  action.Parameters().ForEachEntry([&](const std::u16string&, const TPlxParameter& parameter) {
    xml += u"  <property>\r\n    <name>";
    xml += Escaped(parameter.Name());
    xml += u"</name>\r\n    <value>";
    xml += Escaped(PropertyValueText(parameter.Value()));
    xml += u"</value>\r\n  </property>\r\n";
  });
  xml += u"</properties>";
  return xml;
}

// Matching is done on the key form: a property whose key is "windows-host" gives "ClientHost". A
// name that is not in the table comes back as its key, not in the caller's spelling.
std::u16string PropertyParameterName(std::u16string_view property) {
  std::u16string key = MakeParameterKey(property);
  for (const TPropertyAlias& alias : kPropertyAliases) {
    if (key == alias.property) return std::u16string(alias.parameter);
  }
  return key;
}

const char16_t* GetProperty(const TPlxAction& action, std::u16string_view property) {
  return TextOf(action.Parameters().Find(PropertyParameterName(property)));
}

void SetProperty(TPlxAction& action, std::u16string_view property, std::u16string_view value) {
  const std::u16string name = PropertyParameterName(property);
  // Compares contents, not addresses, since the left side is a string object. The client type is
  // the one property stored as an enumeration number; the others are stored as text.
  if (name == kClientType) {
    SetEnumParameter(action.Parameters(), name, ReadClientTypeText(value), kEnumPlcClientType);
    return;
  }
  TPlxParameterValue text;
  text.SetString(value);
  action.Parameters().Set(name, text);
}

// Reads a number in the manner of strtol with base 0: " -0x1F" gives -31, "010" gives 8 and
// "12abc" gives 12. Text without digits gives 0, and values out of range are clamped, so no input
// is reported as an error.
int32_t ReadClientTypeText(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  // Takes one sign at most and steps past it. Blanks are not skipped again, so "- 5" gives 0.
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int base = 10;
  if (at < text.size() && text[at] == u'0') {
    // The prefix counts only when a hexadecimal digit follows. "0xg" is therefore read in base 8:
    // the 0 is taken, the "x" ends the loop and the result is 0.
    const bool hexadecimal = at + 2 < text.size() && (text[at + 1] == u'x' || text[at + 1] == u'X') &&
                             DigitValue(text[at + 2]) < 16;
    base = hexadecimal ? 16 : 8;
    // Skips "0x"; in base 8 the leading 0 stays, as it adds nothing to the value.
    if (hexadecimal) at += 2;
  }
  // 2147483648, the magnitude of INT32_MIN and one more than INT32_MAX.
  constexpr uint64_t kLimit = uint64_t(INT32_MAX) + 1;
  uint64_t magnitude = 0;
  for (; at < text.size() && DigitValue(text[at]) < base; ++at) {
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[at]));
    // Holds the magnitude just above the limit while the remaining digits are consumed. The next
    // step is then at most 2147483649 * 16 + 15, so 64 bits cannot overflow however long the text
    // is.
    if (magnitude > kLimit) magnitude = kLimit + 1;
  }
  // The limit itself is answered before the cast, because 2147483648 does not fit an int32_t.
  // "-2147483648" thus gives INT32_MIN exactly, and "2147483648" gives INT32_MAX.
  if (negative) return magnitude >= kLimit ? INT32_MIN : -static_cast<int32_t>(magnitude);
  return magnitude >= kLimit ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// The outputs are filled one by one in the order host, type, account. On false the ones before the
// missing parameter have already been overwritten, so a caller should use them only on true.
bool GetWindowsClientInfo(const TPlxAction& action, const char16_t*& host, int32_t& client_type,
                          const char16_t*& account) {
  const TPlxParameterMap& parameters = action.Parameters();
  const TPlxParameter* host_parameter = parameters.Find(kClientHost);
  if (host_parameter == nullptr) return false;
  host = TextOf(host_parameter);
  const TPlxParameter* type_parameter = parameters.Find(kClientType);
  if (type_parameter == nullptr) return false;
  // A client type that does not read as a number counts as 0 and is no failure; only a missing
  // parameter is.
  if (!type_parameter->Value().AsInt32(client_type)) client_type = 0;
  const TPlxParameter* account_parameter = parameters.Find(kClientAccount);
  if (account_parameter == nullptr) return false;
  account = TextOf(account_parameter);
  return true;
}

void UpdateWindowsClientInfo(TPlxAction& action, const char16_t* host, int32_t client_type, const char16_t* account) {
  TPlxParameterMap& parameters = action.Parameters();
  parameters.SetString(kClientHost, host);
  // Stores the number with the same enumeration code as SetProperty does, so both ways of setting
  // the client type leave the same kind of value.
  SetEnumParameter(parameters, kClientType, client_type, kEnumPlcClientType);
  parameters.SetString(kClientAccount, account);
}

namespace {

// The resolver slot of a MediaChannel parameter's domain, or null.
auto ChannelSlot(const TPlxActionInfoResolvers& resolvers, int32_t domain) -> decltype(resolvers.VideoInput) {
  // PTZ heads and audio inputs share the video input's resolver. Null comes back for an unknown
  // domain as well as for a slot the caller left empty, and the caller skips both alike.
  switch (domain) {
    case pdVideoInput:
    case pdPTZHead:
    case pdAudioInput:
      return resolvers.VideoInput;
    case pdVideoOutput:
      return resolvers.VideoOutput;
    case pdInputContact:
      return resolvers.InputContact;
    case pdOutputContact:
      return resolvers.OutputContact;
    default:
      return nullptr;
  }
}

bool IsResolvedResource(int32_t domain) {
  return domain == pdTimeRange || domain == pdABDestination || domain == pdABSchedule || domain == pdABSource;
}

// These resources are resolved together with a camera, so UpdateActionInfo sets them aside instead
// of offering them in its loop.
bool IsParameterSet(int32_t domain) {
  return domain == pdADParameterSet || domain == pdVMDParameterSet || domain == pdSVParameterSet;
}

// Offers one parameter's record to a resolver: `read` fills the record from a
// copy of the value (its names point into the copy, which outlives the call),
// `offer` calls the resolver, `store` writes an accepted record back into the
// parameter if it is still there. A value that does not read as the record is
// not offered. False when the resolver refused.
template <class Record, class Read, class Call, class Store>
bool Offer(TPlxAction& action, const std::u16string& name, Read read, Call offer, Store store) {
  const TPlxParameter* held = action.Parameters().Find(name);
  if (held == nullptr) return true;
  const TPlxParameterValue copy(held->Value());
  Record record{};
  if (!(copy.*read)(record)) return true;
  // A refusal leaves the parameter as it was; whatever the resolver wrote into the record is
  // dropped.
  if (!offer(record)) return false;
  // Looked up afresh because the resolver runs foreign code that may have changed the action,
  // after which `held` could point to a parameter that is gone.
  if (TPlxParameter* again = action.Parameters().Find(name)) (again->Value().*store)(record);
  return true;
}

}  // namespace

bool UpdateActionInfo(TPlxAction& action, void* context, const TPlxActionInfoResolvers* resolvers) {
  const TPlxActionInternalInfo* entry = action.Entry();
  // Without a catalogue entry no domains are known, so there is nothing to resolve and that counts
  // as success.
  if (entry == nullptr) return true;
  // Works on a copy of the table; a null table becomes one of empty slots, so the tests below need
  // no separate null case.
  const TPlxActionInfoResolvers slots = resolvers != nullptr ? *resolvers : TPlxActionInfoResolvers{};
  // Collects refusals without stopping: if the first of two records is refused and the second
  // accepted, the second is still stored and the result is false.
  bool resolved = true;
  std::u16string parameter_set;
  int32_t parameter_set_domain = 0;
  std::u16string camera;
  for (const TPlxParameterInternalInfo& parameter : entry->Parameters()) {
    const std::u16string& name = parameter.NameW();
    // The entry lists what the action may carry; parameters this action lacks are passed over, not
    // created.
    if (!action.Parameters().Has(name)) continue;
    const int32_t domain = parameter.Domain();
    switch (parameter.ValueType()) {
      case pvtResource:
        if (IsParameterSet(domain)) {
          // Only remembered here, since the camera may come later in the entry's list. With
          // several parameter sets the last one listed is used.
          parameter_set = name;
          parameter_set_domain = domain;
        } else if (IsResolvedResource(domain) && slots.Resource != nullptr) {
          resolved &= Offer<TResourceID>(
              action, name, &TPlxParameterValue::GetResource,
              [&](TResourceID& record) { return slots.Resource(context, domain, &record) != 0; },
              &TPlxParameterValue::SetResource);
        }
        break;
      case pvtEventType:
        if (slots.EventType != nullptr) {
          resolved &= Offer<TEventTypeID>(
              action, name, &TPlxParameterValue::GetEventType,
              [&](TEventTypeID& record) { return slots.EventType(context, &record) != 0; },
              &TPlxParameterValue::SetEventType);
        }
        break;
      case pvtMediaChannel: {
        // Noted even when no resolver takes the channel, as its id is needed after the loop. The
        // last matching parameter wins.
        if (domain == pdVideoInput || domain == pdPTZHead || domain == pdAudioInput) camera = name;
        const auto slot = ChannelSlot(slots, domain);
        if (slot != nullptr) {
          resolved &= Offer<TMediaChannelID>(
              action, name, &TPlxParameterValue::GetMediaChannel,
              [&](TMediaChannelID& record) { return slot(context, &record) != 0; },
              &TPlxParameterValue::SetMediaChannel);
        }
        break;
      }
      default:
        break;
    }
  }
  // The parameter set goes with the id of the camera as resolved above.
  if (parameter_set.empty() || camera.empty() || slots.ParameterSet == nullptr) return resolved;
  TMediaChannelID channel{};
  // Read from the map again, so that an id changed by a resolver in the loop is the one used. A
  // value that is no channel skips the parameter set without counting as a refusal.
  if (!action.Parameters().GetMediaChannel(camera, channel)) return resolved;
  // The resolver gets the address of this local, so a change it makes to the id does not reach the
  // camera parameter.
  int64_t channel_id = channel.id;
  // Run as its own statement, so the parameter set is offered even when an earlier record was
  // refused.
  const bool accepted = Offer<TResourceID>(
      action, parameter_set, &TPlxParameterValue::GetResource,
      [&](TResourceID& record) { return slots.ParameterSet(context, parameter_set_domain, &record, &channel_id) != 0; },
      &TPlxParameterValue::SetResource);
  return accepted && resolved;
}

}  // namespace PlxPLC
