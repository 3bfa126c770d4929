// The database viewer against a small database of the client double: the
// query sequence of a fetch, the filters of the page "DB filter", the grids'
// cells and the row actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/time_stamp.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "messages/queries/db_answers.h"
#include "messages/queries/db_queries.h"
#include "sending_support.h"
#include "tools/testclient/database_filters.h"
#include "tools/testclient/database_viewer.h"

namespace testclient_test {
namespace {

using namespace TaviAPI_Namespace;

// The handle the fake database gives for every create query. The viewer has to repeat it in each
// filter, fetch and close that follows, so the expected queries carry it as well.
constexpr int64_t kQuery = 77;
// The first number counts the milliseconds of the day, the second is the day: 3600000 is one hour,
// hence 01:00.
const TQsmNativeDateTime kStamp{3600000, DayNumber(2024, 5, 6)};  // 2024/05/06 01:00:00,000

// The text form of a message, which is released.
std::string TextOf(CTaviMessage* message) {
  std::vector<char> area(8192);
  int32_t error = 0, used = 0;
  // A null message fails here without a call, and the release below is skipped for it too. The
  // text has to fit into the 8192 bytes; otherwise the result is the substitute text.
  const bool ok = message && CTaviMessage::WriteText(message, area.data(), static_cast<int32_t>(area.size()), error, used);
  if (message) message->Release();
  return ok ? std::string(area.data()) : "(no text form)";
}

// The binary form of a message, which is released.
std::vector<uint8_t> BytesOf(CTaviMessage* message) {
  std::vector<uint8_t> area(8192);
  int32_t error = 0, used = 0;
  // Unlike TextOf this needs a message, since it is released without a check for null.
  const bool ok = CTaviMessage::WriteBinary(message, area.data(), static_cast<int32_t>(area.size()), error, used);
  message->Release();
  // Cuts the area to the bytes written. A failed write gives an empty vector, not 8192 zeros.
  area.resize(ok ? static_cast<size_t>(used) : 0);
  return area;
}

// The caller owns the new entry; AddEntry hands it on to BytesOf, which releases it. The action is
// passed as raw bytes, so a test can also store data that does not decode.
CDBAActionEntry* ActionEntry(int64_t key, const std::vector<uint8_t>& action, int64_t alarm = 0) {
  const TActionData data(action.data(), static_cast<int32_t>(action.size()));
  return new CDBAActionEntry(key, kStamp, kStamp, data, "Operator", "front desk", "switched", 2, alarm);
}

CDBAAlarmEntry* AlarmEntry(int64_t key) {
  return new CDBAAlarmEntry(key, kStamp, kStamp, 12, 3, true, false, true, false, "door open", "Door", "front door",
                            "Hall", "main hall");
}

// Puts a fake database behind the API double. A click on a fetch button makes the viewer send its
// queries, each goes through Answer, which notes its text and replies from Entries, and the test
// then compares the queries and the grid cells.
class DatabaseViewerTest : public SendingTest {
 protected:
  void SetUp() override {
    SendingTest::SetUp();
    // Runs after the base has set up. From here on each query the double receives comes to this
    // fixture, until a test sets Answers to null.
    api_.Answers = [this](const std::vector<uint8_t>& query) { return Answer(query); };
  }

