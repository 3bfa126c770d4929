#include "tools/testclient/alarm/alarm_handler.h"

CAlarmHandler::CAlarmHandler() {
  for (int c = 0; c < kAlarmColumns; ++c) m_columns[static_cast<size_t>(c)].Number = c + 1;
  for (int r = 0; r < kAlarmRows; ++r) ClearRow(r);
}

int CAlarmHandler::FindRow(int64_t instance) const {
  for (int r = 0; r < kAlarmRows; ++r)
    if (Row(r).InstanceId == instance) return r;
  return -1;
}

int CAlarmHandler::FindColumn(int32_t monitorGroup) const {
  for (int c = 0; c < kAlarmColumns; ++c)
    if (Column(c).Number == monitorGroup) return c;
  return -1;
}

int CAlarmHandler::AddRow(int64_t instance) {
  int row = FindRow(0);
  if (row < 0) {
    for (int r = 1; r < kAlarmRows; ++r) {
      CAlarmTag& above = Row(r - 1);
      const CAlarmTag& from = Row(r);
      above.InstanceId = from.InstanceId;
      above.Label = from.Label;
      above.Indicator = from.Indicator;
      for (int c = 0; c < kAlarmColumns; ++c) above.Cells[static_cast<size_t>(c)].Mark = from.Cells[static_cast<size_t>(c)].Mark;
    }
    row = kAlarmRows - 1;
    ClearRow(row);
  }
  if (instance != 0) {
    CAlarmTag& tag = Row(row);
    tag.InstanceId = instance;
    tag.Label = std::to_string(instance);
    tag.Indicator = TColour::Red;
  }
  return row;
}

void CAlarmHandler::ClearRow(int row) {
  CAlarmTag& tag = Row(row);
  tag.InstanceId = 0;
  tag.Label.clear();
  tag.Indicator = TColour::ButtonFace;
  for (int c = 0; c < kAlarmColumns; ++c) tag.Cells[static_cast<size_t>(c)] = {c, row, TAlarmMark::Empty};
}
