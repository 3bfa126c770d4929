// Commands for value lists and variants. Bytes go in and out as hexadecimal
// text; texts in lists are escaped ("\\", "\t", "\n", "\r").
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/guid.h"
#include "framework/base/value_list.h"
#include "framework/base/variant.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

Zantor::Buffer::PtrType BufferFromHex(const std::string& text) {
  const std::vector<uint8_t> bytes = FromHex(text);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(bytes.size()));
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HexOf(const Zantor::Buffer& buffer) {
  return ToHex(buffer.Data(), buffer.DataSize());
}

// The list name, then "name TAB code TAB text" per entry.
void PrintList(const Zantor::ValueList& list) {
  std::cout << Escape(list.Name()) << "\n";
  for (const Zantor::ValueList::Entry& entry : list) {
    std::cout << Escape(entry.name) << '\t' << int(entry.value.TypeCode()) << '\t'
              << Escape(entry.value.ConvertToString()) << "\n";
  }
}

// vlis-read <hex>...: reads each list into one list object and prints it,
// also when a read fails (the error follows).
void VlisRead(const Args& args) {
  NeedArgs(args, 1);
  Zantor::ValueList list;
  try {
    for (const std::string& hex : args) {
      Zantor::Buffer::PtrType buffer = BufferFromHex(hex);
      list.ReadFromBuffer(*buffer);
    }
  } catch (...) {
    PrintList(list);
    std::cout.flush();
    throw;
  }
  PrintList(list);
}

// vlis-write [line...]: the list name, then "name TAB code TAB text" lines
// (arguments, or standard input without them); prints the buffer form.
void VlisWrite(const Args& args) {
  std::vector<std::string> lines = args;
  if (lines.empty()) {
    for (std::string line; std::getline(std::cin, line);) lines.push_back(line);
  }
  if (lines.empty()) throw UsageError("no list name");
  Zantor::ValueList list(Unescape(lines[0]));
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) throw UsageError("entry line without name, code and text: " + line);
    Zantor::Variant value = Zantor::Variant::CreateFromTypeCode(uint32_t(ToUInt(line.substr(first + 1, second - first - 1))));
    value.FromText(Unescape(line.substr(second + 1)));
    list.Add(Unescape(line.substr(0, first)), value);
  }
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  list.WriteToBuffer(*buffer);
  std::cout << HexOf(*buffer) << "\n";
}

// One line "key TAB value", or "key TAB ! TAB class TAB message" when it fails.
void Line(const char* key, const std::function<std::string()>& make) {
  std::cout << key << '\t';
  try {
    const std::string value = make();
    std::cout << value << "\n";
  } catch (const Zantor::ZantorException& e) {
    std::cout << "!\t" << e.ClassText() << '\t' << Escape(e.Message()) << "\n";
  }
}

void Report(const Zantor::Variant& value) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Line("code", [&] { return std::to_string(value.TypeCode()); });
  Line("hex", [&] {
    value.WriteToBuffer(*buffer);
    return HexOf(*buffer);
  });
  Line("text", [&] {
    std::string text;
    value.ToText(text);
    return Escape(text);
  });
  Line("string", [&] { return Escape(value.ConvertToString()); });
  Line("wstring", [&] {
    const std::u16string text = value.ConvertToWString();
    return ToHex(reinterpret_cast<const uint8_t*>(text.data()), text.size() * 2);
  });
  Line("bool", [&] { return std::to_string(int(value.ToBool())); });
  Line("uint8", [&] { return std::to_string(value.ToUInt8()); });
  Line("uint32", [&] { return std::to_string(value.ToUInt32()); });
  Line("int32", [&] { return std::to_string(value.ToInt32()); });
  Line("int64", [&] { return std::to_string(value.ToInt64()); });
  Line("guid", [&] { return Zantor::GuidToString(value.ToGuid()); });
  Line("back", [&] {
    if (buffer->DataSize() == 0) return std::string("-");
    Zantor::Variant back;
    back.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8());
    return std::to_string(back.TypeCode()) + "\t" + Escape(back.ConvertToString());
  });
}

// vlis-get <hex> <name>: the typed lookups of that name in the list read.
void VlisGet(const Args& args) {
  NeedArgs(args, 2);
  Zantor::Buffer::PtrType buffer = BufferFromHex(args[0]);
  Zantor::ValueList list;
  list.ReadFromBuffer(*buffer);
  const std::string& name = args[1];
  auto found = [](bool ok, const std::string& value) { return ok ? value : std::string("missing"); };
  Line("int32", [&] {
    int32_t value = 0;
    const bool ok = list.TryGetInt32(name, value);
    return found(ok, std::to_string(value));
  });
  Line("bool", [&] {
    bool value = false;
    const bool ok = list.TryGetBool(name, value);
    return found(ok, std::to_string(int(value)));
  });
  Line("byte", [&] {
    uint8_t value = 0;
    const bool ok = list.TryGetByte(name, value);
    return found(ok, std::to_string(value));
  });
  Line("guid", [&] {
    Zantor::Guid value;
    const bool ok = list.TryGetGuid(name, value);
    return found(ok, Zantor::GuidToString(value));
  });
  Line("get", [&] { return Escape(list.Get(name).ConvertToString()); });
}

// variant <code> <text>: the value of that type read from the text.
void VariantFromText(const Args& args) {
  NeedArgs(args, 2);
  Zantor::Variant value = Zantor::Variant::CreateFromTypeCode(uint32_t(ToUInt(args[0])));
  value.FromText(Unescape(args[1]));
  Report(value);
}

// variant-read <hex>: one tagged value read from the bytes.
void VariantRead(const Args& args) {
  NeedArgs(args, 1);
  Zantor::Buffer::PtrType buffer = BufferFromHex(args[0]);
  Zantor::Variant value;
  value.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8());
  Report(value);
  std::cout << "rest\t" << buffer->Remaining() << "\n";
}

const Command kCommands[] = {
    {"vlis-read", "<hex>...", VlisRead},
    {"vlis-get", "<hex> <name>", VlisGet},
    {"vlis-write", "[<name> <entry: name\\tcode\\ttext>...] (else lines on stdin)", VlisWrite},
    {"variant", "<code> <text>", VariantFromText},
    {"variant-read", "<tagged hex>", VariantRead},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
