#include "platform/dbi/data/transfer_answer.h"

#include <string>

#include "framework/base/critical_section.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_defs.h"

void ReadFieldList(Zantor::Buffer& buffer, TPlxSQLFieldDefs& fields) {
  const uint32_t count = buffer.ReadRawUInt32();
  std::string table;
  std::string field;
  for (uint32_t i = 0; i < count; ++i) {
    buffer.ReadString(table);
    buffer.ReadString(field);
    const int32_t type = buffer.ReadRawInt32();
    buffer.ReadRawInt32();
    const int32_t attribute = buffer.ReadRawInt32();
    fields.Add(type, attribute, 0, table.c_str(), field.c_str());
  }
}

void ReadTransferAnswer(const Zantor::Buffer::PtrType& answer, TPlxDataPacket& packet, bool with_fields) {
  Zantor::ScopedLock guard(packet.Lock());
  if (with_fields) ReadFieldList(*answer, packet);
  packet.TakeResult(answer);
}
