// Simultaneity relations: named conditions over the states of events and
// contacts and how recently they entered them. A relation's condition is a tree
// of nodes; leaves read their resource's present state and the moment it
// entered it through TRelationLeafSource, which the server's runtime classes
// implement (a resource without it is never present).
//
// Stored form: the relation node holds "GlobalID", "Name", "Description",
// "Enabled", "Horizont", "GlobalTiming", "Infinite" and the sub-node "Tree".
// A tree node holds "Operator" (0 event, 1 true, 2 AND, 3 NOT, 4 OR, 5 XOR,
// 6 input contact, 7 output contact); leaves "Active", "EventID" or
// "ContactID", "Horizont", "Infinite"; AND, OR and XOR the sub-nodes
// "LeftArgument" and "RightArgument"; NOT the sub-node "Argument".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "setupmodel/resource.h"

class TQsmRegNode;
class TSetupRessources;

// What a leaf needs of its resource.
class TRelationLeafSource {
 public:
  virtual ~TRelationLeafSource() = default;
  // The resource is in its "active" state (an event runs, a contact is 0 or 1).
  virtual bool IsRelationActive() const = 0;
  // Absolute ms (since 0001-01-01 00:00 local time) it entered its present state.
  virtual int64_t RelationChangeMoment() const = 0;
};

constexpr int RELATION_EVENT = 0;
constexpr int RELATION_TRUE = 1;
constexpr int RELATION_AND = 2;
constexpr int RELATION_NOT = 3;
constexpr int RELATION_OR = 4;
constexpr int RELATION_XOR = 5;
constexpr int RELATION_INPUT = 6;
constexpr int RELATION_OUTPUT = 7;

class CSimultaneityTree {
 public:
  virtual ~CSimultaneityTree() = default;
  virtual bool Evaluate(int64_t now) = 0;
  virtual int TypeCode() const { return 255; }
  virtual void Write(TQsmRegNode& node) const = 0;
  virtual int NodeCount() const = 0;

  // The node stored in node, or null when a value is missing, the operator is
  // unknown or a resource is missing or disabled. An override horizon other
  // than -1 replaces every leaf's horizon and infinite flag.
  static std::unique_ptr<CSimultaneityTree> Read(TSetupRessources& setup, const TQsmRegNode& node,
                                                 int32_t override_horizon, bool override_infinite);
};

class CValueConditionNode : public CSimultaneityTree {
 public:
  int NodeCount() const override { return 1; }
};

class CTrueConditionNode final : public CValueConditionNode {
 public:
  bool Evaluate(int64_t) override { return true; }
  int TypeCode() const override { return RELATION_TRUE; }
  void Write(TQsmRegNode& node) const override;
};

// A leaf over an event (0), an input contact (6) or an output contact (7).
class CResourceConditionNode : public CValueConditionNode {
 public:
  // Holds no reference: the resource lives as long as the setup holding the relation.
  CResourceConditionNode(int code, TRessource* resource, bool active, int32_t horizon, bool infinite)
      : m_code(code), m_resource(resource), Active(active), Horizon(horizon), Infinite(infinite) {}
  bool Evaluate(int64_t now) override;
  int TypeCode() const override { return m_code; }
  void Write(TQsmRegNode& node) const override;
  TRessource* Resource() const { return m_resource; }

 private:
  int m_code;
  TRessource* m_resource;

 public:
  bool Active;
  int32_t Horizon;
  bool Infinite;
};

class CEventConditionNode final : public CResourceConditionNode {
 public:
  CEventConditionNode(TRessource* event, bool active, int32_t horizon, bool infinite)
      : CResourceConditionNode(RELATION_EVENT, event, active, horizon, infinite) {}
};
class CDigitalInputConditionNode final : public CResourceConditionNode {
 public:
  CDigitalInputConditionNode(TRessource* contact, bool active, int32_t horizon, bool infinite)
      : CResourceConditionNode(RELATION_INPUT, contact, active, horizon, infinite) {}
};
class CDigitalOutputConditionNode final : public CResourceConditionNode {
 public:
  CDigitalOutputConditionNode(TRessource* contact, bool active, int32_t horizon, bool infinite)
      : CResourceConditionNode(RELATION_OUTPUT, contact, active, horizon, infinite) {}
};

class COperatorConditionNode : public CSimultaneityTree {};

