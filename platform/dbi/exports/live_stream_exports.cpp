// The live stream exports: a stream on a remote server, opened on a channel
// and driven by the flow commands; the stream raises "Invalid client
// instance" for every command while it is not open.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/live/plx_live_stream.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using MRVLiveStream::TLiveStreamData;

// The caller's record is the stream's own.
static_assert(sizeof(TPlxLiveStreamData) == sizeof(TLiveStreamData));
static_assert(offsetof(TPlxLiveStreamData, MediaChannelId) == offsetof(TLiveStreamData, mediaChannelId));
static_assert(offsetof(TPlxLiveStreamData, Value40) == offsetof(TLiveStreamData, value40));
static_assert(offsetof(TPlxLiveStreamData, DataSize) == offsetof(TLiveStreamData, dataSize));
static_assert(offsetof(TPlxLiveStreamData, Data) == offsetof(TLiveStreamData, data));
static_assert(offsetof(TPlxLiveStreamData, Block) == offsetof(TLiveStreamData, blockHeader));
static_assert(offsetof(TPlxLiveStreamData, OwnHeader) == offsetof(TLiveStreamData, ownHeader));

using StreamPointer = Zantor::ReferencePointer<TPlxLiveStream>;

StreamPointer FindStream(uint32_t handle) { return LiveStreamHandles().FindAs<TPlxLiveStream>(handle); }

bool Flow(const char* export_name, uint32_t stream, void (TPlxLiveStream::*operation)()) {
  return ExportGuard(export_name, [&] { (FindStream(stream).Get()->*operation)(); });
}

template <class Record>
Record CopyRecord(const void* source, const char* name, const char* export_name) {
  if (source == nullptr) Zantor::ThrowInvalidParameter(name, export_name);
  Record record;
  std::memcpy(&record, source, sizeof record);
  return record;
}

// The caller's receiver record behind the stream's counted callback object.
class CallerGenericData : public Zantor::ReferenceBaseClass<MRVLiveStream::ILiveStreamGenericDataCallback> {
 public:
  explicit CallerGenericData(const TPlxGenericDataCallback* record) : record_(record) {
    if (record_->AddRef != nullptr) record_->AddRef(record_->User);
  }
  ~CallerGenericData() override {
    if (record_->Release != nullptr) record_->Release(record_->User);
  }
  void OnGenericData(uint32_t value_a, uint32_t value_b, const uint8_t* data, uint32_t length,
                     uint32_t reserved) override {
    if (record_->OnData != nullptr) record_->OnData(record_->User, value_a, value_b, data, length, reserved);
  }

 private:
  const TPlxGenericDataCallback* record_;
};

using GenericPointer = Zantor::ReferencePointer<MRVLiveStream::ILiveStreamGenericDataCallback>;

// One callback object per stream handle and caller record, so that a removal
// names the object that was registered. An entry goes with its removal or
// with the stream's handle.
class GenericReceivers {
 public:
  // The registered object, made and kept on the first call.
  GenericPointer Take(uint32_t stream, const TPlxGenericDataCallback* record) {
    const std::lock_guard<std::mutex> guard(lock_);
    GenericPointer& entry = entries_[{stream, record}];
    if (!entry) entry = GenericPointer(new CallerGenericData(record));
    return entry;
  }
  // The registered object or null.
  GenericPointer Find(uint32_t stream, const TPlxGenericDataCallback* record) {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto at = entries_.find({stream, record});
    return at == entries_.end() ? GenericPointer() : at->second;
  }
  void Drop(uint32_t stream, const TPlxGenericDataCallback* record) {
    GenericPointer dropped;
    const std::lock_guard<std::mutex> guard(lock_);
    const auto at = entries_.find({stream, record});
    if (at == entries_.end()) return;
    dropped = std::move(at->second);
    entries_.erase(at);
  }
  void DropStream(uint32_t stream) {
    std::map<Key, GenericPointer> dropped;
    const std::lock_guard<std::mutex> guard(lock_);
    auto at = entries_.lower_bound({stream, nullptr});
    while (at != entries_.end() && at->first.first == stream) dropped.insert(entries_.extract(at++));
  }

