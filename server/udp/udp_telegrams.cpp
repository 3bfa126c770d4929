#include "server/udp/udp_telegrams.h"

#include <type_traits>

#include "base/basic_string.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "compat/socket_errors.h"

namespace {

constexpr int32_t kTextOverhead = 1 + 4 + 1;  // tag, length, NUL
constexpr int32_t kInt32Size = 1 + 4;
constexpr int32_t kGuidSize = 2 * (1 + 8);
constexpr int32_t kCountSize = 1 + 4;
constexpr int32_t kCommandSize = 4;

int32_t TextSize(const std::string& text) { return kTextOverhead + static_cast<int32_t>(text.size()); }

// Reads the fields in turn, stopping at the first that fails.
template <class... Reads>
int32_t ReadAll(Reads&&... reads) {
  int32_t status = 0;
  ((status == 0 ? (status = reads()) : 0), ...);
  return status;
}

}  // namespace

int32_t WriteUDPGuid(CQSMIIBuf& buffer, const TUDPGuid& guid) {
  uint64_t low = 0;
  uint64_t high = 0;
  for (int i = 7; i >= 0; --i) {
    low = (low << 8) | guid[i];
    high = (high << 8) | guid[8 + i];
  }
  buffer.WriteInt64(static_cast<int64_t>(low));
  return buffer.WriteInt64(static_cast<int64_t>(high));
}

int32_t ReadUDPGuid(CQSMIIBuf& buffer, TUDPGuid& guid) {
  int64_t low = 0;
  int64_t high = 0;
  if (const int32_t status = buffer.ReadInt64(low); status != 0) return status;
  if (const int32_t status = buffer.ReadInt64(high); status != 0) return status;
  for (int i = 0; i < 8; ++i) {
    guid[i] = static_cast<uint8_t>(static_cast<uint64_t>(low) >> (8 * i));
    guid[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(high) >> (8 * i));
  }
  return 0;
}

int32_t ReadUDPText(CQSMIIBuf& buffer, std::string& text) {
  CBasicString value;
  const int32_t status = buffer.ReadString(value);
  if (status == 0) text.assign(value.Text(), static_cast<size_t>(value.Length()));
  return status;
}

// ---- entries ----

int32_t CCMD_TaviUDPServerSpecialClientInfo::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, Name); }, [&] { return buffer.ReadInt32(State); });
}

int32_t CCMD_TaviUDPServerSpecialClientInfo::Write(CQSMIIBuf& buffer) const {
  buffer.WriteText(Name.c_str());
  return buffer.WriteInt32(State);
}

int32_t CCMD_TaviUDPServerSpecialClientInfo::WrittenSize() const { return TextSize(Name) + kInt32Size; }

int32_t CCMD_TaviUDPClientConnectionInfo::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, ServerName); }, [&] { return ReadUDPGuid(buffer, SessionGuid); },
                 [&] { return buffer.ReadInt32(Current); }, [&] { return buffer.ReadInt32(Connected); });
}

int32_t CCMD_TaviUDPClientConnectionInfo::Write(CQSMIIBuf& buffer) const {
  buffer.WriteText(ServerName.c_str());
  WriteUDPGuid(buffer, SessionGuid);
  buffer.WriteInt32(Current);
  return buffer.WriteInt32(Connected);
}

int32_t CCMD_TaviUDPServerConnectionInfo::Read(CQSMIIBuf& buffer, bool with_alive) {
  Alive = 0;
  return ReadAll([&] { return ReadUDPText(buffer, Name); }, [&] { return ReadUDPGuid(buffer, Guid); },
                 [&] { return buffer.ReadInt32(Master); },
                 [&] { return with_alive ? buffer.ReadInt32(Alive) : 0; });
}

int32_t CCMD_TaviUDPServerConnectionInfo::Write(CQSMIIBuf& buffer, bool with_alive) const {
  buffer.WriteText(Name.c_str());
  WriteUDPGuid(buffer, Guid);
  buffer.WriteInt32(Master);
  return with_alive ? buffer.WriteInt32(Alive) : 0;
}

int32_t CCMD_TaviUDPServerConnectionInfo::WrittenSize(bool with_alive) const {
  return TextSize(Name) + kGuidSize + kInt32Size + (with_alive ? kInt32Size : 0);
}

