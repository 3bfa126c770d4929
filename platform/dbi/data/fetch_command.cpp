#include "platform/dbi/data/fetch_command.h"

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/include/PlxDBI.h"

void TSQLFetchCommandBaseParams::SetLimits(const TPlxFetchParams* params, bool backward) {
  const TPlxFetchParams given = params != nullptr ? *params : TPlxFetchParams{};
  MaxRecords = given.MaxRecords != 0 ? given.MaxRecords : kDefaultMaxRecords;
  MaxBytes = given.MaxBytes != 0 ? given.MaxBytes : kNoLimit;
  MaxTime = given.MaxTime != 0 ? given.MaxTime : kNoLimit;
  MinRecords = given.MinRecords;
  MinBytes = given.MinBytes;
  MinTime = given.MinTime;
  const int32_t step = given.Step > 0 ? given.Step : 1;
  Step = backward ? -step : step;
}

void TSQLFetchCommandBaseParams::AssignStatement(int32_t encoding, const void* text) {
  switch (encoding) {
    case kStatementUtf8:
      Statement = text != nullptr ? static_cast<const char*>(text) : "";
      return;
    case kStatementAnsi:
      Statement = text != nullptr ? Zantor::WideToUtf8(Zantor::AnsiToWide(static_cast<const char*>(text))) : "";
      return;
    case kStatementUtf16:
      Statement = text != nullptr ? Zantor::WideToUtf8(static_cast<const char16_t*>(text)) : "";
      return;
    default:
      Zantor::ThrowInvalidParameter("Encoding", "TSQLFetchCommandBaseParams::AssignStatement");
  }
}

void TSQLFetchCommandBaseParams::SetPosition(const TPlxBookmark& bookmark) {
  Position.clear();
  if (!bookmark.IsSet()) return;
  if (bookmark.Size < 0) RaiseEDBI(kTextInvalidBookmark, kInvalidBookmark);
  const auto* bytes = static_cast<const uint8_t*>(bookmark.Bookmark);
  Position.assign(bytes, bytes + bookmark.Size);
}

TPlxBookmark TSQLFetchCommandBaseParams::PositionBookmark() const {
  if (Position.empty()) return {};
  return TPlxBookmark{static_cast<int32_t>(Position.size()), Position.data()};
}
