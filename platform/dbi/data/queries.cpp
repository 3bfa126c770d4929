#include "platform/dbi/data/queries.h"

#include <cctype>
#include <cstring>
#include <set>

#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/date_time_sql.h"
#include "platform/dbi/data/value_text.h"

namespace {

using Zantor::TZantorDateTime;
using Zantor::Text::DoubleToString;
using Zantor::Text::Int64ToString;

bool ListGiven(const int64_t* values, int32_t count) { return values != nullptr && count > 0; }

std::string SetCondition(const std::string& field, const std::set<int64_t>& values) {
  if (values.empty()) return {};
  const int64_t smallest = *values.begin();
  const int64_t largest = *values.rbegin();
  if (values.size() == 1) return field + "=" + Int64ToString(smallest);
  // Unsigned, so that the widest spans cannot overflow.
  if (uint64_t(largest) - uint64_t(smallest) + 1 == values.size()) {
    return field + " between[" + Int64ToString(smallest) + "," + Int64ToString(largest) + "]";
  }
  std::string text = field + " in(";
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it != values.begin()) text += ",";
    text += Int64ToString(*it);
  }
  return text + ")";
}

std::string Utf8(const char16_t* text) {
  return Zantor::WideToUtf8(text != nullptr ? std::u16string_view(text) : std::u16string_view());
}

// The text with each double quote doubled: an SQL string literal's content.
std::string LiteralPart(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// An XPath string literal of the text: between double quotes, between single
// quotes when it holds a double one, and when it holds both, the concat() of
// its pieces with each double quote between single quotes.
std::string XPathLiteral(const std::string& text) {
  if (text.find('"') == std::string::npos) return '"' + text + '"';
  if (text.find('\'') == std::string::npos) return '\'' + text + '\'';
  std::string out = "concat(";
  size_t start = 0;
  for (size_t quote = text.find('"'); start <= text.size(); quote = text.find('"', start)) {
    const size_t end = quote == std::string::npos ? text.size() : quote;
    if (end > start) out += '"' + text.substr(start, end - start) + "\",";
    if (quote == std::string::npos) break;
    out += "'\"',";
    start = quote + 1;
  }
  out.back() = ')';
  return out;
}

// An XML attribute name: a letter, "_", ":" or a byte of a longer UTF-8
// character first, then also digits, "-" and ".". Any other name would
// change the XPath expression it is written into.
bool IsAttributeName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t k = 0; k < name.size(); ++k) {
    const auto c = static_cast<unsigned char>(name[k]);
    const bool start = std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
    if (!(start || (k > 0 && (std::isdigit(c) || c == '-' || c == '.')))) return false;
  }
  return true;
}

std::string EntryCondition(const TMetaDataEntryFilter& filter) {
  const std::string name = Utf8(filter.Name);
  if (!IsAttributeName(name)) {
    throw Zantor::ZantorException("Metadata entry filter name not valid: " + LiteralPart(name), 0, 0);
  }
  const std::string value = Utf8(filter.Value);
  if (filter.Like != 0) {
    return "VCAData.Data.value(\"entry[@" + name + "][1]\",\"nvarchar(max)\") LIKE \"" + LiteralPart(value) + "\"";
  }
  return "VCAData.Data.exist(\"" + LiteralPart("entry[@" + name + "=" + XPathLiteral(value) + "]") + "\")=1";
}

std::string RectangleCondition(const TVcaQuery& query) {
  const std::string left = DoubleToString(query.Left);
  const std::string top = DoubleToString(query.Top);
  const std::string right = DoubleToString(query.Right);
  const std::string bottom = DoubleToString(query.Bottom);
  return "((VCAData.Xleft >= " + left + " and VCAData.Xright <= " + right + " and VCAData.Ytop >= " + top +
         " and VCAData.YBottom <= " + bottom + ")" + " or (VCAData.Xleft < " + right + " and VCAData.Xright > " +
         left + " and VCAData.Ytop < " + bottom + " and VCAData.Ybottom > " + top + "))";
}

std::string WithClause(const std::string& conditions) { return conditions.empty() ? "" : " with " + conditions; }

}  // namespace

std::string ListCondition(const std::string& field, const int64_t* values, int32_t count) {
  if (!ListGiven(values, count)) return {};
  return SetCondition(field, std::set<int64_t>(values, values + count));
}