template <class Entry>
int32_t CCMD_TaviUDPList<Entry>::Read(CQSMIIBuf& buffer, bool with_alive) {
  Entries.clear();
  uint32_t count = 0;
  if (const int32_t status = buffer.ReadUInt32(count); status != 0) return status;
  const uint32_t taken = count > UDP_LIST_READ_LIMIT ? UDP_LIST_READ_LIMIT : count;
  for (uint32_t i = 0; i < taken; ++i) {
    Entry entry;
    int32_t status;
    if constexpr (std::is_same_v<Entry, CCMD_TaviUDPServerConnectionInfo>) {
      status = entry.Read(buffer, with_alive);
    } else {
      (void)with_alive;
      status = entry.Read(buffer);
    }
    if (status != 0) return status;
    Entries.push_back(std::move(entry));
  }
  return 0;
}

template <class Entry>
int32_t CCMD_TaviUDPList<Entry>::Write(CQSMIIBuf& buffer, bool with_alive) const {
  buffer.WriteUInt32(static_cast<uint32_t>(Entries.size()));
  for (const Entry& entry : Entries) {
    if constexpr (std::is_same_v<Entry, CCMD_TaviUDPServerConnectionInfo>) {
      entry.Write(buffer, with_alive);
    } else {
      (void)with_alive;
      entry.Write(buffer);
    }
  }
  return 0;
}

template struct CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo>;
template struct CCMD_TaviUDPList<CCMD_TaviUDPServerConnectionInfo>;
template struct CCMD_TaviUDPList<CCMD_TaviUDPClientConnectionInfo>;

// ---- telegrams ----

int32_t CCMD_TaviUDPServerAlive::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, HostName); }, [&] { return ReadUDPGuid(buffer, Guid); },
                 [&] { return buffer.ReadInt32(Master); });
}

int32_t CCMD_TaviUDPServerAlive::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(HostName.c_str());
  WriteUDPGuid(buffer, Guid);
  return buffer.WriteInt32(Master);
}

int32_t CCMD_TaviUDPGetServerInfo::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, Requester); }, [&] { return buffer.ReadInt32(ReplyPort); },
                 [&] { return buffer.ReadInt32(VersionFlag); }, [&] { return buffer.ReadInt32(ListsFlag); },
                 [&] { return buffer.ReadInt32(NotifyClients); }, [&] { return buffer.ReadInt32(Extended); },
                 [&] { return buffer.ReadInt32(Reserved); });
}

int32_t CCMD_TaviUDPGetServerInfo::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(Requester.c_str());
  for (int32_t value : {ReplyPort, VersionFlag, ListsFlag, NotifyClients, Extended, Reserved}) buffer.WriteInt32(value);
  return 0;
}

int32_t CCMD_TaviUDPGetClientInfo::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, Address); }, [&] { return buffer.ReadInt32(Port); });
}

int32_t CCMD_TaviUDPGetClientInfo::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(Address.c_str());
  return buffer.WriteInt32(Port);
}

int32_t CCMD_TaviUDPServerInfo::Read(CQSMIIBuf& buffer) {
  int32_t status = ReadAll([&] { return ReadUDPText(buffer, HostName); }, [&] { return ReadUDPGuid(buffer, Guid); },
                           [&] { return buffer.ReadInt32(Master); }, [&] { return buffer.ReadInt32(VersionFlag); },
                           [&] { return buffer.ReadInt32(ListsFlag); });
  if (status == 0 && VersionFlag != 0) {
    status = ReadAll([&] { return buffer.ReadInt32(VersionMajor); }, [&] { return buffer.ReadInt32(VersionMinor); },
                     [&] { return buffer.ReadTimeStamp(StartTime); });
  }
  if (status == 0 && ListsFlag != 0) {
    status = ReadAll([&] { return IOClients.Read(buffer); }, [&] { return PlavikServers.Read(buffer); },
                     [&] { return MrvServers.Read(buffer); },
                     [&] { return RedundancyServers.Read(buffer, ReadAliveAlways || WithAliveFlag()); });
  }
  return status;
}