// AND, OR and XOR.
class CBinaryConditionNode : public COperatorConditionNode {
 public:
  CBinaryConditionNode(std::unique_ptr<CSimultaneityTree> left, std::unique_ptr<CSimultaneityTree> right)
      : m_left(std::move(left)), m_right(std::move(right)) {}
  void Write(TQsmRegNode& node) const override;
  int NodeCount() const override { return m_left->NodeCount() + m_right->NodeCount() + 1; }
  const CSimultaneityTree* Left() const { return m_left.get(); }
  const CSimultaneityTree* Right() const { return m_right.get(); }

 protected:
  std::unique_ptr<CSimultaneityTree> m_left;
  std::unique_ptr<CSimultaneityTree> m_right;
};

class CANDConditionNode final : public CBinaryConditionNode {
 public:
  using CBinaryConditionNode::CBinaryConditionNode;
  bool Evaluate(int64_t now) override { return m_left->Evaluate(now) && m_right->Evaluate(now); }
  int TypeCode() const override { return RELATION_AND; }
};
class CORConditionNode final : public CBinaryConditionNode {
 public:
  using CBinaryConditionNode::CBinaryConditionNode;
  bool Evaluate(int64_t now) override { return m_left->Evaluate(now) || m_right->Evaluate(now); }
  int TypeCode() const override { return RELATION_OR; }
};
class CXORConditionNode final : public CBinaryConditionNode {
 public:
  using CBinaryConditionNode::CBinaryConditionNode;
  bool Evaluate(int64_t now) override {
    const bool left = m_left->Evaluate(now);
    return left != m_right->Evaluate(now);
  }
  int TypeCode() const override { return RELATION_XOR; }
};

class CNOTConditionNode final : public COperatorConditionNode {
 public:
  explicit CNOTConditionNode(std::unique_ptr<CSimultaneityTree> argument) : m_argument(std::move(argument)) {}
  bool Evaluate(int64_t now) override { return !m_argument->Evaluate(now); }
  int TypeCode() const override { return RELATION_NOT; }
  void Write(TQsmRegNode& node) const override;
  int NodeCount() const override { return m_argument->NodeCount() + 1; }
  const CSimultaneityTree* Argument() const { return m_argument.get(); }

 private:
  std::unique_ptr<CSimultaneityTree> m_argument;
};

class CSimultaneityRelation : public TRessource {
 public:
  CSimultaneityRelation(TRessourceOwner* owner, int32_t id, std::string name, std::string description, bool enabled,
                        std::unique_ptr<CSimultaneityTree> tree);

  // The relation stored in node, or null (a value or the tree is missing or
  // does not resolve).
  static CSimultaneityRelation* Read(TSetupRessources& setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  CSimultaneityTree* Tree() const { return m_tree.get(); }
  // Destroys the old tree and takes over the new one.
  void SetTree(std::unique_ptr<CSimultaneityTree> tree) { m_tree = std::move(tree); }
  bool IsRunnable() const { return IsEnabled() && m_tree != nullptr; }

  bool LastResult = false;
  int32_t Horizon = 0;
  bool Infinite = false;
  bool GlobalTiming = false;

 private:
  std::unique_ptr<CSimultaneityTree> m_tree;
};

// The setup's relations ("Ressources"/"EventRelations"), in stored order.
class CRelationList {
 public:
  explicit CRelationList(TSetupRessources& setup) : m_setup(setup) {}
  ~CRelationList();
  CRelationList(const CRelationList&) = delete;
  CRelationList& operator=(const CRelationList&) = delete;

  // Replaces the relations by those of node (none: no relations); unreadable
  // items are left out.
  void Load(const TQsmRegNode* node);
  // Writes the relations as "1", "2", ...
  void Save(TQsmRegNode& node) const;
  // Takes over the last results of the relations with the same id.
  void TakeOverResults(CRelationList& old);
  // Appends under the lock; the list takes over the caller's reference.
  void Append(CSimultaneityRelation* relation);
  // Takes the relation out under the lock and releases the list's reference;
  // false when the list does not hold it.
  bool Remove(CSimultaneityRelation* relation);

  std::mutex& Lock() { return m_lock; }
  // Under Lock().
  const std::vector<CSimultaneityRelation*>& Items() const { return m_items; }
  int32_t Count() const;

 private:
  void Clear();

  TSetupRessources& m_setup;
  mutable std::mutex m_lock;
  std::vector<CSimultaneityRelation*> m_items;
};
