#include "setup/connections/server_search.h"

namespace {

class TProcApiServerSearch : public IServerSearch {
 public:
  bool GetServerList(TaviAPI_ServerListCallback callback, void* userData, int32_t waitMs) override {
    return TaviAPI_GetServerList(callback, userData, waitMs);
  }
};

// The tag as the user value, and back.
void* UserValueOf(intptr_t tag) { return reinterpret_cast<void*>(tag); }
intptr_t TagOf(void* userData) { return reinterpret_cast<intptr_t>(userData); }

}  // namespace

IServerSearch& ProcApiServerSearch() {
  static TProcApiServerSearch search;
  return search;
}

TServerAnswers& TServerAnswers::Instance() {
  static TServerAnswers answers;
  return answers;
}

TServerAnswers::~TServerAnswers() {
  std::lock_guard lock(m_lock);
  m_answers.clear();
}

void* TServerAnswers::BeginRequest() {
  std::lock_guard lock(m_lock);
  ++m_tag;
  m_answers.clear();
  return UserValueOf(m_tag);
}

std::vector<THostNameEntry> TServerAnswers::EndRequest() {
  std::lock_guard lock(m_lock);
  ++m_tag;
  return m_answers;
}

void TServerAnswers::Answer(void* userData, const char* host, int32_t versionHigh, int32_t versionLow) {
  TServerAnswers& self = Instance();
  std::lock_guard lock(self.m_lock);
  if (TagOf(userData) != self.m_tag) return;
  self.m_answers.push_back({host != nullptr ? host : "", versionHigh, versionLow});
}
