/*
 * Defines the constant table of element kinds and the operations that build, search, list and
 * destroy the browse tree. An element takes its name and code from a descriptor, and its item id
 * grows when a parent adopts it. Lookups then go by name, one level at a time, while the listing
 * walks the whole subtree. Parents own their children through raw pointers, so deleting an element
 * deletes everything below it.
 */
#include "opc/opc_browse.h"

#include <set>
#include <string>

#include "opc/opc_helpers.h"

namespace opc {

namespace descriptors {

namespace {
constexpr uint32_t kRead = OPC_READABLE;
constexpr uint32_t kWrite = OPC_WRITEABLE;
constexpr uint32_t kBoth = OPC_READABLE | OPC_WRITEABLE;

// A branch only groups other elements: it has no description, labels or value type, although its
// access rights name both directions.
constexpr TTaviOPCElementDescriptor Branch(uint32_t code, const char16_t* name) {
  return {code, name, nullptr, nullptr, nullptr, VT_EMPTY, kBoth, true, false};
}
// An item carries a value. The closed label comes before the open one, and both stay null for the
// text items, which pass none.
constexpr TTaviOPCElementDescriptor Item(uint32_t code, const char16_t* name, const char16_t* description,
                                         VARTYPE type, uint32_t access, const char16_t* close_label = nullptr,
                                         const char16_t* open_label = nullptr) {
  return {code, name, description, close_label, open_label, type, access, false, true};
}
}  // namespace

const TTaviOPCElementDescriptor kRoot = Branch(0x10000, u"");
const TTaviOPCElementDescriptor kHalcyraVersion =
    Item(0x10001, u"Halcyra version", u"Halcyra build version", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kHalcyraCommand =
    Item(0x10002, u"Halcyra command", u"Halcyra command item", VT_BSTR, kWrite);
const TTaviOPCElementDescriptor kHalcyraConfig = Branch(0x10004, u"Halcyra config");
const TTaviOPCElementDescriptor kHalcyraConfigSetup =
    Item(0x10008, u"Last setup", u"Last setup timestamp", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kCameraList = Branch(0x2FFFF, u"Cameras");
// The trailing space belongs to the name, because the resource number is appended directly: number
// 5 gives "Camera 5". The monitor, input and output entries work the same way.
const TTaviOPCElementDescriptor kCameraEntry = Branch(0x2FF00, u"Camera ");
const TTaviOPCElementDescriptor kCameraName = Item(0x20400, u"Name", u"Camera name", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kCameraState =
    Item(0x20001, u"State", u"Camera state", VT_I4, kRead, u"ALARM", u"OK");
const TTaviOPCElementDescriptor kCameraContrast =
    Item(0x20021, u"Contrast", u"State of the camera contrast signal", VT_I4, kRead, u"FAILURE", u"OK");
const TTaviOPCElementDescriptor kCameraSync =
    Item(0x20011, u"Sync", u"State of the camera sync signal", VT_I4, kRead, u"FAILURE", u"OK");
const TTaviOPCElementDescriptor kCameraSensor =
    Item(0x20041, u"VideoSensor", u"State of the video sensor", VT_I4, kBoth, u"ARMED", u"UNARMED");
// The high 16 bits of a code give the kind and the low 16 the property, so 0x20100 is kind 2,
// property 0x100. Properties repeat between kinds: the monitor cycle, 0x40100, has 0x100 as well,
// so the low half alone does not identify an item.
const TTaviOPCElementDescriptor kCameraPosition =
    Item(0x20100, u"Position", u"Position of the camera", VT_I4, kBoth, u"POS", u"-");
const TTaviOPCElementDescriptor kCameraTour = Item(0x20200, u"Tour", u"Tour of the camera", VT_I4, kBoth, u"TOUR", u"-");
const TTaviOPCElementDescriptor kMonitorList = Branch(0x4FFFF, u"Monitors");
const TTaviOPCElementDescriptor kMonitorEntry = Branch(0x4FF00, u"Monitor ");
const TTaviOPCElementDescriptor kMonitorName = Item(0x40400, u"Name", u"Monitor name", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kMonitorState = Item(0x40001, u"State", u"Monitor state", VT_I4, kRead, u"CAM", u"-");
const TTaviOPCElementDescriptor kMonitorCamera =
    Item(0x40011, u"Camera", u"Current camera on the monitor", VT_I4, kBoth, u"CAM", u"-");
const TTaviOPCElementDescriptor kMonitorCycle =
    Item(0x40100, u"Cycle", u"Current cycle on the monitor", VT_I4, kBoth, u"CYCLE", u"-");
const TTaviOPCElementDescriptor kInputList = Branch(0x10FFFF, u"Inputs");
const TTaviOPCElementDescriptor kInputEntry = Branch(0x10FF00, u"Input ");
const TTaviOPCElementDescriptor kInputName = Item(0x100400, u"Name", u"Input name", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kInputState =
    Item(0x100001, u"State", u"Input state", VT_I4, kBoth, u"CLOSED", u"OPEN");
const TTaviOPCElementDescriptor kOutputList = Branch(0x20FFFF, u"Outputs");
const TTaviOPCElementDescriptor kOutputEntry = Branch(0x20FF00, u"Output ");
const TTaviOPCElementDescriptor kOutputName = Item(0x200400, u"Name", u"Output name", VT_BSTR, kRead);
const TTaviOPCElementDescriptor kOutputState =
    Item(0x200001, u"State", u"Output state", VT_I4, kBoth, u"CLOSED", u"OPEN");

// Kept in step with the definitions above by hand. A new descriptor needs an entry here and a
// larger size both here and in the header; a size raised without an entry would leave a null
// pointer at the end.
const TTaviOPCElementDescriptor* const kAll[28] = {
    &kRoot,          &kHalcyraVersion, &kHalcyraCommand, &kHalcyraConfig,  &kHalcyraConfigSetup, &kCameraList,
    &kCameraEntry,   &kCameraName,     &kCameraState,    &kCameraContrast, &kCameraSync,         &kCameraSensor,
    &kCameraPosition, &kCameraTour,    &kMonitorList,    &kMonitorEntry,   &kMonitorName,        &kMonitorState,
    &kMonitorCamera, &kMonitorCycle,   &kInputList,      &kInputEntry,     &kInputName,          &kInputState,
    &kOutputList,    &kOutputEntry,    &kOutputName,     &kOutputState};

}  // namespace descriptors

namespace {
// Decimal digits are ASCII, so widening each char by itself gives valid UTF-16.
std::u16string DecimalText(uint32_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}
}  // namespace

// The descriptor is read here and its pointer kept, so it must not be null and must outlive the
// element. The item id starts as the bare name and gains its prefix in AddChild.
TTaviOPCBrowseElement::TTaviOPCBrowseElement(const TTaviOPCElementDescriptor* descriptor, uint32_t number,
                                             bool numbered_name)
    : descriptor_(descriptor),
      name_(numbered_name ? descriptor->name + DecimalText(number) : std::u16string(descriptor->name)),
      item_id_(name_),
      number_(number),
      code_(descriptor->code) {}

TTaviOPCBrowseElement::~TTaviOPCBrowseElement() { Clear(); }

void TTaviOPCBrowseElement::AddChild(TTaviOPCBrowseElement* child) {
  if (child == nullptr) return;
  // Only the child's own id is rewritten, not those of its descendants, so a tree has to be
  // attached from the top down. With "Cameras.Camera 5" in place, adding "Name" gives
  // "Cameras.Camera 5.Name"; had "Name" been added before the entry joined its list, it would have
  // stayed "Camera 5.Name".
  if (!item_id_.empty()) child->item_id_ = item_id_ + u"." + child->item_id_;
  // From here on the parent deletes the child, so the same element must not be added twice or to
  // two parents.
  children_.push_back(child);
}

void TTaviOPCBrowseElement::Clear() {
  std::vector<TTaviOPCBrowseElement*> children;
  // The list is emptied before the first delete, so this element no longer holds pointers to
  // children that are being destroyed. Each child's destructor calls Clear in turn, which takes
  // down the subtree.
  children.swap(children_);
  for (TTaviOPCBrowseElement* child : children) delete child;
}

TTaviOPCBrowseElement* TTaviOPCBrowseElement::FindChild(const std::u16string& name) const {
  // Compares names exactly, including case, and returns the first match, so a later sibling with
  // the same name cannot be reached this way.
  for (TTaviOPCBrowseElement* child : children_) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

// The path is relative: it starts with the name of a child, not with this element's own name. From
// the camera list, "Camera 5.Name" goes through two FindChild steps, and a miss at either one
// gives null.
TTaviOPCBrowseElement* TTaviOPCBrowseElement::FindPath(const std::u16string& path) {
  std::vector<std::u16string> names;
  SplitItemID(path, names);
  TTaviOPCBrowseElement* at = this;
  for (const std::u16string& name : names) {
    at = at->FindChild(name);
    if (at == nullptr) return nullptr;
  }
  return at;
}

namespace {
void Collect(const TTaviOPCBrowseElement& element, std::vector<TTaviOPCBrowseElement*>& list,
             std::set<const TTaviOPCBrowseElement*>& seen) {
  for (TTaviOPCBrowseElement* child : element.Children()) {
    // An element that was already listed is skipped together with its subtree, so it appears once
    // even if it can be reached by two ways.
    if (!seen.insert(child).second) continue;
    list.push_back(child);
    Collect(*child, list, seen);
  }
}
}  // namespace

void TTaviOPCBrowseElement::CollectDescendants(std::vector<TTaviOPCBrowseElement*>& list) const {
  // Whatever the caller had in the list is dropped. The pointers added are still owned by the
  // tree.
  list.clear();
  std::set<const TTaviOPCBrowseElement*> seen;
  Collect(*this, list, seen);
}

}  // namespace opc
