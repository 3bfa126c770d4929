#pragma once

// A scripted data source for the backup writer's containers: tables with
// their columns, answers per statement, and a log of every statement and
// fetch block it receives. Rows reach the containers through real data sets
// and data packets: each answer is written as a result buffer and read by
// the packet as a server's would be.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/backup/tests/source_base.h"

namespace scripted {

using Bytes = std::vector<uint8_t>;

// A value as the data-packet row encoding has it; a Blob or list keeps its
// data apart (the header is written in front of it).
struct Cell {
  int32_t type = 0;
  Bytes bytes;
};

inline Cell I64(int64_t v) {
  Cell c{7, Bytes(8)};
  std::memcpy(c.bytes.data(), &v, 8);
  return c;
}
inline Cell U8(uint8_t v) { return Cell{2, Bytes{v}}; }
inline Cell U32(uint32_t v) {
  Cell c{4, Bytes(4)};
  std::memcpy(c.bytes.data(), &v, 4);
  return c;
}
inline Cell I32(int32_t v) {
  Cell c{6, Bytes(4)};
  std::memcpy(c.bytes.data(), &v, 4);
  return c;
}
inline Cell F64(double v) {
  Cell c{9, Bytes(8)};
  std::memcpy(c.bytes.data(), &v, 8);
  return c;
}
inline Cell Time(uint64_t milliseconds, int16_t bias) {
  Cell c{11, Bytes(8)};
  const uint32_t low = uint32_t(milliseconds);
  const uint16_t high = uint16_t(milliseconds >> 32);
  std::memcpy(c.bytes.data(), &low, 4);
  std::memcpy(c.bytes.data() + 4, &high, 2);
  std::memcpy(c.bytes.data() + 6, &bias, 2);
  return c;
}
inline Cell Text(const std::u16string& text) {
  Cell c{10, Bytes(4 + 2 * text.size() + 2)};
  const int32_t count = int32_t(text.size());
  std::memcpy(c.bytes.data(), &count, 4);
  if (!text.empty()) std::memcpy(c.bytes.data() + 4, text.data(), 2 * text.size());
  return c;
}
inline Cell Blob(const Bytes& data) { return Cell{12, data}; }
inline Cell List(const std::vector<int64_t>& ids) {
  Cell c{13, Bytes(8 * ids.size())};
  if (!ids.empty()) std::memcpy(c.bytes.data(), ids.data(), 8 * ids.size());
  return c;
}

// Column name -> value; a column without a value is NULL.
using Row = std::map<std::string, Cell>;

struct Column {
  std::string name;
  int32_t type;
};

struct Table {
  std::vector<Column> columns;
  std::map<std::string, std::vector<Row>> answers;  // statement -> rows
  bool open_fails = false;                          // the open raises EDBISqlError
};

// One transfer as the source received it.
struct Request {
  std::string table;
  std::string statement;
  int32_t rows = 0;
  int32_t bytes = 0;
  int32_t third = 0;
  int32_t step = 0;
  bool continued = false;  // from a row of an earlier packet
};

class Source;

class DataSet : public TPlxDataSet {
 public:
  explicit DataSet(Source& source) : source_(source) {}
  void Open(int32_t mode) override;
  void CloseCursor() override {}
  int32_t Kind() const override { return kRemoteKind; }
  TPlxServer* Server() const override { return nullptr; }
  const std::string& TableName() const { return table_; }

 private:
  Source& source_;
  std::string table_;
};

class Packet : public AnsweringPacket {
 public:
  explicit Packet(Source& source) : source_(source) {}

 protected:
  Zantor::Buffer::PtrType Answer(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& command) override;

 private:
  Source& source_;
};

class Source : public SourceBase {
 public:
  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override {
    return Zantor::ReferencePointer<TPlxDataSet>(new DataSet(*this));
  }
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override {
    return Zantor::ReferencePointer<TPlxDataPacket>(new Packet(*this));
  }

  std::map<std::string, Table> tables;
  std::vector<Request> requests;
  std::vector<std::string> opened;

  // The statements received for a table, in order.
  std::vector<std::string> Statements(const std::string& table) const {
    std::vector<std::string> out;
    for (const Request& r : requests) {
      if (r.table == table) out.push_back(r.statement);
    }
    return out;
  }
};

inline void DataSet::Open(int32_t) {
  const std::string statement = Statement();
  source_.opened.push_back(statement);
  const std::string prefix = "select * from ";
  table_ = statement.rfind(prefix, 0) == 0 ? statement.substr(prefix.size()) : statement;
  const auto found = source_.tables.find(table_);
  if (found == source_.tables.end() || found->second.open_fails) {
    throw EDBISqlError("Table " + table_ + " not found.", 17);
  }
  for (const Column& column : found->second.columns) Add(column.type, 0, 0, table_.c_str(), column.name.c_str());
  SetOpenHandle(1);
}

inline Zantor::Buffer::PtrType Packet::Answer(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& command) {
  auto& set = static_cast<DataSet&>(data_set);
  Request request{set.TableName(), command.Statement, command.MaxRecords, command.MaxBytes, command.MaxTime,
                  command.Step, !command.Position.empty()};
  source_.requests.push_back(request);
  const Table& table = source_.tables.at(set.TableName());
  static const std::vector<Row> kNone;
  const auto answer = table.answers.find(command.Statement);
  const std::vector<Row>& rows = answer != table.answers.end() ? answer->second : kNone;
  int64_t from = 0;
  if (command.Position.size() >= 24) std::memcpy(&from, command.Position.data() + 16, 8);
  const size_t first = size_t(from);
  const size_t count = std::min(rows.size() - std::min(first, rows.size()), size_t(std::max(command.MaxRecords, 1)));
  const bool at_end = first + count >= rows.size();

  Zantor::Buffer::PtrType result = Zantor::BufferPool::Instance()->Allocate(1024);
  result->AppendUInt8(1);
  result->AppendInt32(at_end ? 2 : 0);
  result->AppendInt32(int32_t(count));
  for (size_t k = 0; k < count; ++k) {
    const Row& row = rows[first + k];
    for (int32_t word : {0, 0, 0, 0}) result->AppendInt32(word);
    result->AppendInt64(int64_t(first + k + 1));  // where a continuation starts
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const auto value = row.find(table.columns[c].name);
      if (value == row.end()) continue;
      result->AppendUInt16(uint16_t(c));
      const Cell& cell = value->second;
      if (cell.type == 12 || cell.type == 13) {
        const uint32_t elements = cell.type == 12 ? uint32_t(cell.bytes.size()) : uint32_t(cell.bytes.size() / 8);
        result->AppendUInt32(elements);
        result->AppendUInt32(result->DataSize() + 4);
      }
      if (!cell.bytes.empty()) result->Append(cell.bytes.data(), uint32_t(cell.bytes.size()));
    }
    result->AppendUInt16(0xFFFF);
  }
  result->SetReadOffset(1);
  return result;
}

}  // namespace scripted