  // The fake database: a query handle for a create query (unless another
  // answer is set), the entries in key order for the fetches, DBOk else.
  std::optional<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& bytes) {
    int32_t error = 0, used = 0;
    CTaviMessage* message = CTaviMessage::CreateFromBinary(bytes.data(), static_cast<int32_t>(bytes.size()), error, used);
    auto* query = dynamic_cast<CDataBaseQuery*>(message);
    // A message that is no database query gets no answer from here and does not show up in
    // Queries.
    if (!query) return std::nullopt;
    const int32_t type = query->GetTypeId();
    std::optional<int64_t> after, before;
    // The key is copied now because the message is gone once TextOf has released it. Only one of
    // the two can be set, as a query is either a next or a previous one.
    if (auto* next = dynamic_cast<CDBQGetNext*>(query)) after = next->PrimaryKey();
    if (auto* prev = dynamic_cast<CDBQGetPrev*>(query)) before = prev->PrimaryKey();
    // Notes the query and releases it; neither message nor query may be used below this line.
    Queries.push_back(TextOf(message));
    if (type == CDBQCreateActionQuery::TypeId || type == CDBQCreateAlarmQuery::TypeId)
      return CreateAnswer ? *CreateAnswer : BytesOf(new CDBAQueryHandle(kQuery));
    // First and last are taken by position, not by key, so they are right only while Entries is in
    // ascending order.
    const TEntry* found = nullptr;
    if (type == CDBQGetFirst::TypeId && !Entries.empty()) found = &Entries.front();
    if (type == CDBQGetLast::TypeId && !Entries.empty()) found = &Entries.back();
    // The first larger key wins, since a later match is barred by found: after 4, the keys 4, 6, 9
    // give 6.
    for (const TEntry& entry : Entries)
      if (after && entry.Key > *after && !found) found = &entry;
    // Here each match replaces the one before, so the last smaller key wins: before 9, the keys 4,
    // 6, 9 give 6.
    for (const TEntry& entry : Entries)
      if (before && entry.Key < *before) found = &entry;
    // The four fetch queries are recognised by the range of their type numbers. A fetch past
    // either end, or from an empty database, gets CDBANothing, which ends the viewer's loop.
    if (type >= CDBQGetFirst::TypeId && type <= CDBQGetPrev::TypeId)
      return found ? found->Bytes : BytesOf(new CDBANothing());
    // What is left are the filters and the closing of the query, and both are simply accepted.
    return BytesOf(new CDBADBOk());
  }

  // Stores the bytes and releases the entry. The key is given a second time for the lookup, so it
  // must be the entry's own, and entries must be added in ascending order.
  void AddEntry(CTaviMessage* entry, int64_t key) { Entries.push_back({key, BytesOf(entry)}); }
  void AddActions(std::initializer_list<int64_t> keys) {
    // The key is also the first number of the action, so the rows can be told apart by their text.
    for (int64_t key : keys) AddEntry(ActionEntry(key, BinaryForm("CrossSwitch(" + std::to_string(key) + ",1,0)")), key);
  }
  TDatabaseViewer& Viewer() { return window_->DatabaseViewer(); }
  TStringGridState& Grid(const char* name) { return Form().Get<TStringGridState>(name); }
  // Starts below the headings in row 0. A grid without records keeps one blank row, so its column
  // reads as one empty text and not as an empty list.
  Texts Column(const char* grid, int col) {
    Texts cells;
    for (int row = 1; row < Grid(grid).RowCount(); ++row) cells.push_back(Grid(grid).Cell(col, row));
    return cells;
  }
  Texts Row(const char* grid, int row) {
    Texts cells;
    for (int col = 0; col < Grid(grid).ColCount(); ++col) cells.push_back(Grid(grid).Cell(col, row));
    return cells;
  }
  void Check(const char* box, bool on = true) { Form().Get<TCheckBoxState>(box).SetChecked(on); }
  void Edit(const char* edit, const char* text) { Form().Get<TEditState>(edit).Text = text; }

