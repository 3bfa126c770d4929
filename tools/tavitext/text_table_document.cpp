#include "tools/tavitext/text_table_document.h"

#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

namespace {

// The list pictures of the position kinds.
constexpr int kPositionImages[kPositionKinds] = {2, 1, 0, 3, 4, 6, 7};

struct TDefaultPosition {
  bool Active;
  int32_t LineNo;
  uint8_t VerticalAlign;
  uint8_t HorizontalAlign;
};
constexpr TDefaultPosition kDefaultPositions[6] = {
    {true, 1, 0, 0},   // input text
    {true, 2, 0, 0},   // alarm text
    {false, 1, 0, 0},  // output text
    {true, 2, 1, 0},   // macro text
    {true, 1, 1, 0},   // date
    {true, 1, 1, 2},   // time
};

}  // namespace

TTextTableDocument::TTextTableDocument()
    : m_lists{TTableList(TableInputText), TTableList(TableAlarmText), TTableList(TableOutputText),
              TTableList(TableMacroText), TTableList(TableInputGroup), TTableList(TableOutputGroup)} {
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    TPositionListEntry& entry = m_positions[static_cast<size_t>(kind)];
    entry.Caption = TaviTextString(TaviTextText::PositionCaptions + static_cast<uint32_t>(kind));
    entry.ImageIndex = kPositionImages[kind];
    entry.Entry.Kind = static_cast<uint8_t>(kind);
  }
}

int TTextTableDocument::ListSize(int tableKind) const {
  switch (tableKind) {
    case TableInputText:
    case TableAlarmText:
    case TableInputGroup:
      return InputSize;
    case TableMacroText:
      return kMacroCount;
    default:
      return OutputSize;
  }
}

void TTextTableDocument::New() {
  InputSize = kDefaultListSize;
  OutputSize = kDefaultListSize;
  for (TTableList& list : m_lists) {
    list.BeginUpdate();
    list.Clear();
    list.Resize(ListSize(list.Kind()));
    list.EndUpdate();
  }
  SetDefaultPositions();
  PositionsChanged();
  DateText = kDefaultDateText;
  TimeText = kDefaultTimeText;
  VideoLossText = kDefaultVideoLossText;
  SyncTestText = kDefaultSyncTestText;
  Modified = false;
  SettingsOpen = true;
}

void TTextTableDocument::SetDefaultPositions() {
  for (size_t kind = 0; kind < 6; ++kind) {
    TPositionEntry& entry = m_positions[kind].Entry;
    TTextPosition& first = entry.Position(0);
    first.Active = kDefaultPositions[kind].Active;
    first.LineNo = kDefaultPositions[kind].LineNo;
    first.VerticalAlign = kDefaultPositions[kind].VerticalAlign;
    first.HorizontalAlign = kDefaultPositions[kind].HorizontalAlign;
    for (int combination = 1; combination < kGroupCombinations; ++combination)
      entry.Position(combination).Active = false;
  }
}

}  // namespace tavitext
