// Commands of the result data: a result buffer read as a data packet.
#include <iostream>
#include <string>
#include <vector>

#include "framework/comm/command_result.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/value_text.h"
#include "platform/dbi/probe/packet_print.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

// A type code in decimal, or its name ("Int32").
int32_t ParseType(const std::string& text) {
  for (int32_t type = sql::kTypeBool; type <= sql::kTypeVector; ++type) {
    if (text == FieldTypeName(type)) return type;
  }
  return static_cast<int32_t>(ToInt(text));
}

// packet <file> <types...>: the file's answer flag (0: the far end's error is
// raised), then the rows read with fields of the given types: "status N",
// per record "record I bookmark HEX" and per field "field J " + NULL, its
// text, a String in quotes, a Blob's size and data, a vector's count and
// elements. The records read before a read error are printed before it.
void Packet(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> bytes = ReadFileBytes(args[0]);
  Zantor::ReferencePointer<TPlxDataPacket> packet(new TPlxDataPacket);
  for (size_t i = 1; i < args.size(); ++i) {
    packet->Add(ParseType(args[i]), 0, 0, "PROBE", ("F" + std::to_string(i - 1)).c_str());
  }
  const Zantor::Buffer::PtrType result = Zantor::BufferFromBytes(bytes.data(), bytes.size());
  Zantor::CheckCommandResult(*result);
  try {
    packet->TakeResult(result);
  } catch (...) {
    PrintRecords(*packet);
    std::cout.flush();
    throw;
  }
  PrintRecords(*packet);
}

const Command kCommands[] = {
    {"packet", "<file> <field type code or name>...", Packet},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
