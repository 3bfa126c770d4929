// The stored values of the device resources and links: which are required,
// which optional with which default, and how values are cut.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setupmodel/resource_link.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

using Fill = std::function<void(TQsmRegNode&)>;

// The links store neither Name nor Description, so their rows write the base values themselves.
// Callers may write one of these values again afterwards, as the cutting tests do with GlobalID,
// Name and Description.
void DeviceBase(TQsmRegNode& n) {
  n.WriteInt("GlobalID", 7);
  n.WriteInt("LocalID", 3);
  n.WriteString("Name", "Cam");
  n.WriteString("Description", "d");
  n.WriteBool("Enabled", true);
}

// One row of the table behind the first test. fill has to write every name in required and
// optional, because the test starts from a full node and takes away one value at a time.
struct TKindCase {
  const char* kind;
  Fill fill;                          // every value the kind stores
  std::vector<const char*> required;  // each one missing gives no object
  std::vector<const char*> optional;  // each one missing still gives an object
  // Reads the node; true when an object came back (released again).
  std::function<bool(TRessourceOwner*, const TQsmRegNode&)> read;
};

// Turns the result of CreateFromNode into a bool: null means the node was refused, anything else
// is an object whose reference is given up here, so the table's reads leave nothing to free.
template <class T>
bool ReadResource(TRessourceOwner* owner, const TQsmRegNode& node) {
  T* r = T::CreateFromNode(owner, nullptr, node);
  if (r == nullptr) return false;
  r->Release();
  return true;
}

// CreateFromNode of a link takes no middle argument, hence a second template; both fit the
// signature of TKindCase::read.
template <class T>
bool ReadLink(TRessourceOwner* owner, const TQsmRegNode& node) {
  T* l = T::CreateFromNode(owner, node);
  if (l == nullptr) return false;
  l->Release();
  return true;
}