  struct TEntry {
    int64_t Key;
    std::vector<uint8_t> Bytes;
  };
  std::vector<TEntry> Entries;
  // While unset, a create query gets the handle; a test sets it to reply with something else, such
  // as an error.
  std::optional<std::vector<uint8_t>> CreateAnswer;
  Texts Queries;  // the text forms of the queries the database was asked
  TScriptedDialogServices dialogs_;
};

// Builds an expected query in place: the message is new and TextOf releases it, so the tables of
// cases below hold plain strings and no messages.
std::string Q(CTaviMessage* query) { return TextOf(query); }

// One fetch: direction, limit and content of the database, and the queries and rows it must lead
// to. The create and close queries are the same in each case, so the test adds them itself.
struct TFetchCase {
  const char* Name;
  bool LastToFirst;
  int MaxFetch;
  std::vector<int64_t> Keys;  // of the database
  std::vector<std::string> Between;  // the queries after the filters, before CloseQuery
  Texts Rows;                       // the "PK" column afterwards
};

void PrintTo(const TFetchCase& c, std::ostream* out) { *out << c.Name; }

class FetchSequence : public DatabaseViewerTest, public ::testing::WithParamInterface<TFetchCase> {};

TEST_P(FetchSequence, AsksTheRecordsInTheirOrderAndClosesTheQuery) {
  const TFetchCase& c = GetParam();
  for (int64_t key : c.Keys) AddEntry(ActionEntry(key, BinaryForm("CrossSwitch(1,1,0)")), key);
  Check("CB_ActionLastToFirst", c.LastToFirst);
  Form().Get<TSpinEditState>("SP_ActionMaxFetch").SetValue(c.MaxFetch);
  window_->Click("Btn_ActionFetch");
  // The 0 stands where a fetch for one alarm passes the alarm's key.
  Texts expected{Q(new CDBQCreateActionQuery(0))};
  expected.insert(expected.end(), c.Between.begin(), c.Between.end());
  expected.push_back(Q(new CDBQCloseQuery(kQuery)));
  EXPECT_EQ(Queries, expected);
  EXPECT_EQ(Column("SG_Actions", 0), c.Rows);
  // Each answer block the double handed out has been given back, those of the filters and the
  // close included.
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

// With a limit of 10 the viewer cannot know that the third record is the last, so it asks once
// more from the end and gets nothing. When the limit is reached first it stops without that query:
// a limit of 2 leads to one first and one next.
INSTANTIATE_TEST_SUITE_P(
    , FetchSequence,
    ::testing::Values(
        TFetchCase{"LastToFirst", true, 10, {4, 6, 9},
                   {Q(new CDBQGetLast(kQuery)), Q(new CDBQGetPrev(kQuery, 9)), Q(new CDBQGetPrev(kQuery, 6)),
                    Q(new CDBQGetPrev(kQuery, 4))},
                   {"9", "6", "4"}},
        TFetchCase{"FirstToLast", false, 10, {4, 6, 9},
                   {Q(new CDBQGetFirst(kQuery)), Q(new CDBQGetNext(kQuery, 4)), Q(new CDBQGetNext(kQuery, 6)),
                    Q(new CDBQGetNext(kQuery, 9))},
                   {"4", "6", "9"}},
        TFetchCase{"CountOfOneAsksNoNextOrPrevious", true, 1, {4, 6, 9}, {Q(new CDBQGetLast(kQuery))}, {"9"}},
        TFetchCase{"CountOfTwoStopsAtTwoRows", false, 2, {4, 6, 9},
                   {Q(new CDBQGetFirst(kQuery)), Q(new CDBQGetNext(kQuery, 4))}, {"4", "6"}},
        TFetchCase{"NothingFoundLeavesOneEmptyRow", true, 10, {}, {Q(new CDBQGetLast(kQuery))}, {""}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DatabaseViewerTest, AnAnswerOtherThanAQueryHandleClearsTheGridAndEndsTheFetch) {
  AddActions({1, 2, 3});
  window_->Click("Btn_ActionFetch");
  // The records come from last to first, as that box is checked at the start.
  ASSERT_EQ(Column("SG_Actions", 0), (Texts{"3", "2", "1"}));
  CreateAnswer = BytesOf(new CDBADBError(5, "no database"));
  Queries.clear();
  window_->Click("Btn_ActionFetch");
  // Without a handle there is nothing to fetch from or to close, so the create query remains the
  // only one.
  EXPECT_EQ(Queries, Texts{Q(new CDBQCreateActionQuery(0))});
  // The three rows of the first fetch are gone: the 12 cells of the one row left are blank, and
  // the headings stay.
  EXPECT_EQ(Row("SG_Actions", 1), Texts(12, ""));
  EXPECT_EQ(Grid("SG_Actions").RowCount(), 2);
  EXPECT_EQ(Row("SG_Actions", 0)[0], "PK");

  // No answer at all is the same, for the alarms too.
  api_.Answers = nullptr;
  window_->Click("Btn_AlarmFetch");
  EXPECT_EQ(Grid("SG_Alarms").RowCount(), 2);
  EXPECT_EQ(Lines().back(), Error("Send query!"));
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

// Set prepares the filter page, and Filters lists the queries this must add. Alarms chooses which
// of the two tables is fetched.
struct TFilterCase {
  const char* Name;
  bool Alarms;
  std::function<void(TFormState&)> Set;
  std::vector<std::string> Filters;
};

void PrintTo(const TFilterCase& c, std::ostream* out) { *out << c.Name; }

class Filters : public DatabaseViewerTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(Filters, GoBetweenTheCreateQueryAndTheFirstFetch) {
  const TFilterCase& c = GetParam();
  // The page is filled before the click because the filters are read when the fetch runs.
  c.Set(Form());
  window_->Click(c.Alarms ? "Btn_AlarmFetch" : "Btn_ActionFetch");
  Texts expected{c.Alarms ? Q(new CDBQCreateAlarmQuery()) : Q(new CDBQCreateActionQuery(0))};
  expected.insert(expected.end(), c.Filters.begin(), c.Filters.end());
  // The database is empty and the order is last to first, so a single query for the last record
  // follows the filters.
  expected.push_back(Q(new CDBQGetLast(kQuery)));
  expected.push_back(Q(new CDBQCloseQuery(kQuery)));
  EXPECT_EQ(Queries, expected);
  EXPECT_EQ(dialogs_.Problems(), "");
}

// Free functions, because the cases are built outside the fixture and their lambdas get nothing
// but the form.
void Box(TFormState& f, const char* name, bool on = true) { f.Get<TCheckBoxState>(name).SetChecked(on); }
void Text(TFormState& f, const char* name, const char* text) { f.Get<TEditState>(name).Text = text; }

INSTANTIATE_TEST_SUITE_P(
    , Filters,
    ::testing::Values(
        TFilterCase{"None", false, [](TFormState&) {}, {}},
        TFilterCase{"OnlyTheLowerBoundWithZeroAsMaximum", false,
                    [](TFormState& f) {
                      // The box of the upper bound stays unchecked. Its text could not be
                      // converted to a number, so the case also shows that it is not looked at;
                      // the bound goes out as 0.
                      Box(f, "CB_ActionTypeID_GE");
                      Text(f, "Ed_ActionTypeID_GE", "5");
                      Text(f, "Ed_ActionTypeID_LE", "not read");
                    },
                    {Q(new CDBFTypeID(kQuery, 5, 0))}},
        TFilterCase{"OnlyTheUpperBound", false,
                    [](TFormState& f) {
                      // The mirror of the case above: the lower bound is the one sent as 0.
                      Box(f, "CB_ActionKind_LE");
                      Text(f, "Ed_ActionKind_LE", "3");
                    },
                    {Q(new CDBFActionKind(kQuery, 0, 3))}},
        TFilterCase{"TextModesOnePerBox", false,
                    [](TFormState& f) {
                      // Numbers share one filter for both bounds, but each checked text box sends
                      // its own: mode 1 for GE, 0 for LI and -1 for LE. Two boxes of the sender
                      // name thus give two queries.
                      Box(f, "CB_SenderName_GE");
                      Text(f, "Ed_SenderName_GE", "a");
                      Box(f, "CB_SenderName_LI");
                      Text(f, "Ed_SenderName_LI", "op%");
                      Box(f, "CB_SenderDescr_LE");
                      Text(f, "Ed_SenderDescr_LE", "z");
                    },
                    {Q(new CDBFSenderName(kQuery, "a", 1)), Q(new CDBFSenderName(kQuery, "op%", 0)),
                     Q(new CDBFSenderDesc(kQuery, "z", -1))}},
        TFilterCase{"PrimaryKeysWidenedWithTheirSign", false,
                    [](TFormState& f) {
                      // The edit takes 32-bit numbers while the key has 64 bits, so -5 must arrive
                      // as -5 and not as a large positive number. 2147483647 is the largest value
                      // accepted.
                      Box(f, "CB_ActionPK_GE");
                      Text(f, "Ed_ActionPK_GE", "-5");
                      Box(f, "CB_ActionPK_LE");
                      Text(f, "Ed_ActionPK_LE", "2147483647");
                    },
                    {Q(new CDBFPK_GrtEqu(kQuery, -5)), Q(new CDBFPK_LowEqu(kQuery, 2147483647))}},
        TFilterCase{"QsmIIChecked", false,
                    [](TFormState& f) { f.Get<TCheckBoxState>("CB_ActionQsmII").State = TCheckState::Checked; },
                    {Q(new CDBFWithQsmIIRelation(kQuery, true))}},
        TFilterCase{"QsmIIUnchecked", false,
                    [](TFormState& f) { f.Get<TCheckBoxState>("CB_ActionQsmII").State = TCheckState::Unchecked; },
                    {Q(new CDBFWithQsmIIRelation(kQuery, false))}},
        TFilterCase{"TimeBoundsOfThePickers", false,
                    [](TFormState& f) {
                      // Date and time come from two pickers and are joined into one stamp: 1 h, 2
                      // min, 3 s and 4 ms are 3600000 + 120000 + 3000 + 4 = 3723004.
                      Box(f, "CB_ActionLocalTime_LE");
                      f.Get<TDateTimePickerState>("DT_ActionLocalDate_LE").Date = {2024, 5, 6};
                      f.Get<TDateTimePickerState>("DT_ActionLocalTime_LE").Time = {1, 2, 3, 4};
                    },
                    {Q(new CDBFLocalTime_LowEqu(kQuery, TQsmNativeDateTime{3723004, DayNumber(2024, 5, 6)}))}},
        TFilterCase{"ActionsInTheirOrder", false,
                    [](TFormState& f) {
                      // The boxes are checked in another order than the queries are expected in,
                      // so the order must be that of the viewer and not that of the clicks.
                      Box(f, "CB_ActionText_LI");
                      Text(f, "Ed_ActionText_LI", "%x%");
                      Box(f, "CB_SenderID_GE");
                      Text(f, "Ed_SenderID_GE", "-2");
                      Box(f, "CB_ActionTypeName_LE");
                      Text(f, "Ed_ActionTypeName_LE", "M");
                    },
                    {Q(new CDBFTypeName(kQuery, "M", -1)), Q(new CDBFSenderID(kQuery, -2, 0)),
                     Q(new CDBFText(kQuery, "%x%", 0))}},
        TFilterCase{"AckOnly", true,
                    [](TFormState& f) { f.Get<TRadioGroupState>("RG_Acknowledged").ItemIndex = 1; },
                    {Q(new CDBFWithAck(kQuery, true))}},
        TFilterCase{"AckNot", true,
                    [](TFormState& f) { f.Get<TRadioGroupState>("RG_Acknowledged").ItemIndex = 2; },
                    {Q(new CDBFWithAck(kQuery, false))}},
        TFilterCase{"AlarmsInTheirOrder", true,
                    [](TFormState& f) {
                      // Item 1 of a group, "only", sends true and item 2, "not", sends false. As
                      // above, the page is filled in another order than the queries follow.
                      f.Get<TRadioGroupState>("RG_QsmII").ItemIndex = 2;
                      f.Get<TRadioGroupState>("RG_Quitted").ItemIndex = 1;
                      Box(f, "CB_AlarmPK_LE");
                      Text(f, "Ed_AlarmPK_LE", "40");
                      Box(f, "CB_StartMonitorGroupDescr_GE");
                      Text(f, "Ed_StartMonitorGroupDescr_GE", "s");
                      Box(f, "CB_MonitorGroupID_GE");
                      Text(f, "Ed_MonitorGroupID_GE", "2");
                      Box(f, "CB_AlarmTypeDescr_LI");
                      Text(f, "Ed_AlarmTypeDescr_LI", "d");
                      Box(f, "CB_AlarmLocalTime_GE");
                      // The first day of year 1 is day number 1. With a time of zero this is a low
                      // bound that must still be sent, because the box decides and not the value.
                      f.Get<TDateTimePickerState>("DT_AlarmLocalDate_GE").Date = {1, 1, 1};
                      f.Get<TDateTimePickerState>("DT_AlarmLocalTime_GE").Time = {0, 0, 0, 0};
                    },
                    {Q(new CDBFTypeDesc(kQuery, "d", 0)), Q(new CDBFLocalTime_GrtEqu(kQuery, TQsmNativeDateTime{0, 1})),
                     Q(new CDBFMonitorGroupID(kQuery, 2, 0)), Q(new CDBFStartMonitorGroupDesc(kQuery, "s", 1)),
                     Q(new CDBFPK_LowEqu(kQuery, 40)), Q(new CDBFWithQuit(kQuery, true)),
                     Q(new CDBFWithQsmIIRelation(kQuery, false))}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DatabaseViewerTest, TheFilterPageStartsWithoutFilters) {
  const TFormState& f = Form();
  // The third state of the box means that no filter is sent, since checked and unchecked each send
  // one of their own.
  EXPECT_EQ(f.Get<TCheckBoxState>("CB_ActionQsmII").State, TCheckState::Grayed);
  EXPECT_EQ(f.Get<TCheckBoxState>("CB_ActionQsmII").Caption, "Qsm II");
  for (const char* group : {"RG_Acknowledged", "RG_Quitted", "RG_QsmII"}) {
    EXPECT_EQ(f.Get<TRadioGroupState>(group).Items, (Texts{"dc", "only", "not"}));
    EXPECT_EQ(f.Get<TRadioGroupState>(group).ItemIndex, 0);
  }
  EXPECT_EQ(f.Get<TEditState>("Ed_StartMonitorGroupID_LE").Text, "0");
  EXPECT_EQ(f.Get<TEditState>("Ed_AlarmTypeName_LI").Text, "");
  EXPECT_EQ(f.Get<TCheckBoxState>("CB_AlarmText_LI").Caption, "Li");
  EXPECT_EQ(f.Get<TCheckBoxState>("CB_AlarmText_LI").Parent, "GB_AlarmFilter");
  EXPECT_EQ(f.Get<TDateTimePickerState>("DT_AlarmLocalTime_LE").Mode, TPickerKind::Time);
  EXPECT_EQ(f.Get<TSpinEditState>("SP_AlarmMaxFetch").Value, 10);
  EXPECT_EQ(f.Get<TSpinEditState>("SP_AlarmMaxFetch").MaxValue, 10000000);
  EXPECT_TRUE(f.Get<TCheckBoxState>("CB_ActionLastToFirst").Checked());
  EXPECT_FALSE(f.Get<TCheckBoxState>("CB_AutoJoinActions").Checked());
  EXPECT_TRUE(f.Get<TCheckBoxState>("CB_StartBrowser").Checked());
}

TEST_F(DatabaseViewerTest, AFilterValueThatIsNoNumberClosesTheQueryAndShowsTheConversionError) {
  AddActions({1});
  // The type ID is handled before the kind, so its valid filter has already gone out when "abc"
  // fails. The query is open by then and has to be closed, and no record is fetched.
  Check("CB_ActionTypeID_LE");
  Edit("Ed_ActionTypeID_LE", "7");
  Check("CB_ActionKind_GE");
  Edit("Ed_ActionKind_GE", "abc");
  // Has to be scripted before the click, as the message comes up while the click is handled.
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'abc' is not a valid integer value", ModalResult::Ok);
  window_->Click("Btn_ActionFetch");
  EXPECT_EQ(Queries, (Texts{Q(new CDBQCreateActionQuery(0)), Q(new CDBFTypeID(kQuery, 0, 7)),
                            Q(new CDBQCloseQuery(kQuery))}));
  // The database has a record, but the fetch did not get that far, so the grid shows its blank
  // row.
  EXPECT_EQ(Column("SG_Actions", 0), Texts{""});
  // A number beyond 32 bits is no number either.
  Edit("Ed_ActionKind_GE", "2147483648");
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'2147483648' is not a valid integer value", ModalResult::Ok);
  window_->Click("Btn_ActionFetch");
  // 2147483648 is one more than a signed 32-bit number can hold. This failure closes the query as
  // well.
  EXPECT_EQ(Queries.back(), Q(new CDBQCloseQuery(kQuery)));
  EXPECT_EQ(dialogs_.Problems(), "");
}

struct TActionRowCase {
  const char* Name;
  std::vector<uint8_t> Data;
  Texts Cells;
};

void PrintTo(const TActionRowCase& c, std::ostream* out) { *out << c.Name; }

class ActionRows : public DatabaseViewerTest, public ::testing::WithParamInterface<TActionRowCase> {};

TEST_P(ActionRows, ShowTheEntryAndWhatItsDataDecodesTo) {
  const TActionRowCase& c = GetParam();
  // Key 41 and alarm 17 come from the entry itself, so they appear in the row whatever the data
  // decodes to.
  AddEntry(ActionEntry(41, c.Data, 17), 41);
  window_->Click("Btn_ActionFetch");
  EXPECT_EQ(Row("SG_Actions", 1), c.Cells);
}

// Writes the sender into bytes 4 to 11, lowest byte first: 258 becomes 2, 1 and six zeros. The
// input must have at least 12 bytes; it is taken by value, so the caller's bytes stay as they are.
std::vector<uint8_t> WithSender(std::vector<uint8_t> bytes, int64_t sender) {
  for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<uint8_t>(static_cast<uint64_t>(sender) >> (8 * i));
  return bytes;
}

// Cells that need the decoded action show "Err" when there is none, while those of the entry stay
// filled. The query decodes as a message but is no action, so its text is shown and just the cells
// of an action's properties read "Err".
INSTANTIATE_TEST_SUITE_P(
    , ActionRows,
    ::testing::Values(
        TActionRowCase{"AnAction", WithSender(BinaryForm("CrossSwitch(12,3,0)"), 258),
                       {"41", "2024/05/06 01:00:00,000", "100", "CrossSwitch", "4", "258", "Operator", "front desk",
                        TextForm("CrossSwitch(12,3,0)"), "17", "2", "2024/05/06 01:00:00,000"}},
        TActionRowCase{"DataThatDoesNotDecode", {1, 2, 3},
                       {"41", "2024/05/06 01:00:00,000", "Err", "Err", "Err", "Err", "Operator", "front desk", "Err",
                        "17", "2", "2024/05/06 01:00:00,000"}},
        TActionRowCase{"AMessageThatIsNoAction", BinaryForm("?GetVideoOutput(3)"),
                       {"41", "2024/05/06 01:00:00,000", "Err", "Err", "Err", "Err", "Operator", "front desk",
                        TextForm("?GetVideoOutput(3)"), "17", "2", "2024/05/06 01:00:00,000"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DatabaseViewerTest, AlarmRowsShowTheirFlagsAndATimeWithoutDateAlone) {
  // 45296789 ms are 12 h, 34 min, 56 s and 789 ms. The day number 0 stands for no date, so the
  // cell shows the time alone, while the other stamp shows both.
  Entries.push_back({5, BytesOf(new CDBAAlarmEntry(5, TQsmNativeDateTime{45296789, 0}, kStamp, 12, 3, true, false, true,
                                                   false, "door open", "Door", "front door", "Hall", "main hall"))});
  window_->Click("Btn_AlarmFetch");
  EXPECT_EQ(Row("SG_Alarms", 1), (Texts{"5", "12:34:56,789", "door open", "12", "Door", "front door", "3", "Hall",
                                         "main hall", "true", "false", "false", "true", "2024/05/06 01:00:00,000"}));
}

TEST_F(DatabaseViewerTest, ADoubleClickOrEnterSendsTheRowsActionAgain) {
  // This entry's data does not decode; it becomes the second row, since the fetch runs from last
  // to first.
  AddEntry(ActionEntry(1, {1, 2, 3}), 1);
  AddEntry(ActionEntry(2, BinaryForm("CrossSwitch(12,3,0)")), 2);
  window_->Click("Btn_ActionFetch");
  ASSERT_EQ(Column("SG_Actions", 0), (Texts{"2", "1"}));
  // The fetch has left its own lines and calls behind; without clearing them the checks below
  // would count them too.
  Form().Get<TMemoState>("Memo_Log").Text.clear();
  api_.Calls.clear();
  // The column comes before the row, so this is row 1 with key 2. The action is sent although the
  // selected cell is not the one with its text.
  window_->SelectCell("SG_Actions", 3, 1);
  window_->DoubleClick("SG_Actions");
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(12,3,0)"));
  EXPECT_EQ(Lines(), Texts{Send(TextForm("CrossSwitch(12,3,0)"))});

  window_->SelectCell("SG_Actions", 0, 2);
  int key = VirtualKey::Return, character = 13;
  window_->Key("SG_Actions", key, character);
  // The bytes of row 2 give no message, so an error is logged and the calls stay at the one of the
  // double click.
  EXPECT_EQ(Lines().back(), Error("Parse error!"));
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
}

TEST_F(DatabaseViewerTest, AnAlarmRowFetchesItsActionsOnEveryClickWhileAutoJoinIsChecked) {
  Entries.push_back({7, BytesOf(AlarmEntry(7))});
  Entries.push_back({9, BytesOf(AlarmEntry(9))});
  window_->Click("Btn_AlarmFetch");
  ASSERT_EQ(Column("SG_Alarms", 0), (Texts{"9", "7"}));
  // Gives the action queries created since the last call and empties the list, so each check
  // covers just the steps before it. The create query of an alarm fetch does not contain the
  // searched text and is left out.
  auto opened = [&] {
    Texts creates;
    for (const std::string& query : Queries)
      if (query.find("CreateActionQuery") != std::string::npos) creates.push_back(query);
    Queries.clear();
    return creates;
  };
  // Drops the queries of the alarm fetch above.
  opened();
  // Row 2 is the alarm with key 7, as the rows run from 9 down.
  window_->SelectCell("SG_Alarms", 2, 2);
  window_->Click("SG_Alarms");
  EXPECT_EQ(opened(), Texts{});  // not joined yet

  Check("CB_AutoJoinActions");
  window_->Click("SG_Alarms");
  // The second click on the same row fetches again; the viewer does not skip an alarm whose
  // actions are already shown.
  window_->Click("SG_Alarms");
  EXPECT_EQ(opened(), (Texts{Q(new CDBQCreateActionQuery(7)), Q(new CDBQCreateActionQuery(7))}));
  window_->SelectCell("SG_Alarms", 0, 1);
  window_->Click("SG_Alarms");
  EXPECT_EQ(opened(), Texts{Q(new CDBQCreateActionQuery(9))});

  Check("CB_AutoJoinActions", false);
  // A double click and Enter fetch the actions even with the box unchecked, once each, for the row
  // still selected, key 9.
  window_->DoubleClick("SG_Alarms");
  int key = VirtualKey::Return, character = 13;
  window_->Key("SG_Alarms", key, character);
  EXPECT_EQ(opened(), (Texts{Q(new CDBQCreateActionQuery(9)), Q(new CDBQCreateActionQuery(9))}));

  // A row without a key does nothing.
  Entries.clear();
  // The grid now has just its blank row, so there is no key to join by, whether by a click, a
  // double click or the checked box.
  window_->Click("Btn_AlarmFetch");
  opened();
  Check("CB_AutoJoinActions");
  window_->Click("SG_Alarms");
  window_->DoubleClick("SG_Alarms");
  window_->DoubleClick("SG_Actions");
  EXPECT_EQ(opened(), Texts{});
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

TEST_F(DatabaseViewerTest, TheTableRefreshTimersFetchWhileTheirSwitchIsOn) {
  AddActions({1, 2});
  // Both switches are off at first, so a tick alone asks nothing.
  window_->Timer("Timer_ActionTableRefresh");
  EXPECT_EQ(Queries, Texts{});
  Check("CB_ARActionTable");
  Check("CB_ARAlarmTable");
  window_->Timer("Timer_ActionTableRefresh");
  // A refresh by the timer is the same fetch as the button's, not limited to one alarm.
  EXPECT_EQ(Queries.front(), Q(new CDBQCreateActionQuery(0)));
  EXPECT_EQ(Column("SG_Actions", 0), (Texts{"2", "1"}));
  // The alarm fetch takes no action entry for an alarm.
  Queries.clear();
  // Entries still holds the two actions, so the query for the last alarm is answered with an
  // action entry. The viewer takes no row from it, asks for no previous record and closes the
  // query.
  window_->Timer("Timer_AlarmTableRefresh");
  EXPECT_EQ(Queries, (Texts{Q(new CDBQCreateAlarmQuery()), Q(new CDBQGetLast(kQuery)), Q(new CDBQCloseQuery(kQuery))}));
  EXPECT_EQ(Column("SG_Alarms", 0), Texts{""});
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

}  // namespace
}  // namespace testclient_test
