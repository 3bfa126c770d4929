/*
 * Declares the data that describes a kind of element and the classes that turn it into a tree. A
 * descriptor holds what all elements of a kind share, and an element adds the resource number, the
 * full id and its children. The templates fix the descriptor at compile time, so each kind becomes
 * a type of its own that needs at most a number to construct. Elements below the root are created
 * with new and handed to AddChild, parents before their children, and the area that holds the root
 * ends the life of them all.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"

// The browse tree: elements named by the descriptor of their kind, keyed by
// resource number and code, with fully qualified dot-separated item ids.

namespace opc {

// Bit flags that are combined with OR: an item that can be read and written has 1 | 2 = 3.
inline constexpr uint32_t OPC_READABLE = 1;
inline constexpr uint32_t OPC_WRITEABLE = 2;

// The definitions fill this struct by position, so reordering the fields means changing Branch and
// Item too. The text pointers are not owned; the table points them at string literals.
struct TTaviOPCElementDescriptor {
  // Kind in the high 16 bits, property in the low 16. In the table the lists end in 0xFFFF, the
  // numbered entries in 0xFF00.
  uint32_t code;
  const char16_t* name;
  const char16_t* description;
  // Words for the two states of a value, such as "CLOSED" and "OPEN"; null where the item has
  // none.
  const char16_t* close_label;
  const char16_t* open_label;
  // VT_EMPTY for branches, which have no value.
  VARTYPE data_type;
  uint32_t access_rights;
  // The table sets exactly one of branch and item. Test these rather than the access rights to
  // tell them apart, since branches have both rights set.
  bool branch;
  bool item;
};

namespace descriptors {
// The browse templates below take these objects by reference as template arguments, so each
// descriptor's identity, not just its contents, selects a type.
extern const TTaviOPCElementDescriptor kRoot, kHalcyraVersion, kHalcyraCommand, kHalcyraConfig, kHalcyraConfigSetup,
    kCameraList, kCameraEntry, kCameraName, kCameraState, kCameraContrast, kCameraSync, kCameraSensor,
    kCameraPosition, kCameraTour, kMonitorList, kMonitorEntry, kMonitorName, kMonitorState, kMonitorCamera,
    kMonitorCycle, kInputList, kInputEntry, kInputName, kInputState, kOutputList, kOutputEntry, kOutputName,
    kOutputState;
// Every descriptor, in table order.
extern const TTaviOPCElementDescriptor* const kAll[28];
}  // namespace descriptors

class TTaviOPCBrowseElement {
 public:
  TTaviOPCBrowseElement(const TTaviOPCElementDescriptor* descriptor, uint32_t number, bool numbered_name);
  // Virtual because Clear deletes the derived elements through pointers to this base.
  virtual ~TTaviOPCBrowseElement();
  // A copy would hold the same child pointers, and both destructors would delete them.
  TTaviOPCBrowseElement(const TTaviOPCBrowseElement&) = delete;
  TTaviOPCBrowseElement& operator=(const TTaviOPCBrowseElement&) = delete;

  const TTaviOPCElementDescriptor* Descriptor() const { return descriptor_; }
  const std::u16string& Name() const { return name_; }
  // Fully qualified only once the element has been attached; before that it equals Name().
  const std::u16string& ItemID() const { return item_id_; }
  // 0 for the fixed kinds, which belong to no resource.
  uint32_t ResourceNumber() const { return number_; }
  uint32_t Code() const { return code_; }
  // The elements stay owned by this one, and the pointers dangle after Clear().
  const std::vector<TTaviOPCBrowseElement*>& Children() const { return children_; }

  // Takes ownership; null is ignored. The child's id becomes this id + "." + its own.
  void AddChild(TTaviOPCBrowseElement* child);
  // Deletes the whole subtree but keeps this element's name, id and number, so new children can be
  // added afterwards.
  void Clear();
  // Looks at direct children only and returns null when none has the name.
  TTaviOPCBrowseElement* FindChild(const std::u16string& name) const;
  // Walks the dot-separated names (empty names dropped); the empty path is this element.
  TTaviOPCBrowseElement* FindPath(const std::u16string& path);
  // Every element below this one, depth first, each before its children.
  void CollectDescendants(std::vector<TTaviOPCBrowseElement*>& list) const;

 private:
  const TTaviOPCElementDescriptor* descriptor_;
  std::u16string name_;
  // Must stay declared after name_: members are initialized in declaration order, and the
  // constructor copies name_ into this one.
  std::u16string item_id_;
  uint32_t number_;
  uint32_t code_;
  std::vector<TTaviOPCBrowseElement*> children_;
};

// An element of a fixed kind without a resource number.
template <const TTaviOPCElementDescriptor& D>
class TTaviOPCBrowseFixed final : public TTaviOPCBrowseElement {
 public:
  TTaviOPCBrowseFixed() : TTaviOPCBrowseElement(&D, 0, false) {}
};

// Elements that belong to one resource keep a second copy of its number.
class TTaviOPCBrowseElementID : public TTaviOPCBrowseElement {
 public:
  TTaviOPCBrowseElementID(const TTaviOPCElementDescriptor* descriptor, uint32_t number, bool numbered_name)
      : TTaviOPCBrowseElement(descriptor, number, numbered_name), id_number_(number) {}
  // Equals ResourceNumber(), since both are set from the same constructor argument and have no
  // setter.
  uint32_t IdNumber() const { return id_number_; }

 private:
  uint32_t id_number_;
};

// Entry decides whether the number becomes part of the name. For number 5, kCameraEntry with true
// is named "Camera 5", while kCameraName with false is just "Name" and is told apart from other
// cameras' names by its parent's prefix and its number.
template <const TTaviOPCElementDescriptor& D, bool Entry>
class TTaviOPCBrowseResource final : public TTaviOPCBrowseElementID {
 public:
  explicit TTaviOPCBrowseResource(uint32_t number) : TTaviOPCBrowseElementID(&D, number, Entry) {}
};

using TTaviOPCBrowseRoot = TTaviOPCBrowseFixed<descriptors::kRoot>;
using TTaviOPCBrowseHalcyraVersion = TTaviOPCBrowseFixed<descriptors::kHalcyraVersion>;
using TTaviOPCBrowseHalcyraCommand = TTaviOPCBrowseFixed<descriptors::kHalcyraCommand>;
using TTaviOPCBrowseHalcyraConfig = TTaviOPCBrowseFixed<descriptors::kHalcyraConfig>;
using TTaviOPCBrowseHalcyraConfigSetup = TTaviOPCBrowseFixed<descriptors::kHalcyraConfigSetup>;
using TTaviOPCBrowseCameraList = TTaviOPCBrowseFixed<descriptors::kCameraList>;
using TTaviOPCBrowseMonitorList = TTaviOPCBrowseFixed<descriptors::kMonitorList>;
using TTaviOPCBrowseInputList = TTaviOPCBrowseFixed<descriptors::kInputList>;
using TTaviOPCBrowseOutputList = TTaviOPCBrowseFixed<descriptors::kOutputList>;
using TTaviOPCBrowseCameraEntry = TTaviOPCBrowseResource<descriptors::kCameraEntry, true>;
using TTaviOPCBrowseCameraName = TTaviOPCBrowseResource<descriptors::kCameraName, false>;
using TTaviOPCBrowseCameraState = TTaviOPCBrowseResource<descriptors::kCameraState, false>;
using TTaviOPCBrowseCameraContrast = TTaviOPCBrowseResource<descriptors::kCameraContrast, false>;
using TTaviOPCBrowseCameraSync = TTaviOPCBrowseResource<descriptors::kCameraSync, false>;
using TTaviOPCBrowseCameraSensor = TTaviOPCBrowseResource<descriptors::kCameraSensor, false>;
using TTaviOPCBrowseCameraPosition = TTaviOPCBrowseResource<descriptors::kCameraPosition, false>;
using TTaviOPCBrowseCameraTour = TTaviOPCBrowseResource<descriptors::kCameraTour, false>;
using TTaviOPCBrowseMonitorEntry = TTaviOPCBrowseResource<descriptors::kMonitorEntry, true>;
using TTaviOPCBrowseMonitorName = TTaviOPCBrowseResource<descriptors::kMonitorName, false>;
using TTaviOPCBrowseMonitorState = TTaviOPCBrowseResource<descriptors::kMonitorState, false>;
using TTaviOPCBrowseMonitorCamera = TTaviOPCBrowseResource<descriptors::kMonitorCamera, false>;
using TTaviOPCBrowseMonitorCycle = TTaviOPCBrowseResource<descriptors::kMonitorCycle, false>;
using TTaviOPCBrowseInputEntry = TTaviOPCBrowseResource<descriptors::kInputEntry, true>;
using TTaviOPCBrowseInputName = TTaviOPCBrowseResource<descriptors::kInputName, false>;
using TTaviOPCBrowseInputState = TTaviOPCBrowseResource<descriptors::kInputState, false>;
using TTaviOPCBrowseOutputEntry = TTaviOPCBrowseResource<descriptors::kOutputEntry, true>;
using TTaviOPCBrowseOutputName = TTaviOPCBrowseResource<descriptors::kOutputName, false>;
using TTaviOPCBrowseOutputState = TTaviOPCBrowseResource<descriptors::kOutputState, false>;

// Holds the root of the tree; destroying the area destroys the tree.
class TTaviOPCBrowseArea {
 public:
  // The root is a member of the area, not a heap object, so it must not be passed to AddChild or
  // deleted. The reference is valid as long as the area lives.
  TTaviOPCBrowseRoot& Root() { return root_; }

 private:
  TTaviOPCBrowseRoot root_;
};

}  // namespace opc
