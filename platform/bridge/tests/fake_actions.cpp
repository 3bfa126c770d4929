#include "platform/bridge/tests/fake_actions.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "compat/utf8.h"

namespace bridge_test {

namespace {

std::atomic<FakeActions*> g_currentActions{nullptr};

constexpr char kHead[] = "act:";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return text;
}

struct Parsed {
  std::string name;
  std::vector<std::pair<std::string, std::string>> properties;
};

std::optional<Parsed> Parse(const std::string& form) {
  if (form.rfind(kHead, 0) != 0) return std::nullopt;
  Parsed parsed;
  std::vector<std::string> parts;
  size_t at = std::strlen(kHead);
  for (;;) {
    const size_t end = form.find(';', at);
    parts.push_back(form.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  parsed.name = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t equal = parts[i].find('=');
    if (equal == std::string::npos) return std::nullopt;
    parsed.properties.emplace_back(parts[i].substr(0, equal), parts[i].substr(equal + 1));
  }
  return parsed;
}

}  // namespace

struct FakeActions::Access {
  static FakeActions& Current() { return *g_currentActions.load(); }

  // Logs the call; false when the test made it fail.
  static bool Enter(FakeActions& a, const std::string& call) {
    a.log_.push_back(call);
    return a.failing_.count(call) == 0;
  }

  static Action* Find(FakeActions& a, PlxAction* handle) {
    const auto found = a.actions_.find(handle);
    return found != a.actions_.end() ? found->second.get() : nullptr;
  }

  static PlxAction* CreateFromBinBuffer(const void* buffer, int32_t size, int32_t kind, int32_t* consumed) {
    FakeActions& a = Current();
    std::lock_guard<std::mutex> guard(a.lock_);
    if (!Enter(a, "PlxAct_CreateFromBinBuffer " + std::to_string(kind) + (consumed ? " out" : " null"))) {
      return nullptr;
    }
    if (buffer == nullptr || size <= 0) return nullptr;
    const std::optional<Parsed> parsed = Parse(std::string(static_cast<const char*>(buffer), size));
    if (!parsed) return nullptr;
    auto action = std::make_unique<Action>();
    action->name = parsed->name;
    for (const auto& [name, value] : parsed->properties) action->properties[Lower(name)] = compat::Utf8ToUtf16(value);
    auto* handle = reinterpret_cast<PlxAction*>(action.get());
    a.actions_.emplace(handle, std::move(action));
    if (consumed != nullptr) *consumed = size;
    return handle;
  }

  static bool GetProperty(PlxAction* handle, const char16_t* name, const char16_t** value) {
    FakeActions& a = Current();
    std::lock_guard<std::mutex> guard(a.lock_);
    if (!Enter(a, "PlxAct_GetProperty")) return false;
    Action* action = Find(a, handle);
    if (action == nullptr || name == nullptr || value == nullptr) return false;
    const auto found = action->properties.find(Lower(compat::Utf16ToUtf8(name)));
    if (found != action->properties.end()) {
      *value = found->second.c_str();
      return true;
    }
    if (a.missing_ == Missing::kFalse) return false;
    *value = nullptr;
    return true;
  }

  static bool SetProperty(PlxAction* handle, const char16_t* name, const char16_t* value) {
    FakeActions& a = Current();
    std::lock_guard<std::mutex> guard(a.lock_);
    if (!Enter(a, "PlxAct_SetProperty")) return false;
    Action* action = Find(a, handle);
    if (action == nullptr || name == nullptr) return false;
    action->properties[Lower(compat::Utf16ToUtf8(name))] = value != nullptr ? value : u"";
    return true;
  }

  static bool StoreToBinBuffer(PlxAction* handle, void* buffer, int32_t capacity, int32_t* needed) {
    FakeActions& a = Current();
    std::lock_guard<std::mutex> guard(a.lock_);
    if (!Enter(a, "PlxAct_StoreToBinBuffer")) return false;
    Action* action = Find(a, handle);
    if (action == nullptr || needed == nullptr) return false;
    std::vector<std::pair<std::string, std::string>> properties;
    for (const auto& [name, value] : action->properties) properties.emplace_back(name, compat::Utf16ToUtf8(value));
    const std::string form = Form(action->name, properties);
    *needed = static_cast<int32_t>(form.size());
    if (buffer == nullptr || static_cast<int32_t>(form.size()) > capacity) return false;
    std::memcpy(buffer, form.data(), form.size());
    return true;
  }

  static bool CloseHandle(PlxAction* handle) {
    FakeActions& a = Current();
    std::lock_guard<std::mutex> guard(a.lock_);
    if (!Enter(a, "PlxAct_CloseHandle")) return false;
    return a.actions_.erase(handle) != 0;
  }
};

FakeActions::FakeActions() { g_currentActions.store(this); }

FakeActions::~FakeActions() { g_currentActions.store(nullptr); }

void FakeActions::AddCalls(Plx::PlatformCalls& calls) const {
  calls.PlxAct_CreateFromBinBuffer = &Access::CreateFromBinBuffer;
  calls.PlxAct_GetProperty = &Access::GetProperty;
  calls.PlxAct_SetProperty = &Access::SetProperty;
  calls.PlxAct_StoreToBinBuffer = &Access::StoreToBinBuffer;
  calls.PlxAct_CloseHandle = &Access::CloseHandle;
}

void FakeActions::SetMissing(Missing missing) {
  std::lock_guard<std::mutex> guard(lock_);
  missing_ = missing;
}

void FakeActions::Fail(const std::string& call) {
  std::lock_guard<std::mutex> guard(lock_);
  failing_.insert(call);
}

std::vector<std::string> FakeActions::CallLog() {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

int FakeActions::Count(const std::string& call) {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& entry) {
    return entry == call || entry.rfind(call + " ", 0) == 0;
  }));
}

size_t FakeActions::OpenHandles() {
  std::lock_guard<std::mutex> guard(lock_);
  return actions_.size();
}

std::string FakeActions::Form(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string form = kHead + name;
  for (const auto& [property, value] : properties) form += ";" + property + "=" + value;
  return form;
}

std::string FakeActions::PropertyOf(const std::string& form, const std::string& property) {
  const std::optional<Parsed> parsed = Parse(form);
  if (!parsed) return "?";
  for (const auto& [name, value] : parsed->properties) {
    if (Lower(name) == Lower(property)) return value;
  }
  return "-";
}

}  // namespace bridge_test
