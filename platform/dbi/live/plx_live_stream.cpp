/*
 * Opens a live stream's logical channel on the server and passes later operations on to the
 * channel client made for it. The client pointer doubles as the open state: Open sets it, Close
 * releases it, and RequireClient turns its absence into an exception. Operations take lock_ first
 * and keep it through the client's call, so a slow command holds up the other callers of the same
 * stream. On the way out, GetData passes each record through the dumper and the media header
 * check.
 */
#include "platform/dbi/live/plx_live_stream.h"

#include "framework/base/debug_out_settings.h"
#include "framework/base/text_format.h"
#include "framework/base/thread_local.h"
#include "framework/base/value_list.h"
#include "framework/base/variant.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/live_packets.h"

using namespace MRVLiveStream;
using Zantor::ReferencePointer;
using Zantor::ScopedLock;

namespace {

constexpr uint8_t kLiveStreamChannelKind = 4;
constexpr const char* kLiveStreamChannelName = "LiveStreamChannel";

}  // namespace

TPlxLiveStream::TPlxLiveStream(TPlxServer* server) : TPlxClientBaseObject(server) {}

TPlxLiveStream::~TPlxLiveStream() = default;

// Takes no lock, since no other reference is left through which a call could come in.
void TPlxLiveStream::OnFinalRelease() {
  if (client_) client_->Close(true);
}

// The returned reference is not counted, so callers must hold lock_ for as long as they use it;
// otherwise a Close could release the client under them.
MRVLiveStreamClientTCP& TPlxLiveStream::RequireClient() {
  if (!client_) throw MrvLiveStreamException::Of(kErrorInvalidInstance);
  return *client_;
}

bool TPlxLiveStream::IsOpen() {
  ScopedLock lock(lock_);
  return bool(client_);
}

// The counted reference keeps the client object alive after a Close, though that client is then
// already closed.
ReferencePointer<MRVLiveStreamClientTCP> TPlxLiveStream::Client() {
  ScopedLock lock(lock_);
  return client_;
}

void TPlxLiveStream::Open(const Plx::TLiveStreamDescriptor& descriptor, int32_t connection_type, compat::Event*& event,
                          uint32_t& task_value, const TStreamParameter* parameter) {
  ScopedLock lock(lock_);
  // Tested before the open state, so a wrong connection type on an open stream reports the type
  // and not the stream being open.
  if (connection_type != 0) throw MrvLiveStreamException::Of(kErrorUnsupportedConnection);
  if (client_) throw MrvLiveStreamException::Of(kErrorStreamAlreadyOpen);
  const bool channel_only = (descriptor.flags & Plx::kDescriptorChannelOnly) != 0;

  TStreamParameter sent{};
  sent.size = sizeof sent;
  if (parameter != nullptr) sent = *parameter;
  Zantor::ValueList request;
  request.Add("LiveStreamDescriptor", Zantor::Variant(Zantor::BinaryData(&descriptor, sizeof descriptor)));
  request.Add("TStreamParameter", Zantor::Variant(Zantor::BinaryData(&sent, sizeof sent)));
  if (!channel_only) request.Add("GetMulticastRtspInfo", uint32_t(1));

  Zantor::ValueList answer;
  const ReferencePointer<Zantor::Client::ClientConnection> channel =
      OpenLogicalChannel(kLiveStreamChannelKind, kLiveStreamChannelName, request, &answer);
  // Read before the client is made, so an answer without a usable task throws while client_ is
  // still empty and Open can be tried again.
  const TLiveStreamTask task = ReadOpenAnswerTask(answer);

  client_ = new MRVLiveStreamClientTCP(this, channel);
  client_->SetTask(task);
  // Must come before LiveChannel, which takes the media channel id for a new receive thread from
  // this descriptor.
  client_->SetDescriptor(descriptor);
  Zantor::Buffer::PtrType information;
  // A channel-only stream neither asks for multicast information nor looks at any in the answer.
  // LiveChannel swallows its failures, so unreadable information leaves the stream open without a
  // receive thread.
  if (!channel_only && answer.TryGetBuffer("MulticastRtspInfo", information)) {
    information->SetReadOffset(0);
    client_->LiveChannel(*information);
  }
  event = client_->NewBuffersReceivedEvent();
  task_value = task.ValueAt48();
}

