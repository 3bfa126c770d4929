// The device list of a remote server: group 1 command 13 answers an XML
// document of TCamInfo elements.
#include "platform/dbi/exports/ipc_filter.h"

#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/server/command_request.h"

namespace {

constexpr uint8_t kGroup = 1;
constexpr uint32_t kCommand = 13;

void HandOut(TIPCFilterList::TextCallback callback, void* user, const std::u16string& text) {
  if (callback != nullptr && user != nullptr) callback(user, text.c_str(), static_cast<int32_t>(text.size()));
}

}  // namespace

TIPCFilterList::TIPCFilterList(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                               char16_t separator)
    : connection_(connection), separator_(separator) {
  Load();
}

TIPCFilterList::~TIPCFilterList() = default;

void TIPCFilterList::Refresh() {
  entries_.clear();
  Load();
}

void TIPCFilterList::Load() {
  Zantor::Client::CommandRequest request(connection_, kGroup, kCommand, 4000);
  request.Request().AppendUInt16(separator_);
  const Zantor::Buffer::PtrType answer = request.Send();
  const char* start = reinterpret_cast<const char*>(answer->Data()) + answer->ReadOffset();
  std::string text(start, answer->Remaining());
  text.resize(std::strlen(text.c_str()));
  ReadDevices(text, entries_);
}

int32_t TIPCFilterList::Find(const std::u16string& text) const {
  if (entries_.empty()) return -1;
  const TMACAddress wanted = TMACAddress::FromText(text);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].MAC == wanted) return static_cast<int32_t>(i);
  }
  return -1;
}

const TIPCFilterList::Entry& TIPCFilterList::At(int32_t index) const {
  if (index < 0 || index >= Size()) throw Zantor::ZantorException("IPCFilter: Index out of range.", 0, 0);
  return entries_[static_cast<size_t>(index)];
}

const TIPCFilterList::Server& TIPCFilterList::ServerAt(int32_t index, int32_t position) const {
  if (index < 0 || index >= Size() || position < 0 ||
      static_cast<size_t>(position) >= entries_[static_cast<size_t>(index)].Servers.size()) {
    throw Zantor::ZantorException("IPCFilter: PosServer out of range.", 0, 0);
  }
  return entries_[static_cast<size_t>(index)].Servers[static_cast<size_t>(position)];
}

void TIPCFilterList::GetName(TextCallback callback, void* user, int32_t index) const {
  HandOut(callback, user, At(index).Name);
}

void TIPCFilterList::GetMAC(TextCallback callback, void* user, int32_t index) const {
  HandOut(callback, user, At(index).MAC.ToText(separator_));
}

void TIPCFilterList::GetIPv4(TextCallback callback, void* user, int32_t index) const {
  HandOut(callback, user, At(index).IPv4);
}

void TIPCFilterList::GetIPv6(TextCallback callback, void* user, int32_t index) const {
  HandOut(callback, user, At(index).IPv6);
}

void TIPCFilterList::GetServerName(TextCallback callback, void* user, int32_t index, int32_t position) const {
  HandOut(callback, user, ServerAt(index, position).Name);
}

void TIPCFilterList::GetServerIPv4(TextCallback callback, void* user, int32_t index, int32_t position) const {
  HandOut(callback, user, ServerAt(index, position).IPv4);
}

void TIPCFilterList::GetServerIPv6(TextCallback callback, void* user, int32_t index, int32_t position) const {
  HandOut(callback, user, ServerAt(index, position).IPv6);
}
