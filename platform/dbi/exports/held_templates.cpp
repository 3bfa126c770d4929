#include "platform/dbi/exports/held_templates.h"

#include "platform/dbi/setup/exports_nodes.h"

HeldTemplates::HeldTemplates(const TTemplateCommand* commands, uint32_t count) {
  CheckTemplateCommands(commands, count);
  if (commands == nullptr || count == 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(commands);
  const uint32_t stride = commands->StructSize;
  for (uint32_t k = 0; k < count; ++k) {
    const auto* command = reinterpret_cast<const TTemplateCommand*>(bytes + size_t(k) * stride);
    if (command->Template != 0) held_.push_back({command->Template, FindRegistry(command->Template)});
  }
}

TemplateObjectOf HeldTemplates::ObjectOf() const {
  return [this](uint32_t handle) -> Zantor::TPlxRegistry* {
    for (const auto& [held_handle, setup] : held_) {
      if (held_handle == handle) return setup.Get();
    }
    return nullptr;
  };
}
