#include "platform/dbi/registry/patchers/action_patchers.h"

#include <string>
#include <utility>

#include "compat/com/com.h"
#include "platform/dbi/registry/patchers/action_library.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

// One reference of an action object, given back on every path.
class TActionReference {
 public:
  explicit TActionReference(PlxAction* object) : object_(object) {}
  TActionReference(const TActionReference&) = delete;
  TActionReference& operator=(const TActionReference&) = delete;
  ~TActionReference() {
    if (object_ != nullptr) object_->lpVtbl->Release(object_);
  }
  PlxAction* get() const { return object_; }

 private:
  PlxAction* object_;
};

// The action's text form; the library's text is freed here.
std::u16string TextForm(PlxAction* action) {
  BSTR text = nullptr;
  action->lpVtbl->StoreToTextBufferW(action, &text);
  std::u16string result = text != nullptr ? std::u16string(text) : std::u16string();
  SysFreeString(text);
  return result;
}

}  // namespace

TActionPatcherBase::TActionPatcherBase(std::set<int32_t> value_types, std::set<int32_t> domains)
    : value_types_(std::move(value_types)), domains_(std::move(domains)) {}

TActionPatcherBase::~TActionPatcherBase() = default;

bool TActionPatcherBase::Selects(const TPlavikParameterPlainInfo& info) const {
  if (!value_types_.empty() && value_types_.count(info.ValueType) == 0) return false;
  return domains_.empty() || domains_.count(info.Domain) != 0;
}

void TActionPatcherBase::PatchRecords(CPlxCommonRegistry& setup, const std::vector<Guid>& entries) {
  const TPlxActionLibraryCalls& library = PlxActionLibrary();
  const auto guard = setup.LockSetup();
  const std::u16string none;
  for (const Guid& guid : entries) {
    TPlxRegNode* entry = setup.FindNode(guid);
    if (entry == nullptr) continue;
    const std::u16string text = entry->ReadWideStringValue("Value", &none);
    if (text.empty()) continue;
    PlxAction* raw = library.CreateIPlxMatchActionFromTextBuffer(text.data(), static_cast<int32_t>(text.size()));
    if (raw == nullptr) continue;
    // A raw object comes without references: this one holds it.
    raw->lpVtbl->AddRef(raw);
    const TActionReference match(raw);
    const TActionReference action(raw->lpVtbl->CreateActionFromTemplate(raw));
    if (action.get() == nullptr) continue;
    PlxAction* held = action.get();
    const int32_t code = held->lpVtbl->GetActionCode(held);
    const int32_t count = library.GetNumberOfActionParameters(code);
    bool changed = false;
    for (int32_t index = 0; index < count; ++index) {
      TPlavikParameterPlainInfo info{};
      if (!library.GetActionParameterInfo(&info, code, index) || !Selects(info) || info.NameW == nullptr) continue;
      TMediaChannelID value{};
      if (!held->lpVtbl->GetMediaChannelParameter(held, info.NameW, &value)) continue;
      // The name points into the action's value, which the write replaces.
      const std::u16string name = value.name != nullptr ? std::u16string(value.name) : std::u16string();
      value.name = name.c_str();
      // A parameter patched to the number it had is no change.
      const int64_t before = value.id;
      if (!PatchParameter(value) || value.id == before) continue;
      held->lpVtbl->SetMediaChannelParameter(held, info.NameW, &value);
      changed = true;
    }
    if (!changed) continue;
    const std::u16string patched = u"@" + TextForm(held);
    entry->WriteWideString("Value", patched.data(), static_cast<int32_t>(patched.size()));
  }
}

void TActionPatcherBase::PatchLists(CPlxCommonRegistry& setup, const Guid& parent,
                                    std::initializer_list<const TPlxRecordList*> lists) {
  for (const TPlxRecordList* list : lists) {
    std::vector<Guid> entries;
    if (setup.CollectRecordsByOrder(*list, parent, entries) == srOk) PatchRecords(setup, entries);
  }
}

void TActionPatcherBase::PatchSetup(CPlxCommonRegistry& setup) {
  PlxActionLibrary();
  const auto guard = setup.LockSetup();
  std::vector<Guid> rules;
  setup.CollectRecordsByOrder(kBehaviouralRules, kNoParent, rules);
  for (const Guid& rule : rules) PatchLists(setup, rule, {&kRuleReactions, &kRuleTriggers});
  std::vector<Guid> filters;
  setup.CollectRecordsByOrder(kBlockingFilters, kNoParent, filters);
  for (const Guid& filter : filters) {
    PatchLists(setup, filter, {&kFilterActivateBy, &kFilterDeactivateBy, &kFilterActions});
  }
  std::vector<Guid> events;
  setup.CollectRecordsByOrder(kEvents, kNoParent, events);
  for (const Guid& event : events) {
    std::vector<Guid> tasks;
    setup.CollectRecordsByOrder(kRecordingTasks, event, tasks);
    // A task's lists have the same form as the event's.
    for (const Guid& task : tasks) PatchLists(setup, task, {&kEventStartBy, &kEventOnStart});
    PatchLists(setup, event, {&kEventStartBy, &kEventStopBy, &kEventOnStart, &kEventOnStop});
  }
}

TMediaChannelOffsetPatcher::TMediaChannelOffsetPatcher(int64_t offset)
    : TActionPatcherBase(kMediaChannelValueTypes, kMediaChannelDomains), offset_(offset) {}

bool TMediaChannelOffsetPatcher::PatchParameter(TMediaChannelID& value) {
  if (value.id <= 0) return false;
  value.id = static_cast<int64_t>(static_cast<uint64_t>(value.id) + static_cast<uint64_t>(offset_));
  return true;
}

TMediaChannelListPatcher::TMediaChannelListPatcher(const int64_t* old_ids, const int64_t* new_ids, int32_t count)
    : TActionPatcherBase(kMediaChannelValueTypes, kMediaChannelDomains) {
  for (int32_t i = 0; i < count; ++i) map_.emplace(old_ids[i], new_ids[i]);
}

bool TMediaChannelListPatcher::PatchParameter(TMediaChannelID& value) {
  if (value.id <= 0) return false;
  const auto found = map_.find(value.id);
  if (found == map_.end()) return false;
  value.id = found->second;
  return true;
}

// The operations behind the patch exports.

TPlxSetupResult CPlxCommonRegistry::PatchMediaChannelIDActionsByOffset(int64_t offset) {
  TMediaChannelOffsetPatcher patcher(offset);
  patcher.PatchSetup(*this);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::PatchMediaChannelIDActionsByList(const int64_t* old_ids, const int64_t* new_ids,
                                                                     int32_t count) {
  if (old_ids == nullptr || new_ids == nullptr || count <= 0) return srMissing;
  TMediaChannelListPatcher patcher(old_ids, new_ids, count);
  patcher.PatchSetup(*this);
  return srOk;
}
