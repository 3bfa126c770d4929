// The document of the settings: New and the lists.
#include <gtest/gtest.h>

#include "tools/tavitext/text_table_document.h"

using namespace tavitext;

TEST(TextTableDocument, StartsWithoutSettingsAndSevenPositionEntries) {
  TTextTableDocument document;
  EXPECT_FALSE(document.SettingsOpen);
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(document.InputSize, 32);
  EXPECT_EQ(document.OutputSize, 32);
  for (int kind = 0; kind < kTableKinds; ++kind) EXPECT_EQ(document.List(kind).Count(), 0);
  const char* captions[] = {"Input text", "Alarm text", "Output text", "Macro text", "Date", "Time", "Free Text"};
  const int images[] = {2, 1, 0, 3, 4, 6, 7};
  for (int kind = 0; kind < kPositionKinds; ++kind) {
    const TPositionListEntry& entry = document.Positions()[static_cast<size_t>(kind)];
    EXPECT_EQ(entry.Caption, captions[kind]);
    EXPECT_EQ(entry.ImageIndex, images[kind]);
    EXPECT_EQ(entry.Entry.Kind, kind);
  }
}

TEST(TextTableDocument, NewBuildsEveryListInOneUpdate) {
  TTextTableDocument document;
  int redraws = 0;
  document.OnPositionsChanged = [&] { ++redraws; };
  document.InputSize = 64;
  document.DateText = "x";
  document.New();
  EXPECT_TRUE(document.SettingsOpen);
  EXPECT_EQ(document.InputSize, 32);
  EXPECT_EQ(document.DateText, "%D.%M.%Y");
  EXPECT_EQ(document.TimeText, "%h:%m:%s");
  EXPECT_EQ(document.VideoLossText, "Video loss on input %I");
  EXPECT_EQ(document.SyncTestText, "Sync Test");
  EXPECT_EQ(redraws, 1);
  const int sizes[] = {32, 32, 32, 100, 32, 32};
  for (int kind = 0; kind < kTableKinds; ++kind) {
    const TTableList& list = document.List(kind);
    ASSERT_EQ(list.Count(), sizes[kind]) << kind;
    EXPECT_EQ(list.Updates(), 1);
    EXPECT_EQ(list.ChangesOutsideUpdate(), 0);
  }
  const TTableList& macros = document.List(TableMacroText);
  EXPECT_EQ(macros.Entry(0).Caption, "001");
  EXPECT_EQ(macros.Entry(99).Caption, "100");
  EXPECT_EQ(macros.Entry(99).Text->Number, 100);
  EXPECT_NE(dynamic_cast<TMacroText*>(macros.Entry(5).Text.get()), nullptr);
  const TTableList& outputs = document.List(TableOutputText);
  EXPECT_EQ(outputs.Entry(0).Caption, "0001");
  EXPECT_EQ(outputs.Entry(31).Caption, "0032");
  EXPECT_EQ(outputs.Entry(31).Cell, "");
  const TTableList& groups = document.List(TableInputGroup);
  EXPECT_EQ(groups.Entry(3).Cell, "Input group 1");
  EXPECT_EQ(document.List(TableOutputGroup).Entry(3).Cell, "Output group A");
  EXPECT_NE(dynamic_cast<TInputGroup*>(groups.Entry(3).Group.get()), nullptr);
  EXPECT_EQ(groups.Entry(3).Text, nullptr);
}

TEST(TextTableDocument, DefaultPositionsSetTheFirstPositionOfSixEntries) {
  TTextTableDocument document;
  auto& positions = document.Positions();
  for (auto& entry : positions)
    for (int i = 0; i < 4; ++i) {
      entry.Entry.Position(i).Active = true;
      entry.Entry.Position(i).LineNo = 3;
    }
  document.SetDefaultPositions();
  struct TExpected {
    bool Active;
    int Line;
    int Vertical;
    int Horizontal;
  };
  const TExpected first[] = {{true, 1, 0, 0}, {true, 2, 0, 0}, {false, 1, 0, 0},
                             {true, 2, 1, 0}, {true, 1, 1, 0}, {true, 1, 1, 2}};
  for (size_t kind = 0; kind < 6; ++kind) {
    const TTextPosition& p = positions[kind].Entry.Position(0);
    EXPECT_EQ(p.Active, first[kind].Active) << kind;
    EXPECT_EQ(p.LineNo, first[kind].Line) << kind;
    EXPECT_EQ(p.VerticalAlign, first[kind].Vertical) << kind;
    EXPECT_EQ(p.HorizontalAlign, first[kind].Horizontal) << kind;
    for (int i = 1; i < 4; ++i) {
      EXPECT_FALSE(positions[kind].Entry.Position(i).Active);
      EXPECT_EQ(positions[kind].Entry.Position(i).LineNo, 3);  // only switched off
    }
  }
  EXPECT_TRUE(positions[6].Entry.Position(0).Active);  // "Free Text" stays
}
