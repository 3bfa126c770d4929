/*
 * Exercises TPlxAction from the sides its callers use: the C function table, QueryInterface with
 * reference counts, and the C++ methods. An action looks up its code, class, priority and properly
 * spelled name in a seeded catalogue, and answers zeros and empty texts where it finds no entry.
 * Most tests create actions on the heap and release them by hand, and several check the count that
 * Release returns, so the order of AddRef and Release calls matters. The last test fixes which
 * message classes a request accepts and when an action counts as foreign.
 */
#include "platform/actions/model/action.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "compat/com/com_iids.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

// Seeded entries, and every object released by the end of the test.
class ActionTest : public SeededCatalogueTest {};

// The inner cast moves to the IPlavikAction base, adjusting the address if need be; only that
// pointer may be viewed as the C struct. A direct reinterpret_cast from TPlxAction would skip the
// adjustment.
PlxAction* AsC(TPlxAction* action) { return reinterpret_cast<PlxAction*>(static_cast<IPlavikAction*>(action)); }

// A callback object written as a C caller would: a table of functions.
struct TRecordingCallback {
  // Must stay the first member: RecordParameter casts the pointer to it back to the whole struct.
  PlxParameterCallback base;
  std::vector<std::tuple<std::u16string, int32_t, int32_t>> seen;
  PlxAction* action = nullptr;  // when set, every call removes "speed" and adds "Extra"
};

void RecordParameter(PlxParameterCallback* self, const char16_t* name, int32_t type, int32_t enum_type) {
  auto* callback = reinterpret_cast<TRecordingCallback*>(self);
  // The name is copied into the list before the action is changed below, so the record does not
  // depend on how long the pointer stays valid.
  callback->seen.emplace_back(name, type, enum_type);
  if (callback->action != nullptr) {
    // Changes the action in the middle of its own enumeration. From the second call on, "speed" is
    // already gone and "Extra" is merely set again.
    callback->action->lpVtbl->RemoveParameter(callback->action, u"speed");
    callback->action->lpVtbl->SetInt32Parameter(callback->action, u"Extra", 1);
  }
}

// The three slots ahead of the recording one are null, so an enumeration that called any of them
// on the callback would crash the test.
const PlxParameterCallbackVtbl kCallbackTable = {nullptr, nullptr, nullptr, RecordParameter};

