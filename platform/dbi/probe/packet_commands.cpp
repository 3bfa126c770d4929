// Commands of the result data: a result buffer read as a data packet.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/comm/command_result.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/value_text.h"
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

std::string FieldText(const uint8_t* value, int32_t type) {
  if (value == nullptr) return "NULL";
  if (type == sql::kTypeString) {
    const TPlxValueData units = StringUnits(value);
    std::u16string text(units.Size, u'\0');
    if (units.Size != 0) std::memcpy(text.data(), units.Data, units.Size * 2);
    return "\"" + Zantor::WideToUtf8(text) + "\"";
  }
  if (type == sql::kTypeVector) {
    const TPlxValueData data = VectorData(value);
    std::string text = std::to_string(data.Size / 8);
    for (size_t k = 0; k < data.Size / 8; ++k) {
      int64_t element;
      std::memcpy(&element, data.Data + 8 * k, 8);
      text += (k == 0 ? " " : ";") + std::to_string(element);
    }
    return text;
  }
  char text[kFieldTextSize];
  StringA(value, text, type);
  if (type != sql::kTypeBlob) return text;
  const TPlxValueData data = BlobData(value);
  return std::string(text) + " " + (data.Size == 0 ? "-" : ToHex(data.Data, data.Size));
}

void PrintRecords(const TPlxDataPacket& packet) {
  Zantor::ScopedLock guard(packet.Lock());
  std::cout << "status " << packet.Status() << "\n";
  for (size_t r = 0; r < packet.RecordCount(); ++r) {
    const TPlxRecord record = packet.RecordAt(static_cast<int32_t>(r));
    std::cout << "record " << r << " bookmark "
              << ToHex(static_cast<const uint8_t*>(record.Bookmark.Bookmark), size_t(record.Bookmark.Size)) << "\n";
    for (size_t f = 0; f < record.Values.size(); ++f) {
      std::string text;
      try {
        text = FieldText(record.Values[f], packet.Field(f).Type);
      } catch (const Zantor::ZantorException& e) {
        text = "error " + e.Message();
      }
      std::cout << "field " << f << " " << text << "\n";
    }
  }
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
