// The nodes of a condition tree: the abstract base, the two constants and the
// logical nodes. The leaves are in condition_leaves.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/TaviCondition.h"
#include "condition/condition_text.h"

namespace Zantor {
class XMLNode;
}
// Declared only, since references suffice here; condition_records.h, which defines it, includes
// this header in turn.
class TTaviConditionInstance;
class TMrvEventHandler;
class TPlavikEventHandler;

// A node is owned through a unique pointer by its parent node, list or condition. Resolve and the
// table passes may change it, while Evaluate, Clone, WriteXml and CollectParameters are const, so
// a tree can be evaluated again and again once it is resolved.
class TTaviSimpleCondition {
 public:
  // Nodes are destroyed through base pointers, so the destructor must be virtual.
  virtual ~TTaviSimpleCondition() = default;
  // Substitutes the instance's parameters, binds the leaves through the
  // resolvers; returns the warning lines (empty when all resolved).
  virtual std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) = 0;
  virtual bool Evaluate(const TTaviConditionCallbacks& callbacks) const = 0;
  // Gives a separate subtree of the same dynamic type. A leaf's clone copies the raw state pointer
  // as well, so the clone of a bound leaf refers to the same cell as its source.
  virtual std::unique_ptr<TTaviSimpleCondition> Clone() const = 0;
  // Appends the node's element to the parent.
  virtual void WriteXml(Zantor::XMLNode& parent) const = 0;
  virtual void CollectParameters(ConditionParameterSet& set) const = 0;
  // The four table passes do nothing by default, so the constants and the resource leaves need no
  // code for them. The logical nodes must forward them, or a foreign event leaf further down would
  // not be reached.
  virtual void RegisterMrvEvent(TMrvEventHandler&) {}
  virtual void BindMrvEventState(TMrvEventHandler&) {}
  virtual void RegisterPlavikEvent(TPlavikEventHandler&) {}
  virtual void BindPlavikEventState(TPlavikEventHandler&) {}
};

using TTaviConditionNode = std::unique_ptr<TTaviSimpleCondition>;

// The operands of "and" and "or"; null entries are skipped everywhere and
// not copied.
class TTaviSimpleConditions : public std::vector<TTaviConditionNode> {
 public:
  TTaviSimpleConditions() = default;
  // The base vector holds unique pointers and cannot be copied itself, so a copy is made by
  // cloning the operands.
  TTaviSimpleConditions(const TTaviSimpleConditions& other);
  TTaviSimpleConditions& operator=(const TTaviSimpleConditions& other);
  // Declaring the copy operations suppresses the implicit moves, so both are asked for by name. A
  // move construction hands the nodes over without cloning, and pointers to them stay valid.
  TTaviSimpleConditions(TTaviSimpleConditions&&) = default;
  TTaviSimpleConditions& operator=(TTaviSimpleConditions&&) = default;

  void RegisterMrvEvent(TMrvEventHandler& table);
  void BindMrvEventState(TMrvEventHandler& table);
  void RegisterPlavikEvent(TPlavikEventHandler& table);
  void BindPlavikEventState(TPlavikEventHandler& table);
};

class TTaviConditionTrue final : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks&, const TTaviConditionInstance&) override { return {}; }
  bool Evaluate(const TTaviConditionCallbacks&) const override { return true; }
  TTaviConditionNode Clone() const override { return std::make_unique<TTaviConditionTrue>(); }
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet&) const override {}
};

class TTaviConditionFalse final : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks&, const TTaviConditionInstance&) override { return {}; }
  bool Evaluate(const TTaviConditionCallbacks&) const override { return false; }
  TTaviConditionNode Clone() const override { return std::make_unique<TTaviConditionFalse>(); }
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet&) const override {}
};

class TTaviConditionNot final : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) override;
  bool Evaluate(const TTaviConditionCallbacks& callbacks) const override;
  TTaviConditionNode Clone() const override;
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet& set) const override;
  void RegisterMrvEvent(TMrvEventHandler& table) override;
  void BindMrvEventState(TMrvEventHandler& table) override;
  void RegisterPlavikEvent(TPlavikEventHandler& table) override;
  void BindPlavikEventState(TPlavikEventHandler& table) override;

  // Null when the element held no readable child; each method tests for that before use.
  TTaviConditionNode child;
};

// "and" and "or": the same operand handling, a different evaluation.
class TTaviConditionOperands : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) override;
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet& set) const override;
  void RegisterMrvEvent(TMrvEventHandler& table) override { children.RegisterMrvEvent(table); }
  void BindMrvEventState(TMrvEventHandler& table) override { children.BindMrvEventState(table); }
  void RegisterPlavikEvent(TPlavikEventHandler& table) override { children.RegisterPlavikEvent(table); }
  void BindPlavikEventState(TPlavikEventHandler& table) override { children.BindPlavikEventState(table); }

  TTaviSimpleConditions children;

 protected:
  // Only the pointer is kept, so the text must outlive the node and its clones; the string
  // literals passed by the derived classes do.
  explicit TTaviConditionOperands(const char* element) : element_(element) {}
  // Evaluates the non-null operands in order until one gives `decisive`.
  bool EvaluateUntil(const TTaviConditionCallbacks& callbacks, bool decisive) const;

 private:
  const char* element_;
};

class TTaviConditionAnd final : public TTaviConditionOperands {
 public:
  TTaviConditionAnd() : TTaviConditionOperands("and") {}
  // One false operand decides an "and", so the search is for false and its result is inverted.
  bool Evaluate(const TTaviConditionCallbacks& callbacks) const override { return !EvaluateUntil(callbacks, false); }
  // The copy constructor copies `children`, whose own copy constructor clones the operands, so the
  // result is deep.
  TTaviConditionNode Clone() const override { return std::make_unique<TTaviConditionAnd>(*this); }
};

class TTaviConditionOr final : public TTaviConditionOperands {
 public:
  TTaviConditionOr() : TTaviConditionOperands("or") {}
  // One true operand is enough: with false, true, true the third is not evaluated.
  bool Evaluate(const TTaviConditionCallbacks& callbacks) const override { return EvaluateUntil(callbacks, true); }
  TTaviConditionNode Clone() const override { return std::make_unique<TTaviConditionOr>(*this); }
};