TEST_F(ActionTest, SlotsThroughTheCTable) {
  // The lower case name still finds the entry. GetActionName answers the entry's spelling
  // "ZoomIn", while the stored text further down keeps "zoomin" as given here.
  TPlxAction* object = new TPlxAction(u"zoomin", true);
  PlxAction* action = AsC(object);
  const PlxActionVtbl* slots = action->lpVtbl;
  EXPECT_EQ(slots->GetMessageClass(action), 3);
  EXPECT_EQ(slots->GetActionCode(action), 1107);
  EXPECT_EQ(slots->GetActionClass(action), 3);
  EXPECT_EQ(std::u16string(slots->GetActionClassName(action)), u"CameraControl");
  EXPECT_EQ(std::u16string(slots->GetActionName(action)), u"ZoomIn");
  EXPECT_EQ(std::u16string(slots->GetActionPlainName(action)), u"ZoomIn");
  EXPECT_EQ(slots->GetActionPriority(action), 5);
  EXPECT_EQ(slots->GetNumberOfParameters(action), 0);

  // Names are found without regard to case but keep the spelling they were set with, so the
  // enumeration below reports "SPEED".
  slots->SetInt32Parameter(action, u"SPEED", 5);
  const TMediaChannelID camera{12, u"Gate camera", 3};
  slots->SetMediaChannelParameter(action, u"Camera", &camera);
  EXPECT_EQ(slots->GetNumberOfParameters(action), 2);
  EXPECT_EQ(slots->GetParameterType(action, u"speed"), 2);
  int32_t speed = 0;
  ASSERT_TRUE(slots->GetInt32Parameter(action, u"speed", &speed));
  EXPECT_EQ(speed, 5);
  TMediaChannelID read{};
  ASSERT_TRUE(slots->GetMediaChannelParameter(action, u"CAMERA", &read));
  EXPECT_EQ(read.id, 12);
  EXPECT_EQ(std::u16string(read.name), u"Gate camera");
  // A media channel has no reading as a double, so the getter answers false. The conversion of an
  // Int64 to text further down does succeed.
  double d = 0;
  EXPECT_FALSE(slots->GetDoubleParameter(action, u"camera", &d));
  EXPECT_TRUE(slots->HasParameter(action, u"Speed"));

  TRecordingCallback callback{{&kCallbackTable}, {}, nullptr};
  slots->EnumerateParameters(action, &callback.base);
  // "Camera" comes first although "SPEED" was set before it, so the order is not that of setting.
  EXPECT_EQ(callback.seen,
            (std::vector<std::tuple<std::u16string, int32_t, int32_t>>{{u"Camera", 9, 0}, {u"SPEED", 2, 0}}));

  slots->SetEnumParameter(action, u"Kind", 2, 4104);
  EXPECT_EQ(slots->GetParameterEnumType(action, u"kind"), 4104);
  // A null string removes the parameter, even one that held an enum, instead of storing an empty
  // text.
  slots->SetStringParameter(action, u"Kind", nullptr);
  EXPECT_FALSE(slots->HasParameter(action, u"kind"));
  // 2^40 does not fit into 32 bits, so a value cut on its way in or out would not give the
  // expected digits. The slot takes it by pointer.
  const int64_t big = 1LL << 40;
  slots->SetInt64Parameter(action, u"Big", &big);
  BSTR text = nullptr;
  ASSERT_TRUE(slots->GetStringParameter(action, u"big", &text));
  EXPECT_EQ(std::u16string(text), u"1099511627776");
  // The getter hands the BSTR over to the caller, who must free it.
  SysFreeString(text);
  slots->RemoveParameter(action, u"BIG");
  // "Kind" and "Big" are gone again, which leaves "Camera" and "SPEED", the two that the stored
  // text below shows.
  EXPECT_EQ(slots->GetNumberOfParameters(action), 2);

  // The stored forms (their own tests show their contents).
  slots->StoreToTextBufferW(action, &text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"zoomin (Camera: { 12, 3, \"Gate camera\" }, SPEED: 5)");
  SysFreeString(text);
  void* block = nullptr;
  // Starts at a value that no stored form can have, so a size left unwritten would show.
  int32_t size = -1;
  slots->StoreToBinBuffer(action, &block, &size);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(size, 120);
  // The block belongs to the caller and comes from the COM task allocator, so neither delete nor
  // SysFreeString may free it.
  CoTaskMemFree(block);
  EXPECT_FALSE(slots->GetEventData(action, nullptr));

  // The template slots answer their defaults on an action.
  EXPECT_FALSE(slots->Matches(action, action));
  EXPECT_EQ(slots->CreateActionFromTemplate(action), nullptr);
  EXPECT_EQ(std::u16string(slots->MatchReserved1(action)), u"");
  EXPECT_EQ(slots->MatchReserved3(action, nullptr), 0);

  // A count of 0 shows that none of the calls above kept a reference.
  EXPECT_EQ(slots->Release(action), 0u);
}

