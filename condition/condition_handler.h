// The one process-wide condition engine: the template set with its
// instances, the host's callbacks record and the two foreign event tables.
// The host serialises every operation but the event state reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "condition/TaviCondition.h"
#include "condition/condition_records.h"
#include "condition/event_state_table.h"

// Thrown (as a plain text) for a template name that names no template.
inline constexpr const char* kInvalidTemplateName = "Invalid template name";

class TTaviConditionHandler {
 public:
  // Replaces the set by a copy of `templates`: active flags carried over by
  // name, every live condition resolved, repeated names reported, the foreign
  // events registered and bound. Warnings are appended to the report.
  void Import(const TTaviConditionTemplates& templates, std::string& report, const TTaviConditionCallbacks& callbacks);
  // Evaluates every enabled live condition and fires on changes.
  void Check();
  void DeleteInstances(const std::string& template_name);
  void AddInstance(const std::string& template_name, const std::string& instance_name, uint32_t count,
                   const TTaviConditionReplacement* replacements);
  // One header row ("InstanceName" and the parameter names), then one row per instance.
  void QueryTemplate(const std::string& template_name,
                     const std::function<void(const std::vector<std::string>&)>& row) const;
  void DisableTemplate(const std::string& name);
  void DisableInstance(const std::string& name);

  TTaviConditionTemplate* FindTemplate(const std::string& name);
  const TTaviConditionTemplate* FindTemplate(const std::string& name) const;
  void MarkActive(const std::string& name);

  const TTaviConditionTemplates& Templates() const { return templates_; }
  TTaviConditionCallbacks& Callbacks() { return callbacks_; }
  TMrvEventHandler& MrvEvents() { return mrv_events_; }
  TPlavikEventHandler& PlavikEvents() { return plavik_events_; }

 private:
  TTaviConditionTemplate& TemplateOrThrow(const std::string& name);

  TTaviConditionTemplates templates_;
  TTaviConditionCallbacks callbacks_{};
  TMrvEventHandler mrv_events_;
  TPlavikEventHandler plavik_events_;
};

// Calls `visit` with every live condition in order: a template without
// instances with an empty instance, otherwise each instance condition with
// its instance definition.
void ForEachLiveCondition(TTaviConditionTemplates& templates,
                          const std::function<void(TTaviConditionCondition&, const TTaviConditionInstance&)>& visit);