 private:
  using Key = std::pair<uint32_t, const TPlxGenericDataCallback*>;
  std::mutex lock_;
  std::map<Key, GenericPointer> entries_;
};

// Never destroyed: a receive thread may still hold an object at unload.
GenericReceivers& Receivers() {
  static auto* receivers = new GenericReceivers;
  return *receivers;
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxServer_CreateLiveStream(uint32_t server, uint32_t* stream) {
  return ExportGuard("PlxServer_CreateLiveStream", stream, [&] {
    RequireOutHandle(stream, "PlxServer_CreateLiveStream");
    const auto found = ServerHandles().FindAs<TPlxServer>(server);
    if (found->IsLocalServer()) RaiseNotImplemented("Remote database required.");
    const StreamPointer created(new TPlxLiveStream(found.Get()));
    return LiveStreamHandles().Add(created);
  });
}

PLXDBI_API bool PlxLiveStream_Destroy(uint32_t stream) {
  return ExportGuard("PlxLiveStream_Destroy", [&] {
    LiveStreamHandles().Remove(stream);
    Receivers().DropStream(stream);
  });
}

PLXDBI_API bool PlxLiveStream_Open(uint32_t stream, const void* descriptor, int32_t connection_type, int32_t* event,
                                   int32_t* task_value, const void* parameter) {
  return ExportGuard("PlxLiveStream_Open", [&] {
    const auto found = FindStream(stream);
    const auto record = CopyRecord<Plx::TLiveStreamDescriptor>(descriptor, "Descriptor", "PlxLiveStream_Open");
    MRVLiveStream::TStreamParameter given{};
    if (parameter != nullptr) given = CopyRecord<MRVLiveStream::TStreamParameter>(parameter, "Parameter", "PlxLiveStream_Open");
    compat::Event* opened = nullptr;
    uint32_t value = 0;
    found->Open(record, connection_type, opened, value, parameter != nullptr ? &given : nullptr);
    if (event != nullptr) *event = opened != nullptr ? opened->fd() : -1;
    if (task_value != nullptr) *task_value = static_cast<int32_t>(value);
  });
}

PLXDBI_API bool PlxLiveStream_Start(uint32_t stream) {
  return Flow("PlxLiveStream_Start", stream, &TPlxLiveStream::Start);
}

PLXDBI_API bool PlxLiveStream_Stop(uint32_t stream) { return Flow("PlxLiveStream_Stop", stream, &TPlxLiveStream::Stop); }

PLXDBI_API bool PlxLiveStream_PeekPicture(uint32_t stream) {
  return Flow("PlxLiveStream_PeekPicture", stream, &TPlxLiveStream::PeekPicture);
}

PLXDBI_API bool PlxLiveStream_RestartStream(uint32_t stream) {
  return Flow("PlxLiveStream_RestartStream", stream, &TPlxLiveStream::RestartStream);
}

PLXDBI_API bool PlxLiveStream_Close(uint32_t stream, uint32_t wait) {
  return ExportGuard("PlxLiveStream_Close", [&] { FindStream(stream)->Close(wait != 0); });
}

PLXDBI_API bool PlxLiveStream_SetDSPConfigMode(uint32_t stream, int32_t mode) {
  return ExportGuard("PlxLiveStream_SetDSPConfigMode", [&] { FindStream(stream)->SetDSPConfigMode(mode); });
}

PLXDBI_API bool PlxLiveStream_ModifyStreamParameter(uint32_t stream, const void* parameter) {
  return ExportGuard("PlxLiveStream_ModifyStreamParameter", [&] {
    const auto found = FindStream(stream);
    found->ModifyStreamParameter(CopyRecord<MRVLiveStream::TStreamParameter>(parameter, "Parameter",
                                                                             "PlxLiveStream_ModifyStreamParameter"));
  });
}

PLXDBI_API bool PlxLiveStream_GetData(uint32_t stream, bool* has_data, TPlxLiveStreamData* data) {
  return ExportGuard("PlxLiveStream_GetData", [&] {
    const auto found = FindStream(stream);
    if (data == nullptr) Zantor::ThrowInvalidParameter("Data", "PlxLiveStream_GetData");
    TLiveStreamData record;
    std::memcpy(&record, data, sizeof record);
    const bool got = found->GetData(record);
    if (got) std::memcpy(data, &record, sizeof record);
    if (has_data != nullptr) *has_data = got;
  });
}

PLXDBI_API bool PlxLiveStream_DoneData(uint32_t stream, const TPlxLiveStreamData* data, bool release, int32_t mode,
                                       uint32_t value) {
  return ExportGuard("PlxLiveStream_DoneData", [&](const ExportCall& call) {
    const auto found = FindStream(stream);
    if (data == nullptr) Zantor::ThrowInvalidParameter("Data", "PlxLiveStream_DoneData");
    const auto* block = static_cast<const MRVLiveStream::TMediaBlockHeader*>(data->Block);
    if (!TDBIBufferList::Contains(block)) return;
    found->DoneData(block->kind, mode, value);
    if (release && !TDBIBufferList::Release(block)) FailExport(call, "Invalid pointer.");
  });
}

PLXDBI_API bool PlxLiveStream_SendSynchDSPCommand(uint32_t stream, const void* command, uint32_t length,
                                                  const void** answer, int32_t* answer_length) {
  return ExportGuard("PlxLiveStream_SendSynchDSPCommand", [&] {
    const auto found = FindStream(stream);
    if (answer == nullptr) Zantor::ThrowInvalidParameter("Answer", "PlxLiveStream_SendSynchDSPCommand");
    if (answer_length == nullptr) Zantor::ThrowInvalidParameter("AnswerLength", "PlxLiveStream_SendSynchDSPCommand");
    *answer = nullptr;
    *answer_length = 0;
    Zantor::Buffer::PtrType received;
    if (!found->SendSynchDSPCommand(command, length, received)) return;
    if (received->ReadOffset() > received->DataSize()) Zantor::ThrowBufferException("invalid pointer request");
    uint32_t size = 0;
    *answer = TDBIBufferList::HandOutUnread(received, size);
    received->SetReadOffset(received->DataSize());
    *answer_length = static_cast<int32_t>(size);
  });
}

PLXDBI_API bool PlxLiveStream_SetGenericDataCallback(uint32_t stream, int32_t operation,
                                                     TPlxGenericDataCallback* callback) {
  return ExportGuard("PlxLiveStream_SetGenericDataCallback", [&] {
    const auto found = FindStream(stream);
    if (callback == nullptr || operation != MRVLiveStream::kGenericRegister) {
      // A removal names the registered object; anything else goes as given.
      const GenericPointer registered = callback != nullptr ? Receivers().Find(stream, callback) : GenericPointer();
      found->SetGenericDataCallback(operation, registered);
      if (operation == MRVLiveStream::kGenericUnregister && registered) Receivers().Drop(stream, callback);
      return;
    }
    const bool known = bool(Receivers().Find(stream, callback));
    const GenericPointer receiver = Receivers().Take(stream, callback);
    try {
      found->SetGenericDataCallback(operation, receiver);
    } catch (...) {
      if (!known) Receivers().Drop(stream, callback);
      throw;
    }
  });
}

PLXDBI_API bool PlxLiveStream_SetOptions(uint32_t stream, uint32_t option, intptr_t value) {
  return ExportGuard("PlxLiveStream_SetOptions", [&] {
    FindStream(stream)->SetOptions(static_cast<int32_t>(option), static_cast<uintptr_t>(value));
  });
}

}  // extern "C"
