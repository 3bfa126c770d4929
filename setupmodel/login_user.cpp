#include "setupmodel/login_user.h"

#include "setupmodel/general_user.h"

namespace {

std::atomic<int32_t> g_liveBlocks{0};

std::string QueueName(CGeneralUser* user, const char* address) {
  std::string name = user != nullptr ? user->GetName() : std::string("-unknown-");
  name += " [";
  name += address != nullptr && address[0] != '\0' ? address : "-unknown-";
  name += "]";
  return name;
}

}  // namespace

CSocketThreadInfoBlock::CSocketThreadInfoBlock(int32_t queue_value, int32_t value, const char* name,
                                               const char* address, CGeneralUser* user)
    : m_queue(QueueName(user, address).c_str()),
      m_name(name != nullptr ? name : ""),
      m_address(address != nullptr ? address : ""),
      m_queueValue(queue_value),
      m_value(value),
      m_user(user) {
  if (m_user != nullptr) m_user->AddRef();
  g_liveBlocks.fetch_add(1);
}

CSocketThreadInfoBlock::~CSocketThreadInfoBlock() {
  ReleaseUser();
  SetSetupGeneration(nullptr);
  g_liveBlocks.fetch_sub(1);
}

void CSocketThreadInfoBlock::SetSetupGeneration(CReferenceObject* generation) {
  CReferenceObject* old = nullptr;
  {
    CAutoCriticalSection lock(m_lock);
    old = m_generation;
    m_generation = generation;
  }
  if (old != nullptr) old->Release();
}

int32_t CSocketThreadInfoBlock::LiveCount() { return g_liveBlocks.load(); }

void CSocketThreadInfoBlock::SetUser(CGeneralUser* user) {
  CAutoCriticalSection lock(m_lock);
  if (user != nullptr) user->AddRef();
  if (m_user != nullptr) m_user->Release();
  m_user = user;
}

void CSocketThreadInfoBlock::DetachFromUser() {
  CGeneralUser* user = nullptr;
  {
    CAutoCriticalSection lock(m_lock);
    user = m_user;
    m_user = nullptr;
  }
  if (user == nullptr) return;
  AddRef();  // the list's release must not end this block
  user->RemoveInfoBlock(this);
  user->Release();
  Release();
}

void CSocketThreadInfoBlock::ReleaseUser() {
  CGeneralUser* user = nullptr;
  {
    CAutoCriticalSection lock(m_lock);
    user = m_user;
    m_user = nullptr;
  }
  if (user != nullptr) user->Release();
}

CGeneralUser* CSocketThreadInfoBlock::AcquireUser() {
  CAutoCriticalSection lock(m_lock);
  if (m_user != nullptr) m_user->AddRef();
  return m_user;
}

bool CSocketThreadInfoBlock::HasUser() {
  CAutoCriticalSection lock(m_lock);
  return m_user != nullptr;
}

void CLoginUser::AddInfoBlock(CSocketThreadInfoBlock* block) {
  if (block == nullptr) return;
  CAutoLock<CSocketThreadInfoBlockList> lock(m_blocks);
  block->AddRef();
  m_blocks.Add(block);
}

bool CLoginUser::RemoveInfoBlock(CSocketThreadInfoBlock* block) {
  CAutoLock<CSocketThreadInfoBlockList> lock(m_blocks);
  if (!m_blocks.RemoveElement(block)) return false;
  block->Release();
  return true;
}

int32_t CLoginUser::GetInfoBlockCount() {
  CAutoLock<CSocketThreadInfoBlockList> lock(m_blocks);
  return m_blocks.Count();
}

bool CLoginUser::HasLogin() { return IsLoggedIn() || GetInfoBlockCount() > 0; }
