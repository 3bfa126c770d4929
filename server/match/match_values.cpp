/*
 * Maps each C++ value type to the registry node call that stores or fetches it, so that callers
 * such as CParamMatchAction and TNamedAction select the saved type by overload resolution alone.
 * Changing the type of a variable passed here therefore changes the saved form.
 */
#include "server/match/match_values.h"

#include "setupmodel/registry.h"

using TaviAPI_Namespace::TMessageContext;
using TaviAPI_Namespace::TTaviGuid;

bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int32_t value) { return node.WriteInt(name, value); }
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int64_t value) {
    return node.WriteInt64(name, value);
}
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, bool value) { return node.WriteBool(name, value); }
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, int8_t value) { return node.WriteChar(name, value); }
// Text must arrive as a std::string: a plain char pointer would pick the bool overload, because
// pointer to bool is a standard conversion and ranks above a user-defined one.
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const std::string& value) {
    return node.WriteString(name, value);
}
bool WriteMatchValue(TQsmRegNode& node, std::string_view name, const TQsmNativeDateTime& value) {
    return node.WriteDateTime(name, value);
}
// The GUID and the data block have no saved value.
bool WriteMatchValue(TQsmRegNode&, std::string_view, const TTaviGuid&) { return false; }
bool WriteMatchValue(TQsmRegNode&, std::string_view, const TMessageContext&) { return false; }

bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int32_t& value) {
    return node.ReadInt(name, value);
}
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int64_t& value) {
    return node.ReadInt64(name, value);
}
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, bool& value) {
    return node.ReadBool(name, value);
}
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, int8_t& value) {
    return node.ReadChar(name, value);
}
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, std::string& value) {
    // One byte goes to the terminator, hence 1023 bytes of text. The target is assigned only after
    // a successful read, so a failure leaves it untouched.
    char buffer[kMatchStringBuffer];
    if (!node.ReadString(name, buffer, sizeof buffer)) return false;
    value = buffer;
    return true;
}
bool ReadMatchValue(const TQsmRegNode& node, std::string_view name, TQsmNativeDateTime& value) {
    return node.ReadDateTime(name, value);
}
// The false makes CParamMatchAction::LoadParams keep both the present value and the present fixed
// flag of such a parameter.
bool ReadMatchValue(const TQsmRegNode&, std::string_view, TTaviGuid&) { return false; }
bool ReadMatchValue(const TQsmRegNode&, std::string_view, TMessageContext&) { return false; }
