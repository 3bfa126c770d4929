// The resource redirection tables: one per process, in memory only. Each
// table maps a global resource number to another of the same kind; a back
// table maps the target to its (highest) source. Clients' actions pass the
// forward tables before the rights check; the foreign products' actions pass
// the back tables on their way in.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "messages/action.h"
#include "messages/transfer_buffer.h"

class TRedirectResources {
 public:
  // The kinds of RedirectResource's first parameter.
  enum TKind : int32_t {
    KIND_INPUT_CONTACT = 0,
    KIND_OUTPUT_CONTACT = 1,
    KIND_VIDEO_INPUT = 2,
    KIND_VIDEO_OUTPUT = 3,
    KIND_MONITOR_GROUP = 4,
  };

  // Equal numbers remove the entry of old (both 0: empty the table); else
  // old -> new (old 0: nothing). Kinds outside 0..4 change nothing.
  void SetRedirection(int32_t kind, int32_t old_number, int32_t new_number);
  // The action's video input, video output, input contact and output contact
  // through their forward tables; a kind whose table is empty is not touched.
  void RedirectAction(TaviAPI_Namespace::CAction& action);
  // The resources of a recording-product action through the back tables,
  // changed in its records.
  void BackRedirectMrvAction(TaviAPI_Namespace::TForeignActionHandle handle);
  // The same for a platform action; a record goes back through the library's
  // setter only when its number changes. Nothing without the library.
  void BackRedirectPlxAction(TaviAPI_Namespace::TForeignActionHandle handle);
  int32_t RedirectMonitorGroup(int32_t number);
  // The forward tables on the debug output.
  void PrintRedirections();

 private:
  // The tables in print order.
  enum TTableIndex { VIDEO_INPUTS, VIDEO_OUTPUTS, INPUT_CONTACTS, OUTPUT_CONTACTS, MONITOR_GROUPS, TABLE_COUNT };

  struct TTable {
    std::map<int32_t, int32_t> Forward;
    std::map<int32_t, int32_t> Back;
  };

  // (handle, out record) of one resource kind; the number is the record's
  // int32 at byte 12.
  using TRecordGetter = bool (*)(TaviAPI_Namespace::TForeignActionHandle, void**);
  using TRecordSetter = bool (*)(TaviAPI_Namespace::TForeignActionHandle, void*);
  void BackRedirectRecords(TaviAPI_Namespace::TForeignActionHandle handle, const TRecordGetter (&getters)[4],
                           const TRecordSetter* setters);

  static int32_t Lookup(const std::map<int32_t, int32_t>& table, int32_t number);

  std::mutex m_lock;
  TTable m_tables[TABLE_COUNT];
  // Forward entries of the four kinds an action carries; set under the lock.
  std::atomic<size_t> m_actionEntries{0};
};

// The process's tables.
TRedirectResources& RedirectResources();
