// A gate library that records what Send receives, for the binding tests: the
// BSTR's length word, its characters and whether a zero follows them.

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "actiongate/HalcyraActionGateTravo.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<std::u16string> g_sent;  // per Send: the length word's characters, then "|z" when terminated

class FakeGate final : public IHalcyraActionGateTravo {
 public:
  HRESULT QueryInterface(const IID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return uint32_t(++count_); }
  uint32_t Release() override {
    const int32_t left = --count_;
    if (left == 0) delete this;
    return uint32_t(left);
  }
  HRESULT Start() override { return S_OK; }
  HRESULT Stop() override { return S_OK; }
  HRESULT Send(BSTR text) override {
    std::u16string seen = u"null";
    if (text != nullptr) {
      const uint32_t length = SysStringLen(text);
      seen.assign(text, length);
      seen += text[length] == 0 ? u"|z" : u"|no zero";
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_sent.push_back(seen);
    return S_OK;
  }

 private:
  ~FakeGate() = default;
  std::atomic<int32_t> count_{0};
};

}  // namespace

FAKE_EXPORT void HalcyraActionGateTravo_Initialize(HalcyraActionGateTravoCallback) {}
FAKE_EXPORT void HalcyraActionGateTravo_Deinitialize() {}
FAKE_EXPORT void HalcyraActionGateTravo_Create(IHalcyraActionGateTravo** out) {
  *out = new FakeGate;
  (*out)->AddRef();
}

// Hands over the recorded texts and forgets them.
FAKE_EXPORT void FakeGate_TakeSent(std::vector<std::u16string>* out) {
  std::lock_guard<std::mutex> guard(g_lock);
  out->swap(g_sent);
  g_sent.clear();
}
