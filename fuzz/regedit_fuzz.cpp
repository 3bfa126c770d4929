// A .set file imported into the registry tree editor (whole file or one key):
// read under the root name it carries, merged into a key as a node import
// does, shown as grid texts and exported as XML and text. Every export line
// ends in CR LF, the XML has exactly one line per key boundary and value, and
// byte blocks and numbers survive their hexadecimal and decimal texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/common/regional_settings.h"
#include "setup/toolkit/hex_text.h"
#include "setup/toolkit/registry/registry_export.h"
#include "setup/toolkit/registry/registry_values.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Keys (each two XML lines) and values (one line each) below and at key.
size_t XmlLines(const TQsmRegNode& key, const IRegionalSettings& regional) {
  size_t lines = 2;
  for (int32_t i = 0; i < key.ChildCount(); ++i) {
    const TQsmRegBase* entry = key.ChildAt(i);
    if (entry->IsNode()) {
      lines += XmlLines(static_cast<const TQsmRegNode&>(*entry), regional);
      continue;
    }
    ++lines;
    ValueText(*entry, regional);
    if (entry->TypeCode() == setfile::kTypeBytes) {
      const std::string& data = static_cast<const TQsmRegBytesValue&>(*entry).Data();
      Check(HexTextToBytes(BytesToHexText(data)) == data);
    } else if (entry->TypeCode() == setfile::kTypeText) {
      const std::string& text = static_cast<const TQsmRegTextValue&>(*entry).Data();
      TextToInt64(text, 10);
      TextToInt64(text, 16);
      HexTextToBytes(text);
    } else if (entry->TypeCode() == setfile::kTypeInt64) {
      const int64_t value = static_cast<const TQsmRegInt64Value&>(*entry).Value();
      Check(static_cast<int64_t>(TextToInt64(Int64ToText(value), 10)) == value);
      Check(TextToInt64(UInt64ToText(static_cast<uint64_t>(value)), 10) == static_cast<uint64_t>(value));
    }
  }
  return lines;
}

void CheckLines(const std::string& text, size_t expected) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      Check(i > 0 && text[i - 1] == '\r');
      ++lines;
    }
  }
  Check(!text.empty() && text.back() == '\n');
  if (expected != 0) Check(lines == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The root name the file carries, so the reader gets past its name check.
  std::string rootName;
  if (size >= 2) rootName.assign(reinterpret_cast<const char*>(data) + 2, std::min<size_t>(data[1], size - 2));
  const TFixedRegionalSettings regional("en_US");
  try {
    TRegMemoryStream input(std::string(reinterpret_cast<const char*>(data), size));
    TQsmRegistry file(rootName, input);
    const std::string xml = XmlExportOf(file.Root());
    CheckLines(xml, 1 + XmlLines(file.Root(), regional));
    CheckLines(TextExportOf(file.Root()), 0);

    // A node import into a key of that name that holds entries already.
    TQsmRegistry tree("Halcyra Parameters");
    TQsmRegNode* key = tree.Root().OpenKey(rootName, true);
    if (key == nullptr) return 0;
    key->WriteString("Name", "kept");
    key->OpenKey("Sub", true)->WriteInt("x", 1);
    if (!MergeMeetsOtherKind(file.Root(), *key)) {
      CopyKeyContents(file.Root(), *key);
      Check(!MergeMeetsOtherKind(file.Root(), *key));
    }
    CheckLines(XmlExportOf(tree.Root()), 1 + XmlLines(tree.Root(), regional));
    TRegMemoryStream out;
    tree.Write(out);
  } catch (const EQsmRegistry&) {
    // A file the reader refuses.
  }
  return 0;
}
