#pragma once

#include "framework/base/handle_list.h"
#include "framework/base/reference.h"

// The handle lists of the exported object kinds. Each entry holds one
// reference to its object; an export finds the object (FindAs for its kind)
// and holds its own reference until it returns, so a concurrent Destroy never
// frees an object in use. Only the server list changes handle counts.

using DBIObjectPointer = Zantor::ReferencePointer<Zantor::VirtualReferenceCountBaseClass>;
using DBIHandleList = Zantor::HandleList<DBIObjectPointer>;

DBIHandleList& ServerHandles();             // remote and local servers
DBIHandleList& DataObjectHandles();         // data sets and data packets
DBIHandleList& BackupWriterHandles();
DBIHandleList& TimeLineScannerHandles();
DBIHandleList& MetaDataSearchHandles();
DBIHandleList& CachedMetaDataSearchHandles();
DBIHandleList& ConcurrentSearchHandles();
DBIHandleList& LiveStreamHandles();
DBIHandleList& PLCClientHandles();
// The notifications that PLC clients hand out (PLCNotificationList of plc/).
DBIHandleList& PLCNotificationHandles();
DBIHandleList& ConfigurationTreeHandles();
DBIHandleList& MpegExportHandles();
DBIHandleList& MpegReaderHandles();
DBIHandleList& ListenerHandles();           // server and raw listeners
DBIHandleList& CardFileHandles();
DBIHandleList& InternalSwitchHandles();
DBIHandleList& IPCFilterHandles();