int32_t CCMD_TaviUDPServerInfo::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(HostName.c_str());
  WriteUDPGuid(buffer, Guid);
  buffer.WriteInt32(Master);
  buffer.WriteInt32(VersionFlag);
  buffer.WriteInt32(ListsFlag);
  int32_t used = kCommandSize + TextSize(HostName) + kGuidSize + 3 * kInt32Size;
  if (VersionFlag != 0) {
    buffer.WriteInt32(VersionMajor);
    buffer.WriteInt32(VersionMinor);
    buffer.WriteTimeStamp(StartTime);
    used += 2 * kInt32Size + 1 + 8;
  }
  if (ListsFlag == 0) return 0;
  // Room for the four counts first; then the entries in list order while they fit.
  used += 4 * kCountSize;
  bool full = false;
  auto take = [&](int32_t size) {
    if (full || used + size > ByteLimit) {
      full = true;
      return false;
    }
    used += size;
    return true;
  };
  auto fit_special = [&](const CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo>& list) {
    CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo> kept;
    for (const auto& entry : list.Entries) {
      if (!take(entry.WrittenSize())) break;
      kept.Entries.push_back(entry);
    }
    kept.Write(buffer);
  };
  fit_special(IOClients);
  fit_special(PlavikServers);
  fit_special(MrvServers);
  const bool with_alive = WithAliveFlag();
  CCMD_TaviUDPList<CCMD_TaviUDPServerConnectionInfo> kept;
  for (const auto& entry : RedundancyServers.Entries) {
    if (!take(entry.WrittenSize(with_alive))) break;
    kept.Entries.push_back(entry);
  }
  return kept.Write(buffer, with_alive);
}

int32_t CCMD_TaviUDPDisconnectUser::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, UserName); }, [&] { return ReadUDPText(buffer, AdminName); },
                 [&] { return ReadUDPText(buffer, AdminDigest); }, [&] { return ReadUDPText(buffer, Text); });
}

int32_t CCMD_TaviUDPDisconnectUser::Write(CQSMIIBuf& buffer) {
  for (const std::string* text : {&UserName, &AdminName, &AdminDigest, &Text}) buffer.WriteText(text->c_str());
  return 0;
}

int32_t CCMD_TaviUDPSetMasterServer::Read(CQSMIIBuf& buffer) {
  DisconnectIOClients = 0;
  return ReadAll([&] { return ReadUDPText(buffer, MasterName); }, [&] { return ReadUDPText(buffer, UserName); },
                 [&] { return ReadUDPText(buffer, Digest); }, [&] { return ReadUDPText(buffer, Unused); },
                 [&] { return buffer.GetLength() > 0 ? buffer.ReadInt32(DisconnectIOClients) : 0; });
}

int32_t CCMD_TaviUDPSetMasterServer::Write(CQSMIIBuf& buffer) {
  for (const std::string* text : {&MasterName, &UserName, &Digest, &Unused}) buffer.WriteText(text->c_str());
  return WithFlag ? buffer.WriteInt32(DisconnectIOClients) : 0;
}

int32_t CCMD_TaviUDPClientInfo::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, ComputerName); }, [&] { return ReadUDPGuid(buffer, InstanceId); },
                 [&] { return ReadUDPText(buffer, ProgramName); }, [&] { return ReadUDPText(buffer, Alias); },
                 [&] { return ReadUDPText(buffer, ServerAddress); }, [&] { return ReadUDPText(buffer, UserName); },
                 [&] { return Connections.Read(buffer); });
}

int32_t CCMD_TaviUDPClientInfo::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(ComputerName.c_str());
  WriteUDPGuid(buffer, InstanceId);
  for (const std::string* text : {&ProgramName, &Alias, &ServerAddress, &UserName}) buffer.WriteText(text->c_str());
  return Connections.Write(buffer);
}

int32_t CCMD_TaviUDPSessionGUID::Read(CQSMIIBuf& buffer) {
  return ReadAll([&] { return ReadUDPText(buffer, HostName); }, [&] { return ReadUDPGuid(buffer, Guid); });
}

int32_t CCMD_TaviUDPSessionGUID::Write(CQSMIIBuf& buffer) {
  buffer.WriteText(HostName.c_str());
  return WriteUDPGuid(buffer, Guid);
}

TUDPReceive ReceiveUDPTelegram(CIPConnection& connection, int32_t port) {
  try {
    connection.UdpReceive(port);
    return TUDPReceive::Telegram;
  } catch (const CUDPException& error) {
    // The receive layer refuses a datagram without a frame as a closed connection.
    if (error.Error() == compat::kWsaEConnReset && connection.GetPeerAddress() != 0) return TUDPReceive::WrongFrame;
    throw;
  } catch (const std::exception&) {
    return TUDPReceive::Unreadable;
  }
}
