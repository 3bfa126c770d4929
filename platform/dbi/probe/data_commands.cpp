// Commands of the small value conversions.
#include <iostream>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/date_time_sql.h"
#include "platform/dbi/data/paths.h"
#include "platform/dbi/data/record_number.h"
#include "platform/dbi/data/value_text.h"

namespace zantor_probe {

namespace {

// convert <kind> <value>: int64, uint8, double, intw, record (TDbeInt48),
// sqltext / filetime / localfiletime (UTC milliseconds since 1601, optional
// bias), addspan <milliseconds> <span>, trailing, filedir.
void Convert(const Args& args) {
  NeedArgs(args, 2);
  const std::string& kind = args[0];
  const std::string& value = args[1];
  auto date_time = [&] {
    return Zantor::TZantorDateTime(ToInt(value), static_cast<int16_t>(args.size() > 2 ? ToInt(args[2]) : 0));
  };
  if (kind == "int64") {
    std::cout << Zantor::Text::Int64ToString(ToInt(value)) << "\n";
  } else if (kind == "uint8") {
    std::cout << Zantor::Text::UInt8ToString(static_cast<uint8_t>(ToUInt(value))) << "\n";
  } else if (kind == "double") {
    std::cout << Zantor::Text::DoubleToString(std::stod(value)) << "\n";
  } else if (kind == "intw") {
    std::cout << Zantor::WideToUtf8(Zantor::Text::IntToWideString(static_cast<int32_t>(ToInt(value)))) << "\n";
  } else if (kind == "record") {
    std::cout << TDbeInt48(ToInt(value)).Value() << "\n";
  } else if (kind == "sqltext") {
    std::cout << Zantor::ToSqlText(date_time()) << "\n";
  } else if (kind == "filetime" || kind == "localfiletime") {
    std::cout << Zantor::ToFileTime(date_time(), kind == "filetime") << "\n";
  } else if (kind == "addspan") {
    NeedArgs(args, 3);
    std::cout << Zantor::AddSpan(Zantor::TZantorDateTime(ToInt(value), 0), ToInt(args[2])).UTCMilliseconds()
              << "\n";
  } else if (kind == "trailing") {
    std::cout << Zantor::WideToUtf8(Zantor::IncludeTrailingBackslash(Zantor::Utf8ToWide(value).c_str())) << "\n";
  } else if (kind == "filedir") {
    std::cout << Zantor::WideToUtf8(Zantor::ExtractFileDir(Zantor::Utf8ToWide(value))) << "\n";
  } else {
    throw UsageError("unknown kind: " + kind);
  }
}

const Command kCommands[] = {
    {"convert",
     "int64|uint8|double|intw|record|trailing|filedir <value> | sqltext|filetime|localfiletime <ms> [bias] | "
     "addspan <ms> <span>",
     Convert},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
