#include "platform/dbi/probe/packet_print.h"

#include <cstring>
#include <iostream>
#include <string>

#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;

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

}  // namespace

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

}  // namespace zantor_probe