std::vector<TKindCase> KindCases() {
  const std::vector<const char*> base = {"GlobalID", "LocalID", "Name", "Description", "Enabled"};
  // Copies base before appending, so the additions of one row do not reach the next. The lists
  // hold pointers to string literals, which stay valid after base is gone.
  auto with = [&](std::vector<const char*> more) {
    std::vector<const char*> all = base;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  return {
      {"video input",
       [](TQsmRegNode& n) {
         DeviceBase(n);
         n.WriteInt("DefaultTour", 0);
         n.WriteBool("PictureDetection", true);
         n.WriteInt("SignalType", 1);
         n.WriteBool("SyncDetection", false);
         n.WriteInt("ThresholdValue", 20);
         n.WriteBool("ReactionRescann", false);
         n.WriteBool("ReactionSetup", false);
         n.WriteInt("StartupState", 2);
         n.WriteInt("StartupTour", 4);
         n.WriteInt("StartupPosition", 5);
       },
       with({"DefaultTour", "PictureDetection", "SignalType", "SyncDetection", "ThresholdValue"}),
       {"ReactionRescann", "ReactionSetup", "StartupState", "StartupTour", "StartupPosition"},
       ReadResource<TVideoInput>},
      {"video output",
       [](TQsmRegNode& n) {
         DeviceBase(n);
         n.WriteInt("StartupState", 2);
         n.WriteInt("DefaultCycle", 1);
         n.WriteInt("StartupCycle", 1);
         n.WriteInt("StartupVideoInput", 1);
       },
       base,
       {"StartupState", "DefaultCycle", "StartupCycle", "StartupVideoInput"},
       ReadResource<TVideoOutput>},
      {"illuminator",
       [](TQsmRegNode& n) {
         DeviceBase(n);
         n.WriteBool("HasInputContact", true);
       },
       with({"HasInputContact"}),
       {},
       ReadResource<TIlluminator>},
      {"input contact",
       [](TQsmRegNode& n) {
         DeviceBase(n);
         n.WriteBool("ReactionRescann", true);
         n.WriteBool("ReactionSetup", true);
         n.WriteShort("OperationType", 2);
       },
       with({"ReactionRescann", "ReactionSetup", "OperationType"}),
       {},
       ReadResource<TInputContact>},
      {"output contact",
       [](TQsmRegNode& n) {
         DeviceBase(n);
         n.WriteInt("BlinkOnTime", 1);
         n.WriteInt("BlinkPeriod", 2);
         n.WriteShort("StartState", 3);
       },
       with({"BlinkOnTime", "BlinkPeriod", "StartState"}),
       {},
       ReadResource<TOutputContact>},
      {"video sensor link",
       [](TQsmRegNode& n) {
         n.WriteInt("GlobalID", 7);
         n.WriteInt("LocalID", 3);
         n.WriteBool("Enabled", true);
         n.WriteBool("Multi", true);
         n.WriteBool("ReactionRescann", false);
         n.WriteBool("ReactionSetup", false);
       },
       {"GlobalID", "LocalID", "Enabled", "Multi"},
       {"ReactionRescann", "ReactionSetup"},
       ReadLink<TVideoSensor>},
      {"video input link",
       [](TQsmRegNode& n) {
         n.WriteInt("GlobalID", 7);
         n.WriteInt("LocalID", 3);
         n.WriteBool("Enabled", true);
         n.WriteBool("PTZ", true);
       },
       {"GlobalID", "LocalID", "Enabled", "PTZ"},
       {},
       ReadLink<TVideoInputLink>},
      {"video output link",
       [](TQsmRegNode& n) {
         n.WriteInt("GlobalID", 7);
         n.WriteInt("LocalID", 3);
         n.WriteBool("Enabled", true);
       },
       {"GlobalID", "LocalID", "Enabled"},
       {},
       ReadLink<TVideoOutputLink>},
  };
}

// Every step fills a new node, so exactly one value is missing at a time and an earlier deletion
// cannot cause a later refusal.
TEST(ResourceValues, RequiredAndOptionalValuesOfEveryKind) {
  TTestOwner* owner = new TTestOwner(100);
  for (const TKindCase& c : KindCases()) {
    {
      TQsmRegNode node("x");
      c.fill(node);
      EXPECT_TRUE(c.read(owner, node)) << c.kind << " with every value";
    }
    for (const char* name : c.required) {
      TQsmRegNode node("x");
      c.fill(node);
      node.DeleteValue(name);
      EXPECT_FALSE(c.read(owner, node)) << c.kind << " without " << name;
      // A value of another type counts as missing: a text in place of it.
      node.WriteString(name, "1");
      // Name and Description are texts themselves, so "1" is a valid value for them and an object
      // would come back. A GlobalID stored as the text "1" is refused, not converted.
      if (std::string(name) != "Name" && std::string(name) != "Description") {
        EXPECT_FALSE(c.read(owner, node)) << c.kind << " with a text for " << name;
      }
    }
    for (const char* name : c.optional) {
      TQsmRegNode node("x");
      c.fill(node);
      node.DeleteValue(name);
      EXPECT_TRUE(c.read(owner, node)) << c.kind << " without " << name;
    }
  }
  // The test gives up its own reference last. No owner may be alive after that, so a read,
  // successful or refused, that kept the owner alive shows up here.
  owner->Release();
  EXPECT_EQ(TTestOwner::Alive(), 0);
}

// Writes just the required values and picks false and 0 for those a video input adds to the base,
// so the expected 1 and true can only be defaults.
TEST(ResourceValues, OptionalValuesKeepTheirDefaults) {
  TQsmRegNode node("x");
  DeviceBase(node);
  node.WriteInt("DefaultTour", 0);
  node.WriteBool("PictureDetection", false);
  node.WriteInt("SignalType", 0);
  node.WriteBool("SyncDetection", false);
  node.WriteInt("ThresholdValue", 0);
  TVideoInput* input = TVideoInput::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetStartupState(), 1);
  EXPECT_TRUE(input->GetReactionRescann());
  EXPECT_TRUE(input->GetReactionSetup());
  EXPECT_EQ(input->GetStartupTourID(), 0);
  EXPECT_EQ(input->GetStartupPosition(), 0);
  input->Release();

  TQsmRegNode out("x");
  DeviceBase(out);
  TVideoOutput* output = TVideoOutput::CreateFromNode(nullptr, nullptr, out);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetStartupState(), 1);
  EXPECT_EQ(output->GetDefaultCycleID(), 0);
  output->Release();
}

