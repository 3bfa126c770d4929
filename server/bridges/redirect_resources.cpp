#include "server/bridges/redirect_resources.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug_out.h"
#include "messages/foreign_action_library.h"
#include "platform/actions/include/plx_actions.h"
#include "server/bridges/plx_bridge_calls.h"

using namespace TaviAPI_Namespace;

namespace {

const char* const kTableNames[] = {"video inputs", "video outputs", "input contacts", "output contacts",
                                   "monitor groups"};

}  // namespace

int32_t TRedirectResources::Lookup(const std::map<int32_t, int32_t>& table, int32_t number) {
  auto it = table.find(number);
  return it == table.end() ? number : it->second;
}

void TRedirectResources::SetRedirection(int32_t kind, int32_t old_number, int32_t new_number) {
  TTableIndex index;
  switch (kind) {
    case KIND_INPUT_CONTACT: index = INPUT_CONTACTS; break;
    case KIND_OUTPUT_CONTACT: index = OUTPUT_CONTACTS; break;
    case KIND_VIDEO_INPUT: index = VIDEO_INPUTS; break;
    case KIND_VIDEO_OUTPUT: index = VIDEO_OUTPUTS; break;
    case KIND_MONITOR_GROUP: index = MONITOR_GROUPS; break;
    default: return;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  TTable& table = m_tables[index];
  if (old_number == new_number) {
    if (old_number != 0) {
      table.Forward.erase(old_number);
    } else {
      table.Forward.clear();
    }
  } else if (old_number != 0) {
    table.Forward[old_number] = new_number;
  }
  // Ascending sources: the highest one wins a shared target.
  table.Back.clear();
  for (const auto& [source, target] : table.Forward) table.Back[target] = source;
  m_actionEntries.store(m_tables[VIDEO_INPUTS].Forward.size() + m_tables[VIDEO_OUTPUTS].Forward.size() +
                            m_tables[INPUT_CONTACTS].Forward.size() + m_tables[OUTPUT_CONTACTS].Forward.size(),
                        std::memory_order_release);
}

void TRedirectResources::RedirectAction(CAction& action) {
  if (m_actionEntries.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> lock(m_lock);
  struct TAccess {
    TTableIndex Table;
    int32_t (CAction::*Get)();
    void (CAction::*Set)(int32_t);
  };
  static constexpr TAccess kAccess[] = {
      {VIDEO_INPUTS, &CAction::GetVideoInput, &CAction::SetVideoInput},
      {VIDEO_OUTPUTS, &CAction::GetVideoOutput, &CAction::SetVideoOutput},
      {INPUT_CONTACTS, &CAction::GetInputContact, &CAction::SetInputContact},
      {OUTPUT_CONTACTS, &CAction::GetOutputContact, &CAction::SetOutputContact},
  };
  for (const TAccess& access : kAccess) {
    const std::map<int32_t, int32_t>& table = m_tables[access.Table].Forward;
    if (table.empty()) continue;
    const int32_t number = (action.*access.Get)();
    if (number != 0) (action.*access.Set)(Lookup(table, number));
  }
}

void TRedirectResources::BackRedirectRecords(TForeignActionHandle handle, const TRecordGetter (&getters)[4],
                                             const TRecordSetter* setters) {
  static constexpr TTableIndex kTables[] = {VIDEO_INPUTS, VIDEO_OUTPUTS, INPUT_CONTACTS, OUTPUT_CONTACTS};
  if (handle == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  for (int i = 0; i < 4; ++i) {
    const std::map<int32_t, int32_t>& back = m_tables[kTables[i]].Back;
    if (back.empty()) continue;
    void* record = nullptr;
    if (!getters[i](handle, &record) || record == nullptr) continue;
    if (setters == nullptr) {
      // The recording product's record, changed in place.
      SetMrvRecordNumber(record, Lookup(back, MrvRecordNumber(record)));
      continue;
    }
    // The platform's record goes back through the setter, with id and name as they were.
    TMediaChannelID channel = *static_cast<const TMediaChannelID*>(record);
    const int32_t source = Lookup(back, channel.number);
    if (source == channel.number) continue;
    channel.number = source;
    setters[i](handle, &channel);
  }
}

void TRedirectResources::BackRedirectMrvAction(TForeignActionHandle handle) {
  // The recording product's library has no setters: its records are changed in place.
  const TForeignActionLibrary* library = MrvActionLibrary();
  const TRecordGetter getters[4] = {library->GetVideoInput, library->GetVideoOutput, library->GetInputContact,
                                    library->GetOutputContact};
  BackRedirectRecords(handle, getters, nullptr);
}

void TRedirectResources::BackRedirectPlxAction(TForeignActionHandle handle) {
  const TPlxBridgeCalls* calls = PlxBridgeCalls();
  if (calls == nullptr) return;
  const TRecordGetter getters[4] = {calls->GetVideoInput, calls->GetVideoOutput, calls->GetInputContact,
                                    calls->GetOutputContact};
  const TRecordSetter setters[4] = {calls->SetVideoInput, calls->SetVideoOutput, calls->SetInputContact,
                                    calls->SetOutputContact};
  BackRedirectRecords(handle, getters, setters);
}

int32_t TRedirectResources::RedirectMonitorGroup(int32_t number) {
  std::lock_guard<std::mutex> lock(m_lock);
  return Lookup(m_tables[MONITOR_GROUPS].Forward, number);
}

void TRedirectResources::PrintRedirections() {
  // One write, so that other threads' lines do not land inside the table.
  std::string text = "redirected resources:\n";
  {
    std::lock_guard<std::mutex> lock(m_lock);
    char line[64];
    for (int i = 0; i < TABLE_COUNT; ++i) {
      const std::map<int32_t, int32_t>& table = m_tables[i].Forward;
      snprintf(line, sizeof line, "  %s: (%d entries)\n", kTableNames[i], static_cast<int>(table.size()));
      text += line;
      for (const auto& [source, target] : table) {
        snprintf(line, sizeof line, "    %5d -> %5d\n", source, target);
        text += line;
      }
    }
  }
  DebugOutNotice("%s", text.c_str());
}

TRedirectResources& RedirectResources() {
  static TRedirectResources tables;
  return tables;
}
