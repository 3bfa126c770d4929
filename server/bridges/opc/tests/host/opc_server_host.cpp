// The server program with a window on its in-process OPC server, for the
// end-to-end tests: every setup and state change handed to the OPC library is
// printed ("OPC setup ...", "OPC command ..."), and a line protocol on
// 127.0.0.1:$OPC_HOST_PORT drives the library's server object as an OPC client
// in the same process would:
//   logon <user> <password>   -> "ok <hresult>"
//   read <item id>            -> "ok <value>" (texts and numbers) or "error <hresult>"
//   write <item id> <number>  -> "ok <hresult>"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "base/event_log.h"
#include "compat/service.h"
#include "opc/opc_interfaces.h"
#include "server/opc_calls.h"
#include "server/pipe/server_pipe_thread.h"
#include "server/program_entry.h"

TWindowsEventLog g_EventLog("TaviServer");

namespace {

// The class id under which the library registers its server object.
constexpr CLSID kServerClass = {0x5A3D7E40, 0x1C93, 0x4D58, {0xA2, 0xB7, 0x69, 0xF0, 0xC3, 0x1E, 0x8D, 0x25}};

// Holds the library's own functions, copied in main before the table entries are replaced. The
// printing wrappers must forward through this copy; going through g_OPCServerCalls would make them
// call themselves.
TOPCServerCalls g_library;

// Prints before forwarding, so the line precedes anything the library does with the setup. The
// flush matters when stdout is a pipe, where the text would otherwise sit in the buffer while a
// test waits for it.
void PrintedNewSetupData(const TTaviOPCSetupPlain* setup) {
  std::printf("OPC setup %u cameras %u monitors %u inputs %u outputs\n", setup->CameraCount, setup->MonitorCount,
              setup->InputCount, setup->OutputCount);
  std::fflush(stdout);
  g_library.NewSetupData(setup);
}

void PrintedNewCommand(const uint32_t* key, const int32_t* value) {
  std::printf("OPC command {%u, 0x%08X} {%d, %d}\n", key[0], key[1], value[0], value[1]);
  std::fflush(stdout);
  g_library.NewCommand(key, value);
}

// Widens byte by byte without decoding, so the protocol is meant for ASCII names and ids.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Hex(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(code));
  return text;
}

