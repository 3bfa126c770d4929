// TTextTableDocument: the settings the main window presents and the storage
// reads and writes: the two list sizes, the four special texts, the six lists
// and the seven position entries.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/table_list.h"
#include "tools/tavitext/text_position.h"

namespace tavitext {

// One entry of the position list: caption, picture, the four cells that
// describe the positions, and the position entry itself.
struct TPositionListEntry {
  std::string Caption;
  int ImageIndex = 0;
  std::array<std::string, kGroupCombinations> Cells;
  TPositionEntry Entry;
};

inline constexpr int kDefaultListSize = 32;
inline constexpr int kMacroCount = 100;
// What the size dialog allows at most.
inline constexpr int kMaxInputSize = 4096;
inline constexpr int kMaxOutputSize = 1024;

inline constexpr std::string_view kDefaultDateText = "%D.%M.%Y";
inline constexpr std::string_view kDefaultTimeText = "%h:%m:%s";
inline constexpr std::string_view kDefaultVideoLossText = "Video loss on input %I";
inline constexpr std::string_view kDefaultSyncTestText = "Sync Test";

class TTextTableDocument {
 public:
  // Sizes 32, empty lists, the seven position entries with their captions,
  // no settings open.
  TTextTableDocument();

  int InputSize = kDefaultListSize;
  int OutputSize = kDefaultListSize;
  std::string DateText{kDefaultDateText};
  std::string TimeText{kDefaultTimeText};
  std::string VideoLossText{kDefaultVideoLossText};
  std::string SyncTestText{kDefaultSyncTestText};
  bool Modified = false;
  bool SettingsOpen = false;

  // The list of the table kind 0..5.
  TTableList& List(int tableKind) { return m_lists.at(static_cast<size_t>(tableKind)); }
  const TTableList& List(int tableKind) const { return m_lists.at(static_cast<size_t>(tableKind)); }
  // The number of entries the list of the table kind has: InputSize,
  // OutputSize or 100 macros.
  int ListSize(int tableKind) const;

  // The position list, by position kind 0..6.
  std::array<TPositionListEntry, kPositionKinds>& Positions() { return m_positions; }
  const std::array<TPositionListEntry, kPositionKinds>& Positions() const { return m_positions; }

  // New settings: sizes 32, every list rebuilt inside one update with new
  // entries, the default positions, the default special texts; not modified,
  // settings open.
  void New();
  // The first position of the first six entries as the matrix starts; their
  // three other positions inactive. The seventh entry stays.
  void SetDefaultPositions();

  // Runs when the positions changed as a whole (New, a load), so whoever shows
  // them redraws their descriptions.
  std::function<void()> OnPositionsChanged;
  void PositionsChanged() {
    if (OnPositionsChanged) OnPositionsChanged();
  }

 private:
  std::array<TTableList, kTableKinds> m_lists;
  std::array<TPositionListEntry, kPositionKinds> m_positions;
};

}  // namespace tavitext