TEST_F(ActionTest, EnumerationWalksASnapshot) {
  TPlxAction* object = new TPlxAction(u"ZoomIn", true);
  PlxAction* action = AsC(object);
  action->lpVtbl->SetInt32Parameter(action, u"Speed", 1);
  action->lpVtbl->SetInt32Parameter(action, u"Camera", 2);
  action->lpVtbl->SetInt32Parameter(action, u"Zoom", 3);
  // Handing over the action switches on the changes in RecordParameter, which run at each of the
  // calls.
  TRecordingCallback callback{{&kCallbackTable}, {}, action};
  action->lpVtbl->EnumerateParameters(action, &callback.base);
  // Exactly the three parameters present at the start are reported: the removed "Speed" is not
  // skipped and the added "Extra" is not visited. Walking the live collection could miss entries
  // or use one already removed.
  ASSERT_EQ(callback.seen.size(), 3u);
  EXPECT_EQ(std::get<0>(callback.seen[2]), u"Zoom");
  EXPECT_FALSE(object->HasParameter(u"speed"));
  EXPECT_TRUE(object->HasParameter(u"extra"));
  // A null callback must be accepted without any call.
  object->EnumerateParameters(nullptr);
  object->Release();
}

TEST_F(ActionTest, QueryInterfaceAndCounts) {
  TPlxAction* action = new TPlxAction(u"ZoomIn", true);
  TPlxMatchAction* match_action = action->CreateMatchTemplate();
  PlxAction* c = AsC(action);
  // A junk value, so that the check for null proves that a failed query clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->lpVtbl->QueryInterface(c, &IID_IPlavikMatchAction, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(match_action->QueryInterface(AsIID(IID_IPlavikMatchAction), &out), S_OK);
  EXPECT_EQ(out, static_cast<IPlavikMatchAction*>(match_action));
  // The successful query added a reference; 1 is what remains for the test.
  EXPECT_EQ(match_action->Release(), 1u);

  for (const TPlxGuid& iid : {IID_IPlavikMessage, IID_IPlavikAction}) {
    ASSERT_EQ(c->lpVtbl->QueryInterface(c, &iid, &out), S_OK);
    // Both interfaces must come out as the very pointer that the C view uses.
    EXPECT_EQ(out, c);
    EXPECT_EQ(c->lpVtbl->Release(c), 1u);
  }
  ASSERT_EQ(action->QueryInterface(com_ids::IID_IUnknown, &out), S_OK);
  EXPECT_EQ(action->Release(), 1u);

  ASSERT_EQ(action->QueryInterface(com_ids::IID_IMarshal, &out), S_OK);
  auto* marshal = static_cast<IMarshal*>(out);
  // The test holds one reference and the marshaler another, so AddRef answers 3.
  EXPECT_EQ(action->AddRef(), 3u);  // the marshaler counts on the action
  EXPECT_EQ(action->Release(), 2u);
  uint32_t size = 0;
  EXPECT_EQ(marshal->GetMarshalSizeMax(com_ids::IID_IUnknown, nullptr, 0, nullptr, 0, &size), E_NOTIMPL);
  EXPECT_EQ(marshal->DisconnectObject(0), E_NOTIMPL);
  // The 1 is the reference the test still holds on the action; the marshaler's has gone with it.
  EXPECT_EQ(marshal->Release(), 1u);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(match_action->QueryInterface(com_ids::IID_IMarshal, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(action->QueryInterface(com_ids::IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(action->QueryInterface(com_ids::IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(match_action->QueryInterface(com_ids::IID_IUnknown, nullptr), E_POINTER);

  // Measured while action and template both live, and compared before the template is released, so
  // the difference of one belongs to the action alone.
  const int32_t open = OpenHandleCount();
  EXPECT_EQ(action->AddRef(), 2u);
  EXPECT_EQ(action->Release(), 1u);
  EXPECT_EQ(action->Release(), 0u);
  EXPECT_EQ(OpenHandleCount(), open - 1);
  EXPECT_EQ(match_action->Release(), 0u);
}

TEST_F(ActionTest, ActionWithoutEntry) {
  TPlxAction* action = new TPlxAction(u"NoSuchAction", true);
  EXPECT_EQ(action->GetActionCode(), 0);
  EXPECT_EQ(action->GetActionClass(), 0);
  EXPECT_EQ(action->GetActionPriority(), 0);
  EXPECT_EQ(action->GetActionFlags(), 0);
  EXPECT_EQ(action->GetInternalIndex(), 0);
  EXPECT_EQ(std::u16string(action->GetActionPlainName()), u"");
  EXPECT_STREQ(action->GetActionPlainNameA(), "");
  EXPECT_EQ(std::u16string(action->GetActionClassName()), u"");
  EXPECT_EQ(std::u16string(action->GetActionName()), u"NoSuchAction");
  EXPECT_STREQ(action->GetActionNameA(), "NoSuchAction");
  action->SetInt32Parameter(u"X", 4);
  int32_t x = 0;
  ASSERT_TRUE(action->GetInt32Parameter(u"x", &x));
  EXPECT_EQ(x, 4);
  // The catalogue entry tells which parameter holds the video input. Without an entry the setter
  // has nowhere to store it and reports false, though setting a parameter by name works.
  EXPECT_FALSE(action->SetVideoInput({1, u"c", 1}));
  EXPECT_EQ(action->GetVideoInput(), nullptr);
  EXPECT_EQ(action->GetGenericInt32Parameter(), 0);

  // Values other than 0, so that the zeros in the clone prove that neither is copied. The clone is
  // still equal to the action, so Equal does not compare them.
  action->SetInternalData(7);
  action->SetMessageFlags(9);
  TPlxAction* clone = action->Clone();
  EXPECT_EQ(clone->GetMessageClass(), 3);
  EXPECT_EQ(clone->InternalData(), 0);
  EXPECT_EQ(clone->MessageFlags(), 0);
  EXPECT_TRUE(clone->Equal(action));
  EXPECT_EQ(clone->Release(), 0u);
  EXPECT_EQ(action->Release(), 0u);
}

TEST_F(ActionTest, EntryValuesAndEquality) {
  TPlxAction* a = new TPlxAction(u"ZOOMIN", true);
  EXPECT_EQ(std::u16string(a->GetActionName()), u"ZoomIn");
  EXPECT_STREQ(a->GetActionNameA(), "ZoomIn");
  EXPECT_EQ(a->GetMessageClass(), 3);
  EXPECT_EQ(a->GetInternalIndex(), TPlxActionCatalogue::Instance().FindAction(u"ZoomIn")->InternalIndex());
  TPlxAction* b = new TPlxAction(u"zoomin", true);
  EXPECT_TRUE(a->Equal(b));
  b->SetInt32Parameter(u"Speed", 1);
  EXPECT_FALSE(a->Equal(b));
  // "SPEED" here and "Speed" in the other action count as the same parameter, so equality ignores
  // the case of parameter names as well as of action names.
  a->SetInt32Parameter(u"SPEED", 1);
  EXPECT_TRUE(a->Equal(b));
  TPlxMatchAction* match_action = a->CreateMatchTemplate();
  // A template made from the very same action is not equal to it, whichever side is asked.
  EXPECT_FALSE(a->Equal(match_action));
  EXPECT_FALSE(match_action->Equal(static_cast<TPlxMessage*>(a)));
  TPlxAction* other = new TPlxAction(u"StartEvent", true);
  EXPECT_FALSE(other->Equal(b));
  EXPECT_FALSE(a->Equal(nullptr));
  match_action->Release();
  other->Release();
  a->Release();
  b->Release();
}

TEST_F(ActionTest, ResourcesByParameterDomain) {
  TPlxAction* action = new TPlxAction(u"TwoInputs", true);
  EXPECT_EQ(action->GetVideoInput(), nullptr);
  // Only "Second" is filled, so the getter has to pass over the empty "First" and answer the id 5.
  const TMediaChannelID second{5, u"second", 6};
  action->SetMediaChannelParameter(u"Second", &second);
  const TMediaChannelID* input = action->GetVideoInput();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->id, 5);
  EXPECT_EQ(std::u16string(input->name), u"second");

  // The setter writes "First" although "Second" already holds a channel, and the getter then
  // prefers it: the id changes from 5 to 1.
  ASSERT_TRUE(action->SetVideoInput({1, u"first", 2}));
  EXPECT_TRUE(action->HasParameter(u"first"));
  EXPECT_EQ(action->GetVideoInput()->id, 1);
  // Each kind gets an id of its own, so a value stored under the wrong kind would show below.
  ASSERT_TRUE(action->SetVideoOutput({2, u"monitor", 0}));
  ASSERT_TRUE(action->SetInputContact({3, u"in", 0}));
  ASSERT_TRUE(action->SetOutputContact({4, u"out", 0}));
  EXPECT_EQ(action->GetVideoOutput()->id, 2);
  EXPECT_EQ(action->GetInputContact()->id, 3);
  EXPECT_EQ(action->GetOutputContact()->id, 4);
  EXPECT_EQ(std::u16string(action->GetOutputContact()->name), u"out");
  action->Release();

  TPlxAction* start = new TPlxAction(u"StartEvent", true);
  EXPECT_EQ(start->GetForeignKey(), nullptr);
  const int64_t key = 99;
  start->SetInt64Parameter(u"ForeignKey", &key);
  ASSERT_NE(start->GetForeignKey(), nullptr);
  EXPECT_EQ(*start->GetForeignKey(), 99);
  // The action has no parameter for a video output, so the call is refused just as it is for an
  // action without entry.
  EXPECT_FALSE(start->SetVideoOutput({1, u"", 1}));
  start->Release();

  TPlxAction* zoom = new TPlxAction(u"ZoomIn", true);
  EXPECT_EQ(zoom->GetGenericInt32Parameter(), 0);
  zoom->SetInt32Parameter(u"Speed", 5);
  EXPECT_EQ(zoom->GetGenericInt32Parameter(), 5);
  ASSERT_TRUE(zoom->SetVideoInput({7, u"ptz", 1}));
  // SetVideoInput has stored the channel under the name "Camera", taken from the entry of ZoomIn.
  EXPECT_EQ(zoom->GetParameterType(u"camera"), pvtMediaChannel);
  zoom->Release();
}

TEST(MessageClasses, RequestedKindsAndForeignActions) {
  // In these rows the classes 1 and 3 accept each other, and so do 2 and 4, while the requests 0
  // and 0x7fffffff are not tied to one pair. Class 5 is refused even when it is requested by its
  // own number.
  const struct {
    int32_t requested;
    int32_t message_class;
    bool accepted;
  } cases[] = {
      {0, 1, true},  {0, 4, true},  {0x7fffffff, 2, true}, {0, 5, false}, {0x7fffffff, 6, false},
      {1, 3, true},  {3, 1, true},  {1, 4, false},         {2, 4, true},  {4, 2, true},
      {4, 3, false}, {3, 5, false}, {5, 5, false},         {7, 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AcceptsClass(c.requested, c.message_class), c.accepted) << c.requested << " " << c.message_class;

  // This test has no fixture, so the catalogue must be seeded before the actions below look up
  // their codes.
  SeedCatalogue();
  TPlxAction unnamed(u"", false);
  unnamed.Parameters().SetInt32(u"x", 1);
  // The empty action name is enough; the parameter does not help.
  EXPECT_TRUE(IsForeignAction(unnamed));
  TPlxAction custom(u"CustomAction", false);  // code 1008
  EXPECT_FALSE(IsForeignAction(custom));      // has no parameters, but its code is not 0
  // A parameter with an empty name makes even an action with a code foreign.
  custom.Parameters().SetInt32(u"", 1);
  EXPECT_TRUE(IsForeignAction(custom));
  TPlxAction unknown(u"ViewerConnect", false);
  EXPECT_TRUE(IsForeignAction(unknown));  // code 0, no parameters
  // One named parameter is enough to change the answer, although the code is still 0.
  unknown.Parameters().SetInt32(u"Viewer", 1);
  EXPECT_FALSE(IsForeignAction(unknown));
  TPlxAction zoom(u"ZoomIn", false);
  EXPECT_FALSE(IsForeignAction(zoom));
}

}  // namespace
}  // namespace PlxPLC
