#include "actiondb/query_record_info.h"

#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/query_filters.h"
#include "actiondb/query_worker_action.h"
#include "actiondb/tab_alarm.h"
#include "messages/action.h"
#include "messages/tavi_message.h"

using namespace tavidb;
using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CTaviMessage;

namespace {

const std::string kEmpty;

TQsmNativeDateTime Stamp(const uint8_t* record, int offset) { return RecordStamp(record + offset); }

}  // namespace

// ---- shared ----

void CDB_QueryGetInfo0::Unmap() {
  if (tables_ == nullptr || pages_ == nullptr) return;
  CDB_AutoReader<CDB_QueryTables> lock(*tables_);
  pages_->Unmap();
}

const std::string& CDB_QueryGetInfo0::TextOf(Blob& slot, int64_t key) {
  if (!slot.read) {
    slot.read = true;
    if (!tables_->GetText(*pages_, key, slot.bytes)) slot.bytes.clear();
  }
  return slot.bytes;
}

const CDB_QueryGetInfo0::Texts& CDB_QueryGetInfo0::DescTextsOf(std::optional<Texts>& slot, int64_t key) {
  if (!slot) {
    slot.emplace();
    if (!tables_->GetTexts(*pages_, key, slot->name, slot->description)) *slot = Texts{};
  }
  return *slot;
}

// ---- actions ----

CDB_QueryGetInfo_Action::CDB_QueryGetInfo_Action(CDB_QueryTables* tables, CDB_QueryPages* pages)
    : CDB_QueryGetInfo0(tables, pages) {}

CDB_QueryGetInfo_Action::~CDB_QueryGetInfo_Action() { Clear(); }

void CDB_QueryGetInfo_Action::ClearCached() {
  cached_ = false;
  data_.read = false;
  text_.read = false;
  sender_.reset();
  group_.reset();
  if (action_ != nullptr) action_->Release();
  action_ = nullptr;
  action_read_ = false;
}

const std::string& CDB_QueryGetInfo_Action::Data() {
  cached_ = true;
  if (!data_.read) {
    data_.read = true;
    if (!tables_->GetData(*pages_, GetI64(record_ + kActData), data_.bytes)) data_.bytes.clear();
  }
  return data_.bytes;
}

CTaviMessage* CDB_QueryGetInfo_Action::Action() {
  cached_ = true;
  if (!action_read_) {
    action_read_ = true;
    const std::string& data = Data();
    if (!data.empty()) {
      int32_t error = 0, used = 0;
      action_ = CTaviMessage::CreateFromBinary(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()),
                                               error, used);
    }
  }
  return action_;
}

int32_t CDB_QueryGetInfo_Action::VideoOutput() {
  auto* action = dynamic_cast<CAction*>(Action());
  return action != nullptr ? action->GetVideoOutput() : 0;
}

const std::string& CDB_QueryGetInfo_Action::Text() {
  cached_ = true;
  return TextOf(text_, GetI64(record_ + kActText));
}

const std::string& CDB_QueryGetInfo_Action::SenderName() {
  cached_ = true;
  return DescTextsOf(sender_, GetI64(record_ + kActSender)).name;
}
const std::string& CDB_QueryGetInfo_Action::SenderDesc() {
  cached_ = true;
  return DescTextsOf(sender_, GetI64(record_ + kActSender)).description;
}
const std::string& CDB_QueryGetInfo_Action::GroupName() {
  cached_ = true;
  return DescTextsOf(group_, GetI64(record_ + kActMonitorGroup)).name;
}
const std::string& CDB_QueryGetInfo_Action::GroupDesc() {
  cached_ = true;
  return DescTextsOf(group_, GetI64(record_ + kActMonitorGroup)).description;
}

// ---- alarms ----

CDB_QueryGetInfo_Alarm::CDB_QueryGetInfo_Alarm(CDB_QueryTables* tables, CDB_QueryPages* pages)
    : CDB_QueryGetInfo0(tables, pages) {}

void CDB_QueryGetInfo_Alarm::Load(const uint8_t* record) {
  Clear();
  std::memcpy(record_, record, sizeof(record_));
}

void CDB_QueryGetInfo_Alarm::Clear() {
  text_.read = false;
  type_.reset();
  group_.reset();
}

int64_t CDB_QueryGetInfo_Alarm::Key() const { return GetI64(record_); }
TQsmNativeDateTime CDB_QueryGetInfo_Alarm::LocalTime() const { return Stamp(record_, kAlmLocalTime); }
TQsmNativeDateTime CDB_QueryGetInfo_Alarm::UtcTime() const { return Stamp(record_, kAlmUtcTime); }
int32_t CDB_QueryGetInfo_Alarm::TypeId() const { return GetI32(record_ + kAlmTypeId); }
int32_t CDB_QueryGetInfo_Alarm::GroupId() const { return GetI32(record_ + kAlmGroupId); }
int64_t CDB_QueryGetInfo_Alarm::FirstActionKey() const { return GetI64(record_ + kAlmFirstAction); }
int64_t CDB_QueryGetInfo_Alarm::LastActionKey() const { return GetI64(record_ + kAlmLastAction); }
int64_t CDB_QueryGetInfo_Alarm::AckKey() const { return GetI64(record_ + kAlmAcknowledge); }
int64_t CDB_QueryGetInfo_Alarm::QuitKey() const { return GetI64(record_ + kAlmQuit); }

const std::string& CDB_QueryGetInfo_Alarm::Text() { return TextOf(text_, GetI64(record_ + kAlmText)); }

const std::string& CDB_QueryGetInfo_Alarm::TypeName() {
  return DescTextsOf(type_, GetI64(record_ + kAlmTypeDesc)).name;
}
const std::string& CDB_QueryGetInfo_Alarm::TypeDesc() {
  return DescTextsOf(type_, GetI64(record_ + kAlmTypeDesc)).description;
}
const std::string& CDB_QueryGetInfo_Alarm::GroupName() {
  return DescTextsOf(group_, GetI64(record_ + kAlmGroupDesc)).name;
}
const std::string& CDB_QueryGetInfo_Alarm::GroupDesc() {
  return DescTextsOf(group_, GetI64(record_ + kAlmGroupDesc)).description;
}

CDB_QueryGetInfo_Action& CDB_QueryGetInfo_Alarm::ActionInfo() { return actions_worker_->RecordInfo(); }

bool CDB_QueryGetInfo_Alarm::AnyActionPasses(std::unique_ptr<CDB_QueryFilter_0> filter) {
  if (actions_worker_ == nullptr || FirstActionKey() <= 0) return false;
  return actions_worker_->FindAlarmAction(thread_, Key(), FirstActionKey(), LastActionKey(), std::move(filter),
                                          abort_flag_);
}