void TPlxLiveStream::Start() {
  ScopedLock lock(lock_);
  RequireClient().Start();
}

void TPlxLiveStream::Stop() {
  ScopedLock lock(lock_);
  RequireClient().Stop();
}

void TPlxLiveStream::RestartStream() {
  ScopedLock lock(lock_);
  RequireClient().Restart();
}

void TPlxLiveStream::PeekPicture() {
  ScopedLock lock(lock_);
  RequireClient().PeekPicture();
}

void TPlxLiveStream::ModifyStreamParameter(const TStreamParameter& parameter) {
  ScopedLock lock(lock_);
  RequireClient().ModifyStreamParameter(parameter);
}

void TPlxLiveStream::SetDSPConfigMode(int32_t mode) {
  ScopedLock lock(lock_);
  RequireClient().SetDSPConfigMode(mode);
}

bool TPlxLiveStream::SendSynchDSPCommand(const void* data, uint32_t size, Zantor::Buffer::PtrType& answer) {
  ScopedLock lock(lock_);
  return RequireClient().SendSynchDSPCommand(data, size, answer);
}

void TPlxLiveStream::SetGenericDataCallback(int32_t operation,
                                            const ReferencePointer<ILiveStreamGenericDataCallback>& callback) {
  ScopedLock lock(lock_);
  RequireClient().SetGenericDataCallback(operation, callback);
}

// The client is required before the option is looked at, so even an unknown option throws on a
// closed stream. Only the send-task option uses the value, as an address that must stay readable
// during the call.
void TPlxLiveStream::SetOptions(int32_t option, uintptr_t value) {
  ScopedLock lock(lock_);
  MRVLiveStreamClientTCP& client = RequireClient();
  switch (option) {
    case kOptionAcknowledgeOff:
    case kOptionAcknowledgeOn:
      client.SetAcknowledgeFlagOption(option);
      break;
    case kOptionSendTask:
      if (value != 0) client.SendTask(reinterpret_cast<const uint8_t*>(value));
      break;
    case kOptionRefreshTask:
      client.RefreshTask();
      break;
    case kOptionSetPriority:
    case kOptionResetPriority:
      client.SetPriority(option);
      break;
    default:
      break;
  }
}

// False stands both for no record from the client and for a refused frame; only the latter writes
// the error line below. With the check's always-true setting on, failed checks still arrive here
// as true and the frame is handed out.
bool TPlxLiveStream::GetData(TLiveStreamData& record) {
  ScopedLock lock(lock_);
  if (!RequireClient().GetData(record)) return false;
  // Dumped before the check, so a dump also contains the frames that are refused afterwards.
  if (dumper_.Enabled() && record.blockHeader != nullptr && record.blockHeader->kind == kBlockMediaFrame) {
    dumper_.Dump(reinterpret_cast<const uint8_t*>(record.blockHeader), record.ownHeader, record.data, record.dataSize,
                 record.mediaChannelId);
  }
  if (check_.CheckMediaHeader(record.dataSize, record.data, record.blockHeader, record.ownHeader)) return true;
  // The caller gets false and has no reason to hand the packet back, so it is released here.
  // Clearing the pointer keeps the caller from using or releasing it a second time.
  TDBIBufferList::Release(record.blockHeader);
  record.blockHeader = nullptr;
  Zantor::OutputDebugText(
      Zantor::Text::Format("ERROR: Received invalid media header in livestream: tid: {0} mediachannel: {1}\r\n",
                           Zantor::GetCurrentThreadId(), record.mediaChannelId));
  return false;
}

void TPlxLiveStream::DoneData(uint8_t kind, int32_t mode, uint64_t value) {
  ScopedLock lock(lock_);
  RequireClient().DoneData(kind, mode, value);
}

// lock_ stays held while the client waits for its receive job, so with wait set other calls on
// this stream block until then. Without a client a repeated call returns at once.
void TPlxLiveStream::Close(bool wait) {
  ScopedLock lock(lock_);
  if (!client_) return;
  client_->Close(wait);
  client_.Release();
}
