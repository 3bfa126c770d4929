// Load and unload of the library. The framework's own load steps (among them
// the crash handlers as its "PlxDBI" row decides) run in its static objects.
#include "platform/dbi/exports/library_objects.h"

#include <atomic>

#include "framework/base/debug_out_settings.h"
#include "platform/dbi/exports/device_browser.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/plc/plc_notification.h"

namespace {

std::atomic<size_t> g_live_records{0};

// Destroyed after the notification list was emptied: a notification still
// alive then is held outside the library.
struct NotificationCheck {
  ~NotificationCheck() {
    if (TPlxPlcClientNotification::LiveCount() != 0) {
      Zantor::OutputDebugText("PlxDBI.DLL: some PLC notifications are not destroyed!\n");
    }
  }
};

// Built in member order at load, destroyed in reverse at unload: the lists of
// objects that depend on servers (PLC clients, data objects, ...) are emptied
// before the server list, and the thread-local slot goes last. Objects of the
// library's load and unload work go behind the lists.
struct LibraryObjects {
  Zantor::ThreadLocal<ThreadLastError> last_error;
  // One counter for all lists: a handle of one kind is unknown to the others.
  Zantor::HandleCounter handles;
  DBIHandleList servers{&handles};
  DBIHandleList data_objects{&handles};
  DBIHandleList backup_writers{&handles};
  DBIHandleList time_line_scanners{&handles};
  DBIHandleList metadata_searches{&handles};
  DBIHandleList cached_metadata_searches{&handles};
  DBIHandleList concurrent_searches{&handles};
  DBIHandleList live_streams{&handles};
  // Emptied after the PLC clients have stopped their threads.
  NotificationCheck notification_check;
  DBIHandleList plc_notifications{&handles};
  DBIHandleList plc_clients{&handles};
  DBIHandleList configuration_trees{&handles};
  DBIHandleList mpeg_exports{&handles};
  DBIHandleList mpeg_readers{&handles};
  DBIHandleList listeners{&handles};
  DBIHandleList card_files{&handles};
  DBIHandleList internal_switches{&handles};
  DBIHandleList ipc_filters{&handles};
  // Leaves the network state broadcast at unload, before the lists go.
  DeviceBrowserHolder device_browser;
};

LibraryObjects g_objects;

}  // namespace

ThreadLastError::ThreadLastError() {
  g_live_records.fetch_add(1, std::memory_order_relaxed);
}

ThreadLastError::~ThreadLastError() {
  g_live_records.fetch_sub(1, std::memory_order_relaxed);
}

size_t LiveLastErrorRecords() {
  return g_live_records.load(std::memory_order_relaxed);
}

Zantor::ThreadLocal<ThreadLastError>& LastErrorSlot() { return g_objects.last_error; }

DBIHandleList& ServerHandles() { return g_objects.servers; }
DBIHandleList& DataObjectHandles() { return g_objects.data_objects; }
DBIHandleList& BackupWriterHandles() { return g_objects.backup_writers; }
DBIHandleList& TimeLineScannerHandles() { return g_objects.time_line_scanners; }
DBIHandleList& MetaDataSearchHandles() { return g_objects.metadata_searches; }
DBIHandleList& CachedMetaDataSearchHandles() { return g_objects.cached_metadata_searches; }
DBIHandleList& ConcurrentSearchHandles() { return g_objects.concurrent_searches; }
DBIHandleList& LiveStreamHandles() { return g_objects.live_streams; }
DBIHandleList& PLCClientHandles() { return g_objects.plc_clients; }
DBIHandleList& PLCNotificationHandles() { return g_objects.plc_notifications; }
DBIHandleList& ConfigurationTreeHandles() { return g_objects.configuration_trees; }
DBIHandleList& MpegExportHandles() { return g_objects.mpeg_exports; }
DBIHandleList& MpegReaderHandles() { return g_objects.mpeg_readers; }
DBIHandleList& ListenerHandles() { return g_objects.listeners; }
DBIHandleList& CardFileHandles() { return g_objects.card_files; }
DBIHandleList& InternalSwitchHandles() { return g_objects.internal_switches; }
DBIHandleList& IPCFilterHandles() { return g_objects.ipc_filters; }
