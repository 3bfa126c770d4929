// Commands of the recorder card file and the card formatter.
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/card/corvane_file.h"
#include "platform/dbi/card/corvane_format.h"

namespace zantor_probe {

namespace {

using namespace CorvaneCard;

// "-" or nothing is none.
std::vector<uint8_t> OptionalHex(const Args& parts, size_t index) {
  return index < parts.size() ? FromHex(parts[index]) : std::vector<uint8_t>();
}

const uint8_t* OrNull(const std::vector<uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

std::vector<uint8_t> Sized(const std::string& hex, size_t size) {
  std::vector<uint8_t> bytes = FromHex(hex);
  if (bytes.size() != size) throw UsageError("expected " + std::to_string(size) + " bytes: " + hex);
  return bytes;
}

void PrintRead(const char* name, bool ok, const uint8_t* bytes, size_t size) {
  std::cout << name << " " << (ok ? ToHex(bytes, size) : std::string("false")) << "\n";
}

void PrintGuid(const char* name, const Guid& guid) { std::cout << name << " " << Zantor::GuidToString(guid) << "\n"; }

// Blocks until standard input ends, so a test can hold the file open.
void Hold() {
  std::cout << "holding" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

void RunStep(TCorvaneFile& file, const std::string& step) {
  const size_t colon = step.find(':');
  const std::string name = step.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (name == "info") {
    PrintGuid("card", file.CardId());
    PrintGuid("file", file.FileId());
    std::cout << "siblings " << file.Siblings().size() << "\n";
    for (const TCardFileEntry& sibling : file.Siblings()) {
      std::cout << "sibling " << Zantor::GuidToString(sibling.file_id) << " " << sibling.first_block << " "
                << Zantor::WideToAnsi(sibling.stream->FileName()) << "\n";
    }
  } else if (name == "hold") {
    Hold();
  } else if (name == "firmware") {
    const std::vector<uint8_t> image = ReadFileBytes(rest);
    file.UpdateFirmwareFromData(OrNull(image), uint32_t(image.size()));
  } else if (name == "firmware-raw") {
    const Args parts = SplitStep(rest, 2);
    const std::vector<uint8_t> image = ReadFileBytes(parts[0]);
    file.UpdateFirmware(OrNull(image), uint32_t(image.size()), Sized(parts[1], 16).data());
  } else if (name == "ldr") {
    file.UpdateFirmwareFromLDR(Zantor::AnsiToWide(rest));
  } else if (name == "fpc") {
    const Args parts = SplitStep(rest, 2);
    file.UpdateFirmwareFromFPC(Zantor::AnsiToWide(parts[0]), int32_t(ToInt(parts[1])));
  } else if (name == "clear-firmware") {
    file.ClearFirmware();
  } else if (name == "task") {
    // task:SLOT:TASK|-:OPTIONS|-
    const Args parts = SplitStep(rest, 3);
    const std::vector<uint8_t> task = parts[1] == "-" ? std::vector<uint8_t>() : Sized(parts[1], kTaskSlotSize);
    const std::vector<uint8_t> options =
        parts[2] == "-" ? std::vector<uint8_t>() : Sized(parts[2], kStreamOptionsSize);
    file.UpdateStreamTask(OrNull(task), OrNull(options), uint32_t(ToUInt(parts[0])));
  } else if (name == "ids") {
    file.UpdateCardIdentifiers(Sized(rest, kCardIdentifiersSize).data());
  } else if (name == "ad") {
    file.UpdateADParams(Sized(rest, kAdParamsSize).data());
  } else if (name == "vmd") {
    file.UpdateVMDParams(Sized(rest, kVmdParamsSize).data());
  } else if (name == "offline") {
    const std::vector<uint8_t> value = rest == "-" ? std::vector<uint8_t>() : Sized(rest, kOfflineDateTimeSize);
    file.SetDateTimeOffline(OrNull(value));
  } else if (name == "key") {
    // key:NEW|-:OLD|-
    const Args parts = SplitStep(rest, 2);
    const std::vector<uint8_t> fresh = OptionalHex(parts, 0);
    const std::vector<uint8_t> old = OptionalHex(parts, 1);
    const bool done = file.UpdateCryptKey(OrNull(fresh), uint32_t(fresh.size()), OrNull(old), uint32_t(old.size()));
    std::cout << "key " << (done ? "true" : "false") << "\n";
  } else if (name == "read-id") {
    uint8_t id[16] = {};
    const bool ok = file.ReadFirmwareID(id);
    PrintRead("firmware-id", ok, id, sizeof(id));
  } else if (name == "read-firmware") {
    std::vector<uint8_t> image;
    uint8_t id[16] = {};
    const bool ok = file.ReadFirmware(image, id);
    PrintRead("firmware-id", ok, id, sizeof(id));
    if (ok) std::cout << "image " << ToHex(image) << "\n";
  } else if (name == "read-task") {
    uint8_t task[kTaskSlotSize] = {};
    uint8_t options[kStreamOptionsSize] = {};
    const bool ok = file.ReadStreamTask(task, options, uint32_t(ToUInt(rest)));
    PrintRead("task", ok, task, sizeof(task));
    if (ok) PrintRead("options", ok, options, sizeof(options));
  } else if (name == "read-ad") {
    std::vector<uint8_t> block(kAdParamsSize);
    const bool ok = file.ReadADParams(block.data());
    PrintRead("ad", ok, block.data(), block.size());
  } else if (name == "read-vmd") {
    std::vector<uint8_t> block(kVmdParamsSize);
    const bool ok = file.ReadVMDParams(block.data());
    PrintRead("vmd", ok, block.data(), block.size());
  } else if (name == "read-ids") {
    std::vector<uint8_t> block(kCardIdentifiersSize, 0xEE);
    const bool ok = file.ReadCardIdentifiers(block.data());
    std::cout << "ids " << (ok ? "true " : "false ") << ToHex(block) << "\n";
  } else if (name == "read-info") {
    std::vector<uint8_t> block(kDeviceInfoSize, 0xEE);
    const bool ok = file.ReadDeviceInfo(block.data());
    std::cout << "device-info " << (ok ? "true " : "false ") << ToHex(block) << "\n";
  } else {
    throw UsageError("unknown step: " + step);
  }
}

// corvane FILE MODE STEP...: opens the card file ("open CODE", exit code 3
// when it fails) and runs the steps; a step that raises prints
// "error CODE MESSAGE" and ends with exit code 3.
void Corvane(const Args& args) {
  NeedArgs(args, 2);
  TCorvaneFile file;
  const uint32_t code = file.Open(Zantor::AnsiToWide(args[0]), int(ToInt(args[1])));
  std::cout << "open " << code << "\n";
  if (code != 0) throw ExitCode(3);
  for (size_t i = 2; i < args.size(); ++i) {
    try {
      RunStep(file, args[i]);
    } catch (const Zantor::ZantorException& e) {
      std::cout << "error " << e.ErrorCode() << " " << e.Message() << std::endl;
      throw ExitCode(3);
    }
  }
  file.Close();
}

// corvane-format VOLUME CARDSIZE [--ldr FILE | --image FILE | --fpc FOLDER KIND]
// [--task HEX] [--options HEX] [--ids HEX]: "result CODE" (exit code 3 when not 0).
void CorvaneFormat(const Args& args) {
  NeedArgs(args, 2);
  const int64_t card_size = ToInt(args[1]);
  FirmwareImage firmware;
  std::vector<uint8_t> task, options, ids;
  auto value = [&](size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError("missing value of " + args[i]);
    return args[++i];
  };
  try {
    for (size_t i = 2; i < args.size(); ++i) {
      const std::string& option = args[i];
      if (option == "--ldr") {
        firmware = ReadFirmwareFromLDR(Zantor::AnsiToWide(value(i)));
      } else if (option == "--image") {
        firmware.image = ReadFileBytes(value(i));
        UpdateCorvaneFirmware(OrNull(firmware.image), uint32_t(firmware.image.size()), firmware.id);
      } else if (option == "--fpc") {
        const std::string folder = value(i);
        firmware = ReadFirmwareFromFPC(Zantor::AnsiToWide(folder), int32_t(ToInt(value(i))));
      } else if (option == "--task") {
        task = Sized(value(i), kTaskSlotSize);
      } else if (option == "--options") {
        options = Sized(value(i), kStreamOptionsSize);
      } else if (option == "--ids") {
        ids = Sized(value(i), kCardIdentifiersSize);
      } else {
        throw UsageError("unknown option: " + option);
      }
    }
  } catch (const Zantor::ZantorException& e) {
    std::cout << "error " << e.ErrorCode() << " " << e.Message() << std::endl;
    throw ExitCode(3);
  }
  const std::u16string volume = Zantor::AnsiToWide(args[0]);
  const uint32_t code =
      FormatSDCardForCorvane(volume.c_str(), OrNull(firmware.image), card_size, uint32_t(firmware.image.size()),
                             firmware.id, OrNull(task), OrNull(options), OrNull(ids));
  std::cout << "result " << code << "\n";
  if (code != 0) throw ExitCode(3);
}

const Command kCommands[] = {
    {"corvane", "<file> <mode> <step>... (info, hold, firmware:F, firmware-raw:F:ID, ldr:F, fpc:DIR:KIND, "
                "clear-firmware, task:SLOT:TASK|-:OPTIONS|-, ids:H, ad:H, vmd:H, offline:H|-, key:NEW|-:OLD|-, "
                "read-id, read-firmware, read-task:SLOT, read-ad, read-vmd, read-ids, read-info)",
     Corvane},
    {"corvane-format", "<volume> <card size> [--ldr F | --image F | --fpc DIR KIND] [--task H] [--options H] [--ids H]",
     CorvaneFormat},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
