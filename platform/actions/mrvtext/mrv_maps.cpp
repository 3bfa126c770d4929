#include "platform/actions/mrvtext/mrv_maps.h"

#include <map>

#include "platform/actions/model/form_constants.h"
#include "platform/actions/model/plavik_interfaces.h"
#include "platform/actions/model/value_texts.h"
#include "platform/actions/mrvtext/mrv_entries.h"

namespace PlxPLC {

namespace {

// Entries under their folded keys; the first entry of a key stays.
using TMrvMap = std::map<std::u16string, const TMrvEntry*>;

TMrvMap BuildMap(bool descriptions) {
  TMrvMap map;
  for (const TMrvEntry& entry : MrvEntries()) {
    if (descriptions && !entry.described) continue;
    map.emplace(MakeParameterKey(entry.key), &entry);
  }
  return map;
}

const TMrvMap& RestoreMap() {
  static const TMrvMap map = BuildMap(false);
  return map;
}

const TMrvMap& DescriptionMap() {
  static const TMrvMap map = BuildMap(true);
  return map;
}

const TMrvEntry* Find(const TMrvMap& map, std::u16string_view name) {
  const auto found = map.find(MakeParameterKey(name));
  return found != map.end() ? found->second : nullptr;
}

}  // namespace

void InitializeMrvTextMaps() {
  CompileMrvTextPatterns();
  RestoreMap();
  DescriptionMap();
}

const TMrvEntry* FindRestoreEntry(std::u16string_view name) { return Find(RestoreMap(), name); }

const TMrvEntry* FindDescriptionEntry(std::u16string_view name) { return Find(DescriptionMap(), name); }

size_t RestoreMapSize() { return RestoreMap().size(); }

size_t DescriptionMapSize() { return DescriptionMap().size(); }

bool HasMrvDescription(std::u16string_view name) { return FindDescriptionEntry(name) != nullptr; }

IPlavikAction* RestoreFromMrvText(std::u16string_view text) {
  std::optional<TMrvParsedText> parsed = ReadMrvText(text);
  if (!parsed) return nullptr;
  const TMrvEntry* entry = FindRestoreEntry(parsed->Name);
  if (entry == nullptr) return nullptr;
  ActionBuilder builder;
  RunRestoreEntry(*entry, builder, parsed->Tokens);
  IPlavikAction* action = builder.Action();
  if (action != nullptr) action->AddRef();
  builder.Release();
  return action;
}

std::u16string DescribeAsMrvText(IPlavikAction& action) {
  ActionBuilder builder;
  builder.CreateFromMatchAction(&action);
  const TMrvEntry* entry = FindDescriptionEntry(builder.GetName());
  if (entry == nullptr) return {};
  DescriptionContext context;
  RunDescriptionEntry(*entry, builder, context);
  if (context.MrvName.empty()) return {};
  std::u16string text = context.MrvName + kTextOpen;
  for (size_t i = 0; i < context.Items.size(); ++i) {
    if (i > 0) text += kTextSeparator;
    text += context.Items[i];
  }
  return text + kTextClose;
}

void ConvertMrvTextInPlace(std::u16string& text) {
  IPlavikAction* action = RestoreFromMrvText(text);
  if (action == nullptr) {
    text.clear();
    return;
  }
  try {
    text = PlatformText(*action);
  } catch (...) {
    action->Release();
    throw;
  }
  action->Release();
}

}  // namespace PlxPLC
