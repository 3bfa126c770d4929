#include "condition/condition_handler.h"

#include <mutex>

#include "framework/base/string_icless.h"

void ForEachLiveCondition(TTaviConditionTemplates& templates,
                          const std::function<void(TTaviConditionCondition&, const TTaviConditionInstance&)>& visit) {
  static const TTaviConditionInstance kNoInstance;
  for (TTaviConditionTemplate& condition : templates) {
    if (condition.instance_conditions.empty()) {
      visit(condition, kNoInstance);
      continue;
    }
    for (size_t i = 0; i < condition.instance_conditions.size(); ++i) {
      visit(condition.instance_conditions[i], condition.instances[i]);
    }
  }
}

namespace {

// Both trees of every live condition, in order.
template <class Table>
void RegisterAndBind(TTaviConditionTemplates& templates, Table& table,
                     void (TTaviSimpleCondition::*register_event)(Table&),
                     void (TTaviSimpleCondition::*bind_state)(Table&)) {
  std::lock_guard<std::recursive_mutex> hold(table.Lock());
  table.Clear();
  const auto each_tree = [&templates](void (TTaviSimpleCondition::*operation)(Table&), Table& target) {
    ForEachLiveCondition(templates, [&](TTaviConditionCondition& condition, const TTaviConditionInstance&) {
      if (condition.start_by) (condition.start_by.get()->*operation)(target);
      if (condition.stop_by) (condition.stop_by.get()->*operation)(target);
    });
  };
  each_tree(register_event, table);
  table.Rebuild();
  each_tree(bind_state, table);
}

}  // namespace

void TTaviConditionHandler::Import(const TTaviConditionTemplates& templates, std::string& report,
                                   const TTaviConditionCallbacks& callbacks) {
  TTaviConditionTemplates old = std::move(templates_);
  templates_.clear();
  templates_ = templates;
  ForEachLiveCondition(old, [this](TTaviConditionCondition& condition, const TTaviConditionInstance&) {
    if (condition.active) MarkActive(condition.name);
  });

  ConditionParameterSet seen;
  ConditionParameterSet repeated;
  const auto note_name = [&seen, &repeated](const std::string& name) {
    if (!seen.insert(name).second) repeated.insert(name);
  };
  static const TTaviConditionInstance kNoInstance;
  for (TTaviConditionTemplate& condition : templates_) {
    note_name(condition.name);
    if (condition.instance_conditions.empty()) {
      report += condition.Resolve(callbacks, kNoInstance);
      continue;
    }
    for (size_t i = 0; i < condition.instance_conditions.size(); ++i) {
      note_name(condition.instance_conditions[i].name);
      report += condition.instance_conditions[i].Resolve(callbacks, condition.instances[i]);
    }
  }
  for (const std::string& name : repeated) report += "Warning: name '" + name + "' is not unique!\r\n";

  RegisterAndBind(templates_, mrv_events_, &TTaviSimpleCondition::RegisterMrvEvent,
                  &TTaviSimpleCondition::BindMrvEventState);
  RegisterAndBind(templates_, plavik_events_, &TTaviSimpleCondition::RegisterPlavikEvent,
                  &TTaviSimpleCondition::BindPlavikEventState);
}

void TTaviConditionHandler::Check() {
  for (TTaviConditionTemplate& condition : templates_) {
    if (!condition.enabled) continue;
    if (condition.instance_conditions.empty()) {
      condition.Check(callbacks_);
      continue;
    }
    for (TTaviConditionCondition& instance : condition.instance_conditions) {
      if (instance.enabled) instance.Check(callbacks_);
    }
  }
}

TTaviConditionTemplate* TTaviConditionHandler::FindTemplate(const std::string& name) {
  for (TTaviConditionTemplate& condition : templates_) {
    if (Zantor::TextEqualsICase(condition.name, name)) return &condition;
  }
  return nullptr;
}

const TTaviConditionTemplate* TTaviConditionHandler::FindTemplate(const std::string& name) const {
  return const_cast<TTaviConditionHandler*>(this)->FindTemplate(name);
}

TTaviConditionTemplate& TTaviConditionHandler::TemplateOrThrow(const std::string& name) {
  TTaviConditionTemplate* found = FindTemplate(name);
  if (found == nullptr) throw kInvalidTemplateName;
  return *found;
}

void TTaviConditionHandler::MarkActive(const std::string& name) {
  ForEachLiveCondition(templates_, [&name](TTaviConditionCondition& condition, const TTaviConditionInstance&) {
    if (Zantor::TextEqualsICase(condition.name, name)) condition.active = true;
  });
}

void TTaviConditionHandler::DeleteInstances(const std::string& template_name) {
  TTaviConditionTemplate& condition = TemplateOrThrow(template_name);
  condition.instances.clear();
  condition.instance_conditions.clear();
}

void TTaviConditionHandler::AddInstance(const std::string& template_name, const std::string& instance_name,
                                        uint32_t count, const TTaviConditionReplacement* replacements) {
  TTaviConditionTemplate& condition = TemplateOrThrow(template_name);
  TTaviConditionInstance instance;
  instance.name = instance_name;
  for (uint32_t i = 0; i < count && replacements != nullptr; ++i) {
    const char* name = replacements[i].name != nullptr ? replacements[i].name : "";
    const char* value = replacements[i].value != nullptr ? replacements[i].value : "";
    instance[name] = value;
  }
  condition.AppendInstance(std::move(instance));
}

void TTaviConditionHandler::QueryTemplate(const std::string& template_name,
                                          const std::function<void(const std::vector<std::string>&)>& row) const {
  const TTaviConditionTemplate* condition = FindTemplate(template_name);
  if (condition == nullptr) throw kInvalidTemplateName;
  ConditionParameterSet parameters;
  if (condition->start_by) condition->start_by->CollectParameters(parameters);
  if (condition->stop_by) condition->stop_by->CollectParameters(parameters);
  for (const TTaviConditionActions* list : {&condition->on_start, &condition->on_stop}) {
    for (const auto& action : *list) {
      if (action) ScanConditionParameters(parameters, action->text);
    }
  }
  for (const TTaviConditionInstance& instance : condition->instances) {
    for (const auto& entry : instance) parameters.insert(entry.first);
  }
  std::vector<std::string> texts{"InstanceName"};
  texts.insert(texts.end(), parameters.begin(), parameters.end());
  row(texts);
  for (const TTaviConditionInstance& instance : condition->instances) {
    texts.assign(1, instance.name);
    for (const std::string& parameter : parameters) {
      const auto found = instance.find(parameter);
      texts.push_back(found != instance.end() ? found->second : std::string());
    }
    row(texts);
  }
}

void TTaviConditionHandler::DisableTemplate(const std::string& name) {
  for (TTaviConditionTemplate& condition : templates_) {
    if (Zantor::TextEqualsICase(condition.name, name)) condition.enabled = false;
  }
}

void TTaviConditionHandler::DisableInstance(const std::string& name) {
  for (TTaviConditionTemplate& condition : templates_) {
    for (TTaviConditionCondition& instance : condition.instance_conditions) {
      if (Zantor::TextEqualsICase(instance.name, name)) instance.enabled = false;
    }
  }
}