// Drops the upper byte of each character, the counterpart of Wide for ASCII text. A null text
// gives an empty string.
std::string Narrow(const OLECHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// A successful query carries a reference of its own, which the caller has to Release; any result
// other than S_OK gives null.
template <class Interface>
Interface* Query(IUnknown* server, const IID& iid) {
  void* out = nullptr;
  return server->QueryInterface(iid, &out) == S_OK ? static_cast<Interface*>(out) : nullptr;
}

// Executes one line and returns the reply without its newline, which Serve adds. Logon is handled
// first because it needs a different interface from read and write.
std::string Run(IUnknown* server, const std::string& line) {
  std::istringstream in(line);
  std::string command, item;
  in >> command;
  if (command == "logon") {
    std::string user, password;
    in >> user >> password;
    auto* security = Query<IOPCSecurityPrivate>(server, opc_ids::IID_IOPCSecurityPrivate);
    if (security == nullptr) return "error no security interface";
    const HRESULT code = security->Logon(Wide(user).c_str(), Wide(password).c_str());
    security->Release();
    return "ok " + Hex(code);
  }
  // Takes the rest of the line rather than one word, so item ids may contain spaces.
  std::getline(in >> std::ws, item);
  auto* io = Query<IOPCItemIO>(server, opc_ids::IID_IOPCItemIO);
  if (io == nullptr) return "error no item interface";
  std::string reply;
  if (command == "read") {
    const std::u16string id = Wide(item);
    const OLECHAR* ids[1] = {id.c_str()};
    uint32_t age = 0;
    VARIANT* values = nullptr;
    uint16_t* qualities = nullptr;
    FILETIME* times = nullptr;
    HRESULT* errors = nullptr;
    const HRESULT code = io->Read(1, ids, &age, &values, &qualities, &times, &errors);
    if (code != S_OK || errors == nullptr || errors[0] != S_OK) {
      reply = "error " + Hex(code != S_OK && errors == nullptr ? code : errors[0]);
    } else if (values[0].vt == VT_BSTR) {
      reply = "ok " + Narrow(values[0].bstrVal);
    } else {
      VARIANT number;
      VariantInit(&number);
      // Brings every value that is not a text to a 32-bit integer, so the reply has one format
      // whatever numeric type the item has.
      VariantChangeType(&number, &values[0], 0, VT_I4);
      reply = "ok " + std::to_string(number.lVal);
    }
    // VariantClear has to come before the array is freed, since it releases the string the variant
    // may own. The arrays were allocated by the callee and belong to the caller; CoTaskMemFree
    // accepts null, so arrays that were not returned need no test.
    if (values != nullptr) VariantClear(&values[0]);
    CoTaskMemFree(values);
    CoTaskMemFree(qualities);
    CoTaskMemFree(times);
    CoTaskMemFree(errors);
  } else if (command == "write") {
    // The last space separates id from number: "Some Item 5" writes 5 to "Some Item".
    const size_t space = item.rfind(' ');
    const std::u16string id = Wide(item.substr(0, space));
    const OLECHAR* ids[1] = {id.c_str()};
    OPCITEMVQT vqt{};
    vqt.vDataValue.vt = VT_I4;
    vqt.vDataValue.lVal = std::atoi(item.substr(space + 1).c_str());
    HRESULT* errors = nullptr;
    const HRESULT code = io->WriteVQT(1, ids, &vqt, &errors);
    // A call that succeeds as a whole can still refuse the item, so the item's own code is
    // reported when there is one. The reply starts with "ok" even then; the test has to look at
    // the code.
    reply = "ok " + Hex(code == S_OK && errors != nullptr ? errors[0] : code);
    CoTaskMemFree(errors);
  } else {
    reply = "error unknown command";
  }
  io->Release();
  return reply;
}

// One client at a time, one command per line.
void Serve(uint16_t port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Lets a restarted host bind the port again while connections of the previous run are still
  // winding down.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
    std::perror("OPC host");
    return;
  }
  // COM is initialised per thread, so this has to run on the serving thread before
  // CoCreateInstance.
  CoInitializeEx(nullptr, 0);
  for (;;) {
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) continue;
    IUnknown* server = nullptr;
    // An object is requested for each connection and released when it ends. If creation fails the
    // connection stays open, and every line is answered with the creation error.
    const HRESULT created = CoCreateInstance(kServerClass, nullptr, CLSCTX_LOCAL_SERVER, com_ids::IID_IUnknown,
                                             reinterpret_cast<void**>(&server));
    std::string pending;
    char chunk[512];
    ssize_t got;
    // TCP keeps no line boundaries, so bytes collect in `pending` until a newline arrives: "rea"
    // followed by "d x\n" is one command, and two lines in one chunk give two replies. A last line
    // without newline is dropped when the peer closes.
    while ((got = read(peer, chunk, sizeof chunk)) > 0) {
      pending.append(chunk, static_cast<size_t>(got));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        const std::string reply = (server != nullptr ? Run(server, line) : "error create " + Hex(created)) + "\n";
        if (write(peer, reply.data(), reply.size()) < 0) break;
      }
    }
    if (server != nullptr) server->Release();
    close(peer);
  }
}

}  // namespace

// The order matters: the library's table is saved before its entries are replaced, and both happen
// before TaviServerMain runs. Signals are dealt with before the thread is created because a new
// thread inherits its creator's signal mask.
int main(int argc, char** argv) {
  compat::BlockControlSignals();
  g_library = g_OPCServerCalls;
  g_OPCServerCalls.NewSetupData = &PrintedNewSetupData;
  g_OPCServerCalls.NewCommand = &PrintedNewCommand;
  const char* port = std::getenv("OPC_HOST_PORT");
  // Without the variable the server runs with printing alone. The thread is detached because Serve
  // loops for the life of the process once it listens.
  if (port != nullptr) std::thread(Serve, static_cast<uint16_t>(std::atoi(port))).detach();
  return TaviServerMain(argc, argv, DefaultServerObjectFactory(), StartServerPipeThread);
}
