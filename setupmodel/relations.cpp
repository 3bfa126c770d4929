/*
 * Turns condition trees stored in the registry into objects and back, and keeps the list of
 * relations that own them. A list load reads each child node as one relation, which reads its
 * "Tree" node recursively; a failure anywhere below comes back as null and drops that whole
 * relation. Writing walks the same structure with the same keys, so the two directions must be
 * changed together. Leaves take their state from resources found in the setup, so events and
 * contacts must be there before relations are read. The list guards its items with one mutex and
 * gives up its references through Release.
 */
#include "setupmodel/relations.h"

#include <algorithm>

#include "setupmodel/numbered_list.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/setup_values.h"

namespace {

// Shared by reading and writing so that a leaf's id key is the same both ways; any code but
// RELATION_EVENT gives "ContactID".
const char* IdName(int code) { return code == RELATION_EVENT ? "EventID" : "ContactID"; }

std::unique_ptr<CSimultaneityTree> ReadChild(TSetupRessources& setup, const TQsmRegNode& node, const char* name,
                                             int32_t horizon, bool infinite) {
  const TQsmRegNode* child = node.OpenKey(name);
  return child != nullptr ? CSimultaneityTree::Read(setup, *child, horizon, infinite) : nullptr;
}

// When a value already holds the name, OpenKey gives none and the subtree is left out without an
// error.
void WriteChild(TQsmRegNode& node, const char* name, const CSimultaneityTree& tree) {
  if (TQsmRegNode* child = node.OpenKey(name, true)) tree.Write(*child);
}

}  // namespace

// An override_horizon of -1 means that each leaf keeps its own stored timing, and
// override_infinite is then ignored. Any other value replaces both settings in every leaf below,
// as the pair is passed down unchanged.
std::unique_ptr<CSimultaneityTree> CSimultaneityTree::Read(TSetupRessources& setup, const TQsmRegNode& node,
                                                           int32_t override_horizon, bool override_infinite) {
  int32_t code = -1;
  if (!node.ReadInt("Operator", code)) return nullptr;
  switch (code) {
    case RELATION_EVENT:
    case RELATION_INPUT:
    case RELATION_OUTPUT: {
      bool active = false;
      int32_t id = 0;
      int32_t horizon = 0;
      bool infinite = false;
      TSetupValueReader r(node);
      // The leaf's own timing must be readable even when an override replaces it below; otherwise
      // the leaf is refused.
      if (!(r.Bool("Active", active) && r.Int(IdName(code), id) && r.Int("Horizont", horizon) &&
            r.Bool("Infinite", infinite))) {
        return nullptr;
      }
      // The casts give the three branches one common type, so that the conditional can yield a
      // reference to the base list.
      TRessourceList& list = code == RELATION_EVENT   ? static_cast<TRessourceList&>(setup.Events())
                             : code == RELATION_INPUT ? static_cast<TRessourceList&>(setup.InputContacts())
                                                      : static_cast<TRessourceList&>(setup.OutputContacts());
      TRessource* resource = list.FindByGlobalID(id);
      // A disabled resource counts like a missing one: the null passes up through the operators
      // and the whole relation is not built.
      if (resource == nullptr || !resource->IsEnabled()) return nullptr;
      if (override_horizon != -1) {
        horizon = override_horizon;
        infinite = override_infinite;
      }
      if (code == RELATION_EVENT) return std::make_unique<CEventConditionNode>(resource, active, horizon, infinite);
      if (code == RELATION_INPUT) {
        return std::make_unique<CDigitalInputConditionNode>(resource, active, horizon, infinite);
      }
      return std::make_unique<CDigitalOutputConditionNode>(resource, active, horizon, infinite);
    }
    case RELATION_TRUE:
      return std::make_unique<CTrueConditionNode>();
    case RELATION_AND:
    case RELATION_OR:
    case RELATION_XOR: {
      auto left = ReadChild(setup, node, "LeftArgument", override_horizon, override_infinite);
      if (left == nullptr) return nullptr;
      auto right = ReadChild(setup, node, "RightArgument", override_horizon, override_infinite);
      if (right == nullptr) return nullptr;
      if (code == RELATION_AND) return std::make_unique<CANDConditionNode>(std::move(left), std::move(right));
      if (code == RELATION_OR) return std::make_unique<CORConditionNode>(std::move(left), std::move(right));
      return std::make_unique<CXORConditionNode>(std::move(left), std::move(right));
    }
    case RELATION_NOT: {
      auto argument = ReadChild(setup, node, "Argument", override_horizon, override_infinite);
      return argument != nullptr ? std::make_unique<CNOTConditionNode>(std::move(argument)) : nullptr;
    }
    default:
      return nullptr;
  }
}

void CTrueConditionNode::Write(TQsmRegNode& node) const { node.WriteInt("Operator", RELATION_TRUE); }

// The state must match Active, and unless Infinite is set, the last change must also be recent
// enough. With now 1000 and Horizon 200, a change at 800 still counts and one at 799 does not.
bool CResourceConditionNode::Evaluate(int64_t now) {
  // A resource that is no relation source counts as not active. With Active false and Infinite
  // true the leaf therefore holds, while without Infinite it fails for want of a change moment.
  const auto* source = dynamic_cast<const TRelationLeafSource*>(m_resource);
  const bool present = source != nullptr && source->IsRelationActive();
  if (present != Active) return false;
  if (Infinite) return true;
  return source != nullptr && source->RelationChangeMoment() >= now - Horizon;
}

void CResourceConditionNode::Write(TQsmRegNode& node) const {
  node.WriteInt("Operator", m_code);
  node.WriteBool("Active", Active);
  node.WriteInt(IdName(m_code), m_resource->GetGlobalID());
  node.WriteInt("Horizont", Horizon);
  node.WriteBool("Infinite", Infinite);
}

