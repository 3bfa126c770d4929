#include "messages/action.h"

#include "messages/action_registry.h"
#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

CAction::CAction(int32_t category, int32_t type_id)
    : CTaviMessage(TAVI_KIND_ACTION), m_category(category), m_type_id(type_id) {
    SetTimeStampNow();
}

CAction::~CAction() = default;

const char* CAction::GetName() const { return ActionNameFromType(m_type_id) + 1; }

void CAction::GetLogInfo(TActionLogInfo& info) { info = GetActionTypeLogInfo(m_type_id); }

TActionLogSettings CAction::GetLogSettings() { return TActionLogSettings{1, 1, 1}; }

void CAction::WriteStart(CTaviTransferBuffer& buffer) {
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteActionType);
}

CActivity::CActivity(int32_t category, int32_t type_id)
    : CTaviMessage(TAVI_KIND_ACTIVITY), m_category(category), m_type_id(type_id) {
    SetTimeStampNow();
}

CActivity::~CActivity() = default;

const char* CActivity::GetName() const { return ActionNameFromType(m_type_id); }

void CActivity::WriteStart(CTaviTransferBuffer& buffer) {
    StartWrite(buffer, GetName(), m_type_id, &CTaviTransferBuffer::WriteActionType);
}

}  // namespace TaviAPI_Namespace
