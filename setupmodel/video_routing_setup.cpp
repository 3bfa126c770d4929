#include "setupmodel/video_routing_setup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "setupmodel/set_format.h"

namespace {

constexpr size_t kTextBufferSize = 1024;

TQsmRegNode& Create(TQsmRegNode& parent, const std::string& name) {
  TQsmRegNode* node = parent.OpenKey(name, true);
  if (node == nullptr) throw EQsmRegistry(setfile::kErrorNodeExpected);
  return *node;
}

void ReadText(const TQsmRegNode& node, const char* name, std::string& out) {
  char buffer[kTextBufferSize];
  if (node.ReadString(name, buffer, sizeof buffer)) out = buffer;
}

// The decimal number at the start of a node name; 0 when there is none.
int32_t LeadingNumber(const std::string& name) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(name.c_str(), &end, 10);
  if (end == name.c_str() || errno == ERANGE || value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- the two number lists ----

void CVR_ListOfVOs::Read(const TQsmRegNode& node) {
  Clear();
  ForEachChildNode(node, [&](const TQsmRegNode& child) {
    const int32_t output = LeadingNumber(child.Name());
    if (output > 0) Append(output);
  });
}

void CVR_ListOfVOs::Assign(const CVR_ListOfVOs& other) {
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) Append(other.GetAt(i));
}

void CVR_ListOfVOs::Write(TQsmRegNode& node) const {
  for (int32_t i = 0; i < Count(); ++i) Create(node, std::to_string(GetAt(i)));
}

bool CVR_ListOfVLs::Insert(const CVR_VideoLink& link) {
  int32_t index = 0;
  if (Find(link.Order, index)) return false;
  InsertAt(index, link);
  return true;
}

void CVR_ListOfVLs::Assign(const CVR_ListOfVLs& other) {
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) Insert(other.GetAt(i));
}

void CVR_ListOfVLs::Read(const TQsmRegNode& node) {
  Clear();
  ForEachChildNode(node, [&](const TQsmRegNode& child) {
    CVR_VideoLink link;
    child.ReadInt("Order", link.Order);
    child.ReadInt("IDVO", link.IDVO);
    child.ReadInt("IDVI", link.IDVI);
    Insert(link);
  });
}

void CVR_ListOfVLs::Write(TQsmRegNode& node) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const CVR_VideoLink& link = GetAt(i);
    TQsmRegNode& child = Create(node, std::to_string(i + 1));
    child.WriteInt("Order", link.Order);
    child.WriteInt("IDVO", link.IDVO);
    child.WriteInt("IDVI", link.IDVI);
  }
}

// ---- groups and paths ----

void CVR_Resource::Read(const TQsmRegNode& node) {
  node.ReadInt("ID", ID);
  ReadText(node, "Name", Name);
  ReadText(node, "Description", Description);
}

void CVR_Resource::Write(TQsmRegNode& node) const {
  node.WriteInt("ID", ID);
  node.WriteString("Name", Name);
  node.WriteString("Description", Description);
}

void CVR_MonitorGroup::Read(const TQsmRegNode& node) {
  CVR_Resource::Read(node);
  if (const TQsmRegNode* outputs = node.OpenKey("VideoOutputs")) VideoOutputs.Read(*outputs);
}

void CVR_MonitorGroup::Write(TQsmRegNode& node) const {
  CVR_Resource::Write(node);
  VideoOutputs.Write(Create(node, "VideoOutputs"));
}

void CVR_VideoPath::Read(const TQsmRegNode& node) {
  CVR_Resource::Read(node);
  node.ReadInt("IDMG", IDMG);
  if (const TQsmRegNode* links = node.OpenKey("VideoLinks")) VideoLinks.Read(*links);
}

void CVR_VideoPath::Write(TQsmRegNode& node) const {
  CVR_Resource::Write(node);
  node.WriteInt("IDMG", IDMG);
  VideoLinks.Write(Create(node, "VideoLinks"));
}

// ---- the sorted lists ----

CVR_ResourceList::CVR_ResourceList() : CList(kDelete, true, false) { SetDelta(2); }

