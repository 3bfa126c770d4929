// The leaves of a condition tree: contacts, events and alarms of the server,
// read through the state cell that the host's resolver hands out, and events
// of foreign servers, read through the cells of the event state tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "condition/condition_node.h"

// What sets one resource leaf class apart from another.
struct TResourceLeafKind {
  const char* element;
  TTaviConditionResolveResource TTaviConditionCallbacks::*resolver;
  const char* warning;  // prefix of "... does not exist!"
  bool byte_state;      // one-byte flag (events, alarms), else a 32-bit contact state
  int32_t match;        // 32-bit: the value that makes the leaf true; byte: 1 true when set, 0 when clear
};

class TTaviResourceLeaf : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) override;
  bool Evaluate(const TTaviConditionCallbacks& callbacks) const override;
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet& set) const override;
  const TResourceLeafKind& Kind() const { return *kind_; }

  std::string name;
  int32_t id = 0;
  void* state = nullptr;

 protected:
  explicit TTaviResourceLeaf(const TResourceLeafKind& kind) : kind_(&kind) {}

 private:
  const TResourceLeafKind* kind_;
};

template <const TResourceLeafKind& K>
class TResourceLeafOf final : public TTaviResourceLeaf {
 public:
  TResourceLeafOf() : TTaviResourceLeaf(K) {}
  TTaviConditionNode Clone() const override { return std::make_unique<TResourceLeafOf>(*this); }
};

enum class TForeignProduct { Mrv, Plavik };

struct TForeignLeafKind {
  const char* element;
  const char* server_attribute;  // "mrv" or "plavik"
  TForeignProduct product;
  TTaviConditionResolveServer TTaviConditionCallbacks::*resolver;
  const char* warning;
  int32_t match;  // 0 active (started), 1 inactive (stopped)
};

class TTaviForeignEventLeaf : public TTaviSimpleCondition {
 public:
  std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) override;
  bool Evaluate(const TTaviConditionCallbacks& callbacks) const override;
  void WriteXml(Zantor::XMLNode& parent) const override;
  void CollectParameters(ConditionParameterSet& set) const override;
  void RegisterMrvEvent(TMrvEventHandler& table) override;
  void BindMrvEventState(TMrvEventHandler& table) override;
  void RegisterPlavikEvent(TPlavikEventHandler& table) override;
  void BindPlavikEventState(TPlavikEventHandler& table) override;
  const TForeignLeafKind& Kind() const { return *kind_; }

  std::string server;
  std::string event;
  int32_t* state = nullptr;

 protected:
  explicit TTaviForeignEventLeaf(const TForeignLeafKind& kind) : kind_(&kind) {}

 private:
  const TForeignLeafKind* kind_;
};

template <const TForeignLeafKind& K>
class TForeignLeafOf final : public TTaviForeignEventLeaf {
 public:
  TForeignLeafOf() : TTaviForeignEventLeaf(K) {}
  TTaviConditionNode Clone() const override { return std::make_unique<TForeignLeafOf>(*this); }
};

extern const TResourceLeafKind kInputContactOpen, kInputContactClosed, kOutputContactOpen, kOutputContactClosed,
    kEventActive, kEventInactive, kAlarmActive, kAlarmInactive;
extern const TForeignLeafKind kMrvEventActive, kMrvEventInactive, kPlavikEventActive, kPlavikEventInactive;

using TTaviConditionInputContactOpen = TResourceLeafOf<kInputContactOpen>;
using TTaviConditionInputContactClosed = TResourceLeafOf<kInputContactClosed>;
using TTaviConditionOutputContactOpen = TResourceLeafOf<kOutputContactOpen>;
using TTaviConditionOutputContactClosed = TResourceLeafOf<kOutputContactClosed>;
using TTaviConditionEventActive = TResourceLeafOf<kEventActive>;
using TTaviConditionEventInactive = TResourceLeafOf<kEventInactive>;
using TTaviConditionAlarmActive = TResourceLeafOf<kAlarmActive>;
using TTaviConditionAlarmInactive = TResourceLeafOf<kAlarmInactive>;
using TTaviConditionMirraneEventActive = TForeignLeafOf<kMrvEventActive>;
using TTaviConditionMirraneEventInactive = TForeignLeafOf<kMrvEventInactive>;
using TTaviConditionPlavikEventActive = TForeignLeafOf<kPlavikEventActive>;
using TTaviConditionPlavikEventInactive = TForeignLeafOf<kPlavikEventInactive>;