void CBinaryConditionNode::Write(TQsmRegNode& node) const {
  // TypeCode tells AND, OR and XOR apart, so this one method serves all three; it must give the
  // code that Read switches on.
  node.WriteInt("Operator", TypeCode());
  WriteChild(node, "LeftArgument", *m_left);
  WriteChild(node, "RightArgument", *m_right);
}

void CNOTConditionNode::Write(TQsmRegNode& node) const {
  node.WriteInt("Operator", RELATION_NOT);
  WriteChild(node, "Argument", *m_argument);
}

CSimultaneityRelation::CSimultaneityRelation(TRessourceOwner* owner, int32_t id, std::string name,
                                             std::string description, bool enabled,
                                             std::unique_ptr<CSimultaneityTree> tree)
    : TRessource(owner, id, id, std::move(name), std::move(description), enabled, TRessourceKind::Relation),
      m_tree(std::move(tree)) {}

// Gives a new relation whose reference passes to the caller, or null when a field, the "Tree" node
// or any part of the tree cannot be read. A relation with "Enabled" false is still built.
CSimultaneityRelation* CSimultaneityRelation::Read(TSetupRessources& setup, const TQsmRegNode& node) {
  int32_t id = 0;
  std::string name;
  std::string description;
  bool enabled = false;
  int32_t horizon = 0;
  bool global_timing = false;
  bool infinite = false;
  TSetupValueReader r(node);
  if (!(r.Int("GlobalID", id) && r.Text("Name", name, 1023) && r.Text("Description", description, 1023) &&
        r.Bool("Enabled", enabled) && r.Int("Horizont", horizon) && r.Bool("GlobalTiming", global_timing) &&
        r.Bool("Infinite", infinite))) {
    return nullptr;
  }
  const TQsmRegNode* tree_node = node.OpenKey("Tree");
  if (tree_node == nullptr) return nullptr;
  // With GlobalTiming set and a horizon of 500, every leaf gets 500 and the relation's Infinite;
  // without it, -1 leaves the leaves' own values in force.
  auto tree = CSimultaneityTree::Read(setup, *tree_node, global_timing ? horizon : -1, infinite);
  if (tree == nullptr) return nullptr;
  auto* relation = new CSimultaneityRelation(setup.Context(), id, std::move(name), std::move(description), enabled,
                                             std::move(tree));
  relation->Horizon = horizon;
  relation->GlobalTiming = global_timing;
  relation->Infinite = infinite;
  return relation;
}

// Writes every key that Read demands. LastResult is not among them, which is why TakeOverResults
// carries it between lists.
void CSimultaneityRelation::Save(TQsmRegNode& node) const {
  node.WriteInt("GlobalID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  node.WriteBool("Enabled", IsEnabled());
  node.WriteInt("Horizont", Horizon);
  node.WriteBool("GlobalTiming", GlobalTiming);
  node.WriteBool("Infinite", Infinite);
  if (TQsmRegNode* tree = node.OpenKey("Tree", true)) m_tree->Write(*tree);
}

CRelationList::~CRelationList() { Clear(); }

void CRelationList::Clear() {
  std::vector<CSimultaneityRelation*> items;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Emptying the list under the lock and releasing afterwards keeps m_lock free while Release
    // runs, which may destroy a relation.
    items.swap(m_items);
  }
  for (CSimultaneityRelation* relation : items) relation->Release();
}

// Replaces the content; a null node just leaves the list empty. Relations are read without holding
// the lock, so other threads can see an empty list until the swap. Items follow the name order of
// the child nodes, and unreadable ones are skipped.
void CRelationList::Load(const TQsmRegNode* node) {
  Clear();
  if (node == nullptr) return;
  std::vector<CSimultaneityRelation*> items;
  ForEachChildNode(*node, [&](const TQsmRegNode& child) {
    if (CSimultaneityRelation* relation = CSimultaneityRelation::Read(m_setup, child)) items.push_back(relation);
  });
  std::lock_guard<std::mutex> lock(m_lock);
  m_items.swap(items);
}

void CRelationList::Save(TQsmRegNode& node) const {
  std::lock_guard<std::mutex> lock(m_lock);
  int n = 0;
  for (const CSimultaneityRelation* relation : m_items) {
    // Numbers start at 1 and follow the list position; n also rises when no child is obtained, so
    // later relations keep their numbers.
    if (TQsmRegNode* child = NumberedChild(node, ++n)) relation->Save(*child);
  }
}

// Matches by global id; relations without a counterpart keep their own result. If old holds an id
// twice, the later entry wins.
void CRelationList::TakeOverResults(CRelationList& old) {
  // Takes both mutexes without risk of deadlock when two threads name the lists in opposite order.
  // old must be a different list, since the same mutex cannot be locked twice here.
  std::scoped_lock lock(m_lock, old.m_lock);
  for (CSimultaneityRelation* relation : m_items) {
    for (const CSimultaneityRelation* previous : old.m_items) {
      if (previous->GetGlobalID() == relation->GetGlobalID()) relation->LastResult = previous->LastResult;
    }
  }
}

// Takes over the caller's reference without adding one. Duplicates are not checked, and a pointer
// appended twice would also be released twice.
void CRelationList::Append(CSimultaneityRelation* relation) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_items.push_back(relation);
}

// Gives up the list's reference after unlocking, so the caller may use the pointer afterwards only
// with a reference of its own. On false nothing was released.
bool CRelationList::Remove(CSimultaneityRelation* relation) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = std::find(m_items.begin(), m_items.end(), relation);
    if (found == m_items.end()) return false;
    m_items.erase(found);
  }
  relation->Release();
  return true;
}

int32_t CRelationList::Count() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int32_t>(m_items.size());
}