std::string BitListCondition(const std::string& field, uint32_t mask) {
  if (mask == 0 || mask == 0xFFFFFFFFu) return {};
  std::set<int64_t> bits;
  for (int bit = 0; bit < 32; ++bit) {
    if (mask & (uint32_t(1) << bit)) bits.insert(bit);
  }
  return SetCondition(field, bits);
}

void AddCondition(std::string& list, const std::string& condition) {
  if (condition.empty()) return;
  if (!list.empty()) list += " and ";
  list += condition;
}

bool TimeGiven(const TZantorDateTime& time) {
  static const uint8_t kZero[sizeof(TZantorDateTime)] = {};
  return std::memcmp(&time, kZero, sizeof kZero) != 0;
}

std::string EventsStatement(const TZantorDateTime& from, const TZantorDateTime& to, const int64_t* channels,
                            int32_t channel_count, const int64_t* types, int32_t type_count) {
  std::string conditions;
  if (TimeGiven(from)) AddCondition(conditions, "UTC(Events.StopTime) >= " + Zantor::ToSqlText(from));
  if (TimeGiven(to)) AddCondition(conditions, "UTC(Events.StartTime) < " + Zantor::ToSqlText(to));
  AddCondition(conditions, ListCondition("Events.MediaChannels", channels, channel_count));
  AddCondition(conditions, ListCondition("Events.EventTypeID", types, type_count));
  return "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events" + WithClause(conditions);
}

std::string SamplesStatement(const TZantorDateTime& from, const TZantorDateTime& to, const int64_t* channels,
                             int32_t channel_count, uint32_t media_class_mask, uint32_t differential_type_mask) {
  std::string conditions;
  const bool has_from = TimeGiven(from);
  const bool has_to = TimeGiven(to);
  if (has_from && has_to) {
    conditions = "UTC(Samples.Time) between [" + Zantor::ToSqlText(from) + "," + Zantor::ToSqlText(to) + ")";
  } else if (has_to) {
    conditions = "UTC(Samples.Time) < " + Zantor::ToSqlText(to);
  } else if (has_from) {
    conditions = "UTC(Samples.Time) >= " + Zantor::ToSqlText(from);
  }
  AddCondition(conditions, ListCondition("Samples.ChannelID", channels, channel_count));
  AddCondition(conditions, BitListCondition("Samples.MediaClass", media_class_mask));
  AddCondition(conditions, BitListCondition("Samples.DifferentialType", differential_type_mask));
  return "select SampleID, Time from Samples" + WithClause(conditions);
}

std::string VcaStatement(const TVcaQuery& query, bool channel_only) {
  // Computed in 64 bits: DataClass 21474836 gives 2147483699.
  const int64_t lowest_kind = int64_t(query.DataClass) * 100;
  const std::string last_kind = Int64ToString(lowest_kind + 99);
  std::string with;
  if (TimeGiven(query.From)) AddCondition(with, "UTC(VCAData.EndTime) >= " + Zantor::ToSqlText(query.From));
  if (TimeGiven(query.To)) AddCondition(with, "UTC(VCAData.StartTime) < " + Zantor::ToSqlText(query.To));
  AddCondition(with, ListCondition("VCAData.ChannelID", query.Channels, query.ChannelCount));
  AddCondition(with, "VCAData.DataKind between [" + Int64ToString(lowest_kind) + "," + last_kind + "]");

  std::string statement;
  if (channel_only) {
    statement = "select ChannelID from VCAData" + WithClause(with);
  } else {
    std::string where;
    if (query.UseRectangle) AddCondition(where, RectangleCondition(query));
    if (query.Filters != nullptr) {
      for (int32_t i = 0; i < query.FilterCount; ++i) AddCondition(where, EntryCondition(query.Filters[i]));
    }
    statement = "select StartTime, EndTime, DataKind, ChannelID, XLeft, XRight, YTop, YBottom from VCAData";
    if (!where.empty()) statement += " where (" + where + ") or DataKind = " + last_kind;
    statement += WithClause(with);
  }
  Zantor::OutputDebugText(std::string("MetaDataMOS: Fetch=") + (query.Backward ? "Backward" : "Forward") +
                          ", SQLStatement = " + statement);
  return statement;
}
