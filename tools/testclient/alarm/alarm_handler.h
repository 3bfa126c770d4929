// CAlarmHandler: the grid of the alarm dialog, 14 alarm rows (CAlarmTag) by 7
// monitor group columns (CMGTag), and in each row one cell per column
// (CAlarmOnMGTag) with its mark. A row holds an alarm instance (0: free) with
// its label text and indicator colour; a column a monitor group number with
// the colour of its header. The primitives find, add and clear rows and find
// columns; the alarm actions' effects are built from them by the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dialogs/common/form_types.h"

enum class TAlarmMark : uint8_t { Empty, Queued, Presented, Removed };

struct CAlarmOnMGTag {
  int Column = 0;
  int Row = 0;
  TAlarmMark Mark = TAlarmMark::Empty;
  bool PresentedOrQueued() const { return Mark == TAlarmMark::Presented || Mark == TAlarmMark::Queued; }
};

struct CMGTag {
  int32_t Number = 0;
  TColour HeaderColour = TColour::Black;  // red enabled, green disabled, black not reported
};

inline constexpr int kAlarmRows = 14;
inline constexpr int kAlarmColumns = 7;

struct CAlarmTag {
  int64_t InstanceId = 0;  // 0: a free row
  std::string Label;
  TColour Indicator = TColour::ButtonFace;  // red started, green acknowledged, gray quitted
  std::array<CAlarmOnMGTag, kAlarmColumns> Cells{};
};

class CAlarmHandler {
 public:
  // Columns numbered 1 to 7, every row free.
  CAlarmHandler();

  CAlarmTag& Row(int row) { return m_rows.at(static_cast<size_t>(row)); }
  const CAlarmTag& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }
  CMGTag& Column(int column) { return m_columns.at(static_cast<size_t>(column)); }
  const CMGTag& Column(int column) const { return m_columns.at(static_cast<size_t>(column)); }
  CAlarmOnMGTag& Cell(int row, int column) { return Row(row).Cells.at(static_cast<size_t>(column)); }

  // The first row of the instance (0 finds the first free row), or -1.
  int FindRow(int64_t instance) const;
  // The first column of the monitor group, or -1.
  int FindColumn(int32_t monitorGroup) const;
  // Takes the first free row; with all rows in use rows 1 to 13 move one up
  // and row 13 is cleared and taken. An id other than 0 is then stored,
  // shown and its indicator painted red. Answers the row taken.
  int AddRow(int64_t instance);
  void ClearRow(int row);

 private:
  std::array<CAlarmTag, kAlarmRows> m_rows;
  std::array<CMGTag, kAlarmColumns> m_columns;
};
