#include "messages/foreign_actions.h"

#include <map>
#include <mutex>

#include "messages/action_registry.h"
#include "messages/foreign_action_library.h"

namespace TaviAPI_Namespace {

struct TForeignProduct {
    int32_t Base;  // offset of type ids and categories
    const char* Name;
    int32_t ResourceKind;
    const TForeignActionLibrary* (*Library)();
    // The number of the resource records its library hands out.
    int32_t (*RecordNumber)(const void* record);
    bool (CTaviTransferBuffer::*WriteParam)(TForeignActionHandle);
    bool (CTaviTransferBuffer::*ReadParam)(TForeignActionHandle&);
    // Log information per type id, filled from the setup.
    std::mutex* Lock;
    std::map<int32_t, TActionLogInfo>* LogInfo;
    // Shared by every foreign type of the product.
    TActionDispatchInfo* DispatchInfo;
};

namespace {

std::mutex g_mrv_lock;
std::map<int32_t, TActionLogInfo> g_mrv_log_info;
std::mutex g_plavik_lock;
std::map<int32_t, TActionLogInfo> g_plavik_log_info;
TActionDispatchInfo g_mrv_dispatch_info;
TActionDispatchInfo g_plavik_dispatch_info;

const TForeignProduct kMrvProduct = {
    MRV_ACTION_TYPE_BASE, "MrvAction", RESOURCE_KIND_MRV_ACTION, MrvActionLibrary, MrvRecordNumber,
    &CTaviTransferBuffer::WriteMrvActionParam, &CTaviTransferBuffer::ReadMrvActionParam,
    &g_mrv_lock, &g_mrv_log_info, &g_mrv_dispatch_info,
};

const TForeignProduct kPlavikProduct = {
    PLAVIK_ACTION_TYPE_BASE, "PlavikAction", RESOURCE_KIND_PLAVIK_ACTION, PlxActionLibrary, PlxRecordNumber,
    &CTaviTransferBuffer::WritePlxActionParam, &CTaviTransferBuffer::ReadPlxActionParam,
    &g_plavik_lock, &g_plavik_log_info, &g_plavik_dispatch_info,
};

// The library's answer of a getter of the action code or class; 0 when there is
// no handle, no library or the call fails.
int32_t AskLibrary(const TForeignProduct& product, TForeignActionHandle handle,
                   bool (*const TForeignActionLibrary::*getter)(TForeignActionHandle, int32_t*)) {
    if (handle == nullptr) return 0;
    const TForeignActionLibrary* library = product.Library();
    int32_t value = 0;
    if (library == nullptr || !(library->*getter)(handle, &value)) return 0;
    return value;
}

}  // namespace

CActForeignAction::CActForeignAction(const TForeignProduct& product, const char* server, TForeignActionHandle handle,
                                     bool command)
    : CAction(product.Base + AskLibrary(product, handle, &TForeignActionLibrary::GetActionClass),
              product.Base + AskLibrary(product, handle, &TForeignActionLibrary::GetActionCode)),
      m_product(product),
      m_server(server != nullptr ? server : ""),
      m_handle(handle),
      m_command(command) {}

CActForeignAction::~CActForeignAction() {
    if (m_handle != nullptr) {
        const TForeignActionLibrary* library = m_product.Library();
        if (library != nullptr) library->CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

const char* CActForeignAction::GetName() const { return m_product.Name; }

bool CActForeignAction::Write(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used) {
    WriteStart(buffer);
    buffer.WriteStringParam(m_server);
    (buffer.*m_product.WriteParam)(m_handle);
    return FinishWrite(buffer, error, used);
}

int32_t CActForeignAction::ResourceNumber(bool (*const TForeignActionLibrary::*getter)(TForeignActionHandle, void**)) {
    if (m_handle == nullptr) return 0;
    const TForeignActionLibrary* library = m_product.Library();
    void* record = nullptr;
    if (library == nullptr || !(library->*getter)(m_handle, &record) || record == nullptr) return 0;
    return m_product.RecordNumber(record);
}

int32_t CActForeignAction::GetVideoInput() { return ResourceNumber(&TForeignActionLibrary::GetVideoInput); }
int32_t CActForeignAction::GetVideoOutput() { return ResourceNumber(&TForeignActionLibrary::GetVideoOutput); }
int32_t CActForeignAction::GetOutputContact() { return ResourceNumber(&TForeignActionLibrary::GetOutputContact); }
int32_t CActForeignAction::GetInputContact() { return ResourceNumber(&TForeignActionLibrary::GetInputContact); }

int32_t CActForeignAction::GetValue() {
    return AskLibrary(m_product, m_handle, &TForeignActionLibrary::GetGenericInt32Parameter);
}

bool CActForeignAction::GetResourceKind(int32_t& kind) {
    kind = m_product.ResourceKind;
    return true;
}

TActionLogInfo CActForeignAction::GetLogInfo() {
    std::lock_guard<std::mutex> lock(*m_product.Lock);
    auto it = m_product.LogInfo->find(GetTypeId());
    return it != m_product.LogInfo->end() ? it->second : TActionLogInfo{true, true, false};
}

TActionDispatchInfo* CActForeignAction::GetDispatchInfo() { return m_product.DispatchInfo; }

CAction* CActForeignAction::ReadParameters(const TForeignProduct& product, CTaviTransferBuffer& buffer) {
    std::string server;
    if (!buffer.ReadStringParam(server, TAVI_STRING_CAPACITY)) return nullptr;
    TForeignActionHandle handle = nullptr;
    if (!(buffer.*product.ReadParam)(handle) || handle == nullptr) return nullptr;
    try {
        if (&product == &kMrvProduct) return new CActMrvAction(server.c_str(), handle, true);
        return new CActPlavikAction(server.c_str(), handle, true);
    } catch (...) {
        product.Library()->CloseHandle(handle);
        throw;
    }
}

void CActForeignAction::SetProductLogInfo(const TForeignProduct& product, int32_t type_id,
                                          const TActionLogInfo& info) {
    std::lock_guard<std::mutex> lock(*product.Lock);
    (*product.LogInfo)[type_id] = info;
}

void CActForeignAction::ClearProductLogInfo(const TForeignProduct& product) {
    std::lock_guard<std::mutex> lock(*product.Lock);
    product.LogInfo->clear();
}

CActMrvAction::CActMrvAction(const char* server, TForeignActionHandle handle, bool command)
    : CActForeignAction(kMrvProduct, server, handle, command) {}

CAction* CActMrvAction::ReadParameters(CTaviTransferBuffer& buffer) {
    return CActForeignAction::ReadParameters(kMrvProduct, buffer);
}

void CActMrvAction::SetLogInfo(int32_t type_id, const TActionLogInfo& info) {
    SetProductLogInfo(kMrvProduct, type_id, info);
}

void CActMrvAction::ClearLogInfo() { ClearProductLogInfo(kMrvProduct); }

CActPlavikAction::CActPlavikAction(const char* server, TForeignActionHandle handle, bool command)
    : CActForeignAction(kPlavikProduct, server, handle, command) {}

CAction* CActPlavikAction::ReadParameters(CTaviTransferBuffer& buffer) {
    return CActForeignAction::ReadParameters(kPlavikProduct, buffer);
}

void CActPlavikAction::SetLogInfo(int32_t type_id, const TActionLogInfo& info) {
    SetProductLogInfo(kPlavikProduct, type_id, info);
}

void CActPlavikAction::ClearLogInfo() { ClearProductLogInfo(kPlavikProduct); }

}  // namespace TaviAPI_Namespace
