// Readers of the telecontrol client, COM port and blocking filter records.
#include "platform/dbi/registry/client_setup/telecontrol_plc_records.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

TPlxSetupResult ReadTCClientSettings(CPlxCommonRegistry& setup, const Guid& client, TPlxTCClientRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(client);
  if (node == nullptr || !HoldsValues(*node, {"Name"})) return srMissing;
  const bool yes = true;
  const std::u16string empty;
  TPlxTCClientRecord read;
  read.active = node->ReadBool("Active", &yes);
  read.name = node->ReadWideStringValue("Name");
  read.description = node->ReadWideStringValue("Description", &empty);
  record = std::move(read);
  return srOk;
}

TPlxSetupResult ReadTCClientCOMPortSettings(CPlxCommonRegistry& setup, const Guid& port,
                                            TPlxTCClientCOMPortRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(port);
  if (node == nullptr || !HoldsValues(*node, {"SerPortNumber", "Protocol"})) return srMissing;
  const TPlxTCClientCOMPortRecord defaults;
  const std::u16string empty;
  TPlxTCClientCOMPortRecord read;
  read.active = node->ReadBool("Active", &defaults.active);
  read.ser_port_number = node->ReadInt32("SerPortNumber");
  read.baud_rate = node->ReadInt32("BaudRate", &defaults.baud_rate);
  read.data_bit = node->ReadInt32("DataBit", &defaults.data_bit);
  read.parity = node->ReadInt32("Parity", &defaults.parity);
  read.stop_bits = node->ReadInt32("StopBits", &defaults.stop_bits);
  read.protocol = node->ReadInt32("Protocol");
  read.hw_handshake = node->ReadBool("HWHandshake", &defaults.hw_handshake);
  read.sw_handshake = node->ReadBool("SWHandshake", &defaults.sw_handshake);
  read.description = node->ReadWideStringValue("Description", &empty);
  record = std::move(read);
  return srOk;
}

TPlxSetupResult ReadBlockingFilterSettings(CPlxCommonRegistry& setup, const Guid& filter,
                                           TPlxBlockingFilterRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(filter);
  if (node == nullptr) return srBlockingFilterNotFound;
  if (!HoldsValues(*node, {"Order", "Name"})) return srMissing;
  const bool no = false;
  TPlxBlockingFilterRecord read;
  read.initially_active = node->ReadBool("InitiallyActive", &no);
  read.order = node->ReadInt32("Order");
  read.name = node->ReadWideStringValue("Name");
  record = std::move(read);
  return srOk;
}