TEST(ResourceValues, IntegersAreCutAndBoolsComeOnlyFromBools) {
  TQsmRegNode node("x");
  DeviceBase(node);
  node.WriteBool("ReactionRescann", true);
  node.WriteBool("ReactionSetup", true);
  node.WriteInt("OperationType", 70000);  // stored wider than int16
  // Replaces the 7 from DeviceBase by a 64-bit value. Only the low 32 bits survive the read: 5 *
  // 2^32 + 9 becomes 9.
  node.WriteInt64("GlobalID", (int64_t{5} << 32) | 9);
  TInputContact* contact = TInputContact::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(contact, nullptr);
  // 70000 - 65536 = 4464: the low 16 bits are kept, the value is not limited to 32767.
  EXPECT_EQ(contact->GetOperationType(), 4464);
  EXPECT_EQ(contact->GetGlobalID(), 9);
  TQsmRegNode saved("y");
  contact->Save(saved);
  int16_t operation = 0;
  // Save must write the cut value as int16, not in the wider type it was read from, so the type is
  // checked before the number.
  ASSERT_EQ(saved.Child("OperationType")->TypeCode(), setfile::kTypeInt16);
  EXPECT_TRUE(saved.ReadShort("OperationType", operation));
  EXPECT_EQ(operation, 4464);
  contact->Release();

  // An int8 of 1 takes the place of the bool. It does not count as true, so the required Enabled
  // is missing and no object comes back.
  node.WriteChar("Enabled", 1);
  EXPECT_EQ(TInputContact::CreateFromNode(nullptr, nullptr, node), nullptr);
}

TEST(ResourceValues, TextsAreCutTo1023Bytes) {
  TQsmRegNode node("x");
  DeviceBase(node);
  node.WriteString("Name", std::string(1500, 'n'));
  // 1022 + 2 = 1024 bytes, one over the limit. A plain cut at 1023 would leave the first byte of
  // the character alone, so the whole character goes and 1022 bytes remain.
  std::string description(1022, 'd');
  description += "\xc3\xa9";  // a two-byte character at the cut
  node.WriteString("Description", description);
  node.WriteBool("HasInputContact", false);
  TIlluminator* lamp = TIlluminator::CreateFromNode(nullptr, nullptr, node);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->GetName(), std::string(1023, 'n'));
  EXPECT_EQ(lamp->GetDescription(), std::string(1022, 'd'));
  lamp->Release();
}

// A contact whose first value cannot be written writes none of the rest.
TEST(ResourceValues, ContactSaveStopsAtTheFirstFailedWrite) {
  TOutputContact* contact = new TOutputContact(nullptr, 1, 2, "Siren", "", true, 10, 20, 3);
  TQsmRegNode node("x");
  node.OpenKey("Name", true);  // a node holds the name
  contact->Save(node);
  EXPECT_TRUE(node.ValueExists("GlobalID"));
  EXPECT_TRUE(node.ValueExists("LocalID"));
  // Pins the order inside Save: both ids come before Name, Description and BlinkOnTime after it.
  // Moving a value across Name would break this test.
  EXPECT_FALSE(node.ValueExists("Description"));
  EXPECT_FALSE(node.ValueExists("BlinkOnTime"));
  contact->Release();
}

}  // namespace
