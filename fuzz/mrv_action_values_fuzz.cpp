// The recording product's parameter values as the action dialog reads them:
// arbitrary texts typed into every parameter type of the catalogue, and
// arbitrary match action bytes read into a catalogue entry.
//
// The first byte picks the case. Even: the rest, as UTF-16, is the text given
// to each of the 15 parameters of AllTypes. A refused text leaves the value as
// it was and names its type and text; a taken one shows a text that reads
// back to the same text (Double aside, whose six digits may round), and its
// buffer entry reads back into a value whose entry is the same bytes.
// Odd: the rest are the bytes of a match action read into the entry that the
// first byte's upper bits pick (0: the entry of the bytes' own code). An entry of another code changes nothing; one read whole
// writes bytes that read back whole and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/model/action_info.h"
#include "dialogs/mirrane/model/conversion_exception.h"
#include "dialogs/mirrane/model/enum_values_info.h"

// The dialog library's text forms of the framework.
extern "C" __attribute__((visibility("hidden"))) const char zantor_build_deliverable[] = "MrvActionsDlgs";

namespace {

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::TPlcActionInfo;
using MrvPLC::TPlcParameterVariant;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kAllTypes = 900;
constexpr int32_t kDouble = 100;

void Check(bool condition) {
  if (!condition) std::abort();
}

const MrvPLC::TPlcActionInfoList& Catalogue() {
  static const MrvPLC::TPlcActionInfoList list;
  return list;
}

const MrvPLC::TPlcEnumValuesInfo& Enums() {
  static const MrvPLC::TPlcEnumValuesInfo enums;
  return enums;
}

Bytes EntryBytes(const TPlcParameterVariant& value) {
  CInternalDlgsMessageBuffer buffer;
  Check(value.WriteToBuffer(buffer, true));
  return buffer.Bytes();
}

Bytes ActionBytes(const TPlcActionInfo& action) {
  CInternalDlgsMessageBuffer buffer;
  action.WriteToMessageBuffer(buffer);
  return buffer.Bytes();
}

void TypedText(const std::u16string& text) {
  const TPlcActionInfo* all_types = Catalogue().FindByCode(kAllTypes);
  Check(all_types != nullptr);
  for (const auto& parameter : all_types->parameters) {
    TPlcParameterVariant value = parameter.value;
    const Bytes before = EntryBytes(value);
    try {
      value.FromText(text, Enums());
    } catch (const MrvPLC::TPlcConversionException& e) {
      Check(e.type == value.type && e.text == text);
      Check(EntryBytes(value) == before);
      continue;
    }
    const std::u16string shown = value.ToText(Enums());
    TPlcParameterVariant again = parameter.value;
    again.FromText(shown, Enums());
    Check(value.type == kDouble || again.ToText(Enums()) == shown);

    const Bytes entry = EntryBytes(value);
    CInternalDlgsMessageBuffer buffer(entry.data(), entry.size());
    TPlcParameterVariant read = parameter.value;
    bool present = false;
    Check(read.ReadFromBuffer(buffer, present) && present);
    Check(buffer.ReadPosition() == entry.size());
    Check(EntryBytes(read) == entry);
  }
}

// pick 0: the entry of the code in the bytes (else the first); else entry pick - 1.
void MatchActionBytes(size_t pick, const uint8_t* data, size_t size) {
  const std::vector<TPlcActionInfo>& actions = Catalogue().actions;
  Check(!actions.empty());
  CInternalDlgsMessageBuffer header(data, size);
  int32_t code = 0;
  const bool has_code = header.ReadInt32(code) && header.ReadInt32(code);
  const TPlcActionInfo* own = has_code ? Catalogue().FindByCode(code) : nullptr;
  const TPlcActionInfo& entry = pick == 0 && own != nullptr ? *own : actions[(pick == 0 ? 0 : pick - 1) % actions.size()];

  TPlcActionInfo action = entry;
  const Bytes before = ActionBytes(action);
  CInternalDlgsMessageBuffer buffer(data, size);
  const bool whole = action.ReadFromMessageBuffer(buffer);
  for (const auto& parameter : action.parameters) parameter.value.ToText(Enums());
  if (has_code && code != action.code) {
    Check(!whole);
    Check(ActionBytes(action) == before);
  }
  if (!whole) return;
  const Bytes written = ActionBytes(action);
  CInternalDlgsMessageBuffer again(written.data(), written.size());
  TPlcActionInfo copy = entry;
  Check(copy.ReadFromMessageBuffer(again));
  Check(again.ReadPosition() == written.size());
  Check(ActionBytes(copy) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  if ((data[0] & 1) == 0) {
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    TypedText(text);
  } else {
    MatchActionBytes(data[0] >> 1, data + 1, size - 1);
  }
  return 0;
}
