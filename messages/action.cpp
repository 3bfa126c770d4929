#include "messages/action.h"

#include <atomic>

#include "messages/action_registry.h"
#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

CAction::CAction(int32_t category, int32_t type_id)
    : CTaviMessage(TAVI_KIND_ACTION), m_category(category), m_type_id(type_id) {
    SetTimeStampNow();
}

CAction::~CAction() = default;

const char* CAction::GetName() const { return ActionNameFromType(m_type_id) + 1; }

TActionLogInfo CAction::GetLogInfo() { return GetActionTypeLogInfo(m_type_id); }

TActionDispatchInfo* CAction::GetDispatchInfo() {
    static TActionDispatchInfo unlisted;
    TActionDispatchInfo* info = GetActionDispatchInfo(m_type_id);
    return info != nullptr ? info : &unlisted;
}

namespace {
std::atomic<bool> g_vs_set_armed_consumed{true};
}  // namespace

void SetVSSetArmedConsumed(bool on) { g_vs_set_armed_consumed.store(on, std::memory_order_relaxed); }

bool IsVSSetArmedConsumed() { return g_vs_set_armed_consumed.load(std::memory_order_relaxed); }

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
