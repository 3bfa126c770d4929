// Action extension files: the input is the file's text, read into a small
// catalogue of its own. Whatever the text declares, every entry filed must be
// whole: a known value type, an enumeration code that was registered, one
// action per internal index and lookups by name and code that agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/actions/extensions/xml_extensions.h"
#include "platform/actions/model/catalogue.h"

using namespace PlxPLC;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPlxActionCatalogue catalogue;
  catalogue.AddActionClass(TPlxActionClassRef(new TPlxActionClassInternalInfo(u"CameraControl", 3, 5, 0)));
  TPlxActionRef zoom(new TPlxActionInternalInfo(u"ZoomIn", 1107, 5, 0));
  zoom->SetActionClass(catalogue.FindActionClass(3).Get());
  catalogue.AddAction(zoom);
  catalogue.AddEnumType(u"vmdgroup", 0x1008);

  try {
    ReadXMLExtension(std::string(reinterpret_cast<const char*>(data), size), catalogue);
  } catch (...) {
    // Not well-formed: what was filed before stays.
  }

  std::set<int32_t> enum_codes{0};
  for (const auto& [name, code] : catalogue.EnumTypes()) enum_codes.insert(code | 0x1000);
  const std::vector<TPlxActionRef> actions = catalogue.Actions();
  Check(actions.size() == catalogue.Counts().actions_by_name);
  for (size_t index = 0; index < actions.size(); ++index) {
    const TPlxActionRef& action = actions[index];
    Check(action->InternalIndex() == static_cast<int32_t>(index));
    Check(catalogue.FindAction(action->NameW()).Get() == action.Get());
    Check(!action->NameW().empty() && action->Code() != 0);
    if (action->ActionClass()) Check(bool(catalogue.FindActionClass(action->ActionClass()->Code())));
    for (const TPlxParameterInternalInfo& parameter : action->Parameters()) {
      Check(parameter.ValueType() >= 1 && parameter.ValueType() <= 11);
      Check(enum_codes.count(parameter.EnumType()) == 1);
      Check(parameter.EnumType() == 0 || parameter.ValueType() == 2);
      Check(!parameter.NameW().empty() && !parameter.DisplayNameW().empty());
    }
    Check(bool(catalogue.FindActionByCode(action->Code())));
  }
  for (const TPlxActionClassRef& action_class : catalogue.ActionClasses()) Check(action_class->Code() != 0);
  for (const TPlxEnumRef& value : catalogue.EnumValues()) {
    Check((value->EnumType() & 0x1000) != 0 && !value->NameW().empty());
    Check(catalogue.FindEnumValue(value->EnumType(), value->Value()).Get() == value.Get());
  }
  Check(bool(catalogue.FindActionByCode(1107)) && catalogue.FindAction(u"zoomin")->Code() == 1107);
  return 0;
}
