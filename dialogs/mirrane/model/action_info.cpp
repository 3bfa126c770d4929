#include "dialogs/mirrane/model/action_info.h"

#include <algorithm>

#include "dialogs/mirrane/match_action_bytes.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/message_entries.h"
#include "dialogs/mirrane/model/plain_records.h"

namespace MrvPLC {

TPlcParameterInfo::TPlcParameterInfo(const TMrvParameterPlainInfo& record) : value(record), names(record) {}

TPlcActionInfo::TPlcActionInfo(const TMrvActionPlainInfo& record)
    : classNumber(record.ClassCode), code(record.ActionCode), names(record) {
  const std::vector<TMrvParameterPlainInfo> records = EnumeratedRecords<TMrvParameterPlainInfo>(
      MrvAct_GetNumberOfActionParameters(code),
      [&](TMrvParameterPlainInfo* out, uint32_t n) { return MrvAct_EnumerateActionParameters(out, n, code); });
  parameters.reserve(records.size());
  for (const TMrvParameterPlainInfo& parameter : records) parameters.emplace_back(parameter);
}

bool TPlcActionInfo::ReadFromMatchAction(MRVACTIONHANDLE match) {
  std::vector<uint8_t> bytes;
  const int32_t count = StoreMatchActionToBytes(match, bytes);
  const size_t size = count > 0 ? std::min(static_cast<size_t>(count), bytes.size()) : 0;
  CInternalDlgsMessageBuffer buffer(bytes.data(), size);
  return ReadFromMessageBuffer(buffer);
}

bool TPlcActionInfo::ReadFromMessageBuffer(CInternalDlgsMessageBuffer& buffer) {
  int32_t read_code = kNoActionCode;
  bool with_comment = false;
  const char16_t* text = nullptr;
  ReadActionInfoEntry(buffer, &read_code, &with_comment, &text);
  if (read_code != code) return false;
  comment = text != nullptr ? CopyWideText(text) : std::u16string();
  for (TPlcParameterInfo& parameter : parameters) parameter.value.ReadFromBuffer(buffer, parameter.set);
  return buffer.Valid();
}

void TPlcActionInfo::WriteToMessageBuffer(CInternalDlgsMessageBuffer& buffer) const {
  WriteActionInfoEntry(buffer, code, !comment.empty(), comment.c_str());
  for (const TPlcParameterInfo& parameter : parameters) parameter.value.WriteToBuffer(buffer, parameter.set);
}

MRVACTIONHANDLE TPlcActionInfo::CreateMatchAction() const {
  CInternalDlgsMessageBuffer buffer;
  WriteToMessageBuffer(buffer);
  const std::vector<uint8_t>& bytes = buffer.Bytes();
  return CreateMatchActionFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TPlcActionInfoList::TPlcActionInfoList() {
  TMrvParameterPlainInfo description{};
  MrvAct_GetMatchActionDescriptionInfo(&description);
  descriptionInfo = TPlcParameterInfo(description);

  const std::vector<TMrvActionPlainInfo> records = EnumeratedRecords<TMrvActionPlainInfo>(
      MrvAct_GetNumberOfActions(), [](TMrvActionPlainInfo* out, uint32_t n) { return MrvAct_EnumerateActions(out, n); });
  actions.reserve(records.size());
  for (const TMrvActionPlainInfo& record : records) actions.emplace_back(record);
}

TPlcActionInfo* TPlcActionInfoList::FindByCode(int32_t code) {
  const auto found =
      std::find_if(actions.begin(), actions.end(), [code](const TPlcActionInfo& action) { return action.code == code; });
  return found != actions.end() ? &*found : nullptr;
}

const TPlcActionInfo* TPlcActionInfoList::FindByCode(int32_t code) const {
  return const_cast<TPlcActionInfoList*>(this)->FindByCode(code);
}

TPlcActionInfo* TPlcActionInfoList::LoadFromMatchAction(MRVACTIONHANDLE match) {
  if (match == nullptr) return nullptr;
  TPlcActionInfo* action = FindByCode(GetMatchActionCode(match));
  if (action != nullptr) action->ReadFromMatchAction(match);
  return action;
}

int32_t GetMatchActionCode(MRVACTIONHANDLE match) {
  int32_t code = 0;
  return MrvMatchAct_GetActionCode(match, &code) ? code : kNoActionCode;
}

}  // namespace MrvPLC