int CVR_ResourceList::Compare(Key a, Key b) const {
  const auto& x = *static_cast<const std::string*>(a);
  const auto& y = *static_cast<const std::string*>(b);
  // Byte by byte as unsigned characters, as std::string::compare does.
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CList::Key CVR_ResourceList::KeyOf(const CListObject* item) const {
  return &static_cast<const CVR_Resource*>(item)->Name;
}

void CVR_ResourceList::Read(const TQsmRegNode& node) {
  Clear();
  ForEachChildNode(node, [&](const TQsmRegNode& child) {
    std::unique_ptr<CVR_Resource> item(CreateItem(child));
    if (item == nullptr) return;
    const int32_t index = Add(item.get());
    if (GetAt(index) == item.get()) item.release();
  });
}

void CVR_ResourceList::Write(TQsmRegNode& node) const {
  for (int32_t i = 0; i < Count(); ++i) At(i)->Write(Create(node, std::to_string(i + 1)));
}

int32_t CVR_ResourceList::NextID() const {
  int32_t largest = 0;
  for (int32_t i = 0; i < Count(); ++i) largest = std::max(largest, At(i)->ID);
  return largest + 1;
}

CVR_Resource* CVR_ResourceList::FindByID(int32_t id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (At(i)->ID == id) return At(i);
  return nullptr;
}

CVR_Resource* CVR_ResourceList::FindByName(const std::string& name) const {
  int32_t index = 0;
  return Find(&name, index) ? At(index) : nullptr;
}

int32_t CVR_ResourceList::Remove(CVR_Resource* item) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i) == item) {
      Delete(i);
      return i;
    }
  }
  return -1;
}

void CVR_ResourceList::AssignCopies(const CVR_ResourceList& other) {
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) {
    std::unique_ptr<CVR_Resource> copy(CopyItem(*other.At(i)));
    const int32_t index = Add(copy.get());
    if (GetAt(index) == copy.get()) copy.release();
  }
}

CVR_Resource* CVR_ListOfMGs::CreateItem(const TQsmRegNode& node) {
  auto group = std::make_unique<CVR_MonitorGroup>();
  group->Read(node);
  return group.release();
}

CVR_Resource* CVR_ListOfMGs::CopyItem(const CVR_Resource& item) const {
  return new CVR_MonitorGroup(static_cast<const CVR_MonitorGroup&>(item));
}

CVR_Resource* CVR_ListOfVPs::CreateItem(const TQsmRegNode& node) {
  auto path = std::make_unique<CVR_VideoPath>();
  path->Read(node);
  return path.release();
}

CVR_Resource* CVR_ListOfVPs::CopyItem(const CVR_Resource& item) const {
  return new CVR_VideoPath(static_cast<const CVR_VideoPath&>(item));
}

// ---- the setup object ----

CVR_SetupObject::CVR_SetupObject(TVideoInputList& inputs, TVideoOutputList& outputs)
    : MonitorGroups(outputs), VideoPathes(MonitorGroups, inputs, outputs), m_inputs(inputs), m_outputs(outputs) {}

CVR_SetupObject::CVR_SetupObject(const CVR_SetupObject& other)
    : CVR_SetupObject(other.m_inputs, other.m_outputs) {
  Assign(other);
}

void CVR_SetupObject::Assign(const CVR_SetupObject& other) {
  if (&other == this) return;
  MonitorGroups.Assign(other.MonitorGroups);
  VideoPathes.Assign(other.VideoPathes);
}

void CVR_SetupObject::Read(const TQsmRegNode& node) {
  if (const TQsmRegNode* groups = node.OpenKey("MonitorGroups")) MonitorGroups.Read(*groups);
  if (const TQsmRegNode* paths = node.OpenKey("VideoPathes")) VideoPathes.Read(*paths);
}

void CVR_SetupObject::Write(TQsmRegNode& node) const {
  MonitorGroups.Write(Create(node, "MonitorGroups"));
  VideoPathes.Write(Create(node, "VideoPathes"));
}
