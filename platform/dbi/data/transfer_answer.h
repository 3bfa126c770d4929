#pragma once

#include "framework/base/buffer.h"

class TPlxDataPacket;
class TPlxSQLFieldDefs;

// The field list of a server's answer (a data set's open, a packet's
// execute), little-endian:
//   uint32 count, then per field: tagged ANSI table name, tagged ANSI field
//   name, int32 type, int32 (not kept), int32 attribute
// Each field is added with the attribute as its first attribute and 0 as its
// second. A short list raises the buffer error after the fields before it.
void ReadFieldList(Zantor::Buffer& buffer, TPlxSQLFieldDefs& fields);

// A transfer's answer with its status byte read: the field list when
// `with_fields`, then the rows, into the packet (under its lock).
void ReadTransferAnswer(const Zantor::Buffer::PtrType& answer, TPlxDataPacket& packet, bool with_fields);
