#include "textserver/action_server_handler.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/text_format.h"
#include "textserver/action_server_listener.h"
#include "textserver/debugger_output.h"

namespace travo {
namespace {

std::atomic<int32_t> g_client_count{0};

constexpr char kInfoFormat[] = "VERSION HIGH:{0}{1}VERSION LOW :{2}{3}TCP CLIENTS :{4}";
constexpr int32_t kVersionHigh = 1;
constexpr int32_t kVersionLow = 8;
constexpr int kCloseDelayMs = 100;
constexpr int kWaitMs = 1000;

// False when the text does not compile; the expression is then left empty.
bool Compile(const std::string& text, boost::regex& expression) {
  try {
    expression.assign(text, boost::regex::normal);
    return true;
  } catch (const std::exception&) {
    expression = boost::regex();
    return false;
  }
}

void CompileFilter(std::string& filter, boost::regex& expression, const char* failure) {
  if (filter == kNoFilter) {
    expression.assign(".*", boost::regex::normal);
    return;
  }
  if (!Compile(ExpandLineBreaks(filter), expression)) {
    DebuggerLine(failure);
    filter = "Illegal RegEx Filter String";
  }
}

bool WholeMatch(const std::string& text, const boost::regex& expression) {
  if (expression.empty()) throw Zantor::ZantorException("unusable regular expression", 0, 0);
  return boost::regex_match(text.begin(), text.end(), expression);
}

// The broadcast shape: ".", spaces, a double quote, the text, the next double quote.
std::optional<std::string> BroadcastText(const std::string& line) {
  if (line.empty() || line[0] != '.') return std::nullopt;
  size_t at = 1;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  const size_t end = line.find('"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return line.substr(at + 1, end - at - 1);
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

int32_t ClientCount() { return g_client_count.load(); }

void CompileExpressions(ActionServerSettings& settings) {
  const std::string terminator = ExpandLineBreaks(settings.CommandTerminationChars);
  // A terminator that matches empty text would cut the same empty line for ever.
  if (!Compile("(.*)(" + terminator + ")(.*)", settings.CommandTerminationRegex) ||
      boost::regex_match(std::string(), settings.CommandTerminationRegex)) {
    DebuggerLine("Regular expression initialisation failed");
    settings.CommandTerminationChars = "Illegal RegEx String";
    settings.CommandTerminationRegex = boost::regex();
  }
  CompileFilter(settings.ActionFilterIn, settings.ActionFilterInRegex,
                "Regular expression initialisation of action filter [input] failed");
  CompileFilter(settings.ActionFilterOut, settings.ActionFilterOutRegex,
                "Regular expression initialisation of action filter [out] failed");
}

std::string FormatReply(const ActionServerSettings& settings, int32_t code, const std::string& message,
                        const std::string& line_end) {
  if (!settings.TCPBinaryReplyDownwardsCompatible) {
    return Zantor::Text::Format(settings.FormatASCIIReply.c_str(), code, message, line_end);
  }
  std::string reply = Zantor::Text::Format(settings.FormatBinaryReply.c_str(), message, line_end);
  if (reply.size() < 4) reply.append(4 - reply.size(), '\0');
  const auto value = static_cast<uint32_t>(code);
  for (int i = 0; i < 4; ++i) {
    const int shift = settings.TCPBinaryIntelByteOrder ? 8 * i : 8 * (3 - i);
    reply[i] = static_cast<char>((value >> shift) & 0xFF);
  }
  return reply;
}

std::optional<std::string> CutLine(const boost::regex& terminator, std::string_view pending, size_t* consumed,
                                   size_t* match_at) {
  if (terminator.empty()) throw Zantor::ZantorException("Illegal RegEx String", 0, 0);
  boost::match_results<std::string_view::const_iterator> match;
  if (!boost::regex_match(pending.begin(), pending.end(), match, terminator)) return std::nullopt;
  if (match[2].length() <= 0) return std::nullopt;
  const std::string_view found(&*match[2].first, static_cast<size_t>(match[2].length()));
  if (match_at != nullptr) *match_at = static_cast<size_t>(match[2].first - pending.begin());
  const size_t at = pending.find(found);
  *consumed = at + found.size();
  return std::string(pending.substr(0, at));
}

bool LooksOnlyForward(const std::string& terminator) {
  // Escapes of a character, a class or a code; any other escaped letter or
  // digit, and \< \> \` \', may be an anchor, a word edge or a back reference.
  static constexpr std::string_view kPlainEscapes = "rntfvaedDsSwWx";
  for (size_t i = 0; i < terminator.size(); ++i) {
    const char c = terminator[i];
    if (c == '(' || c == ')' || c == '^' || c == '$') return false;
    if (c != '\\') continue;
    if (++i == terminator.size()) return false;
    const auto next = static_cast<unsigned char>(terminator[i]);
    if (next == '<' || next == '>' || next == '`' || next == '\'') return false;
    if (std::isalnum(next) && kPlainEscapes.find(static_cast<char>(next)) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> LineCutter::Cut(const boost::regex& expression, std::string_view pending,
                                           size_t* consumed) {
  std::optional<std::string> line;
  if (forward_only_ && known_) {
    if (!ahead_) return std::nullopt;
    // The terminator's text stands at match_at_, so it is found there at the latest.
    const size_t at = pending.find(found_);
    *consumed = at + found_.size();
    line = std::string(pending.substr(0, at));
  } else {
    size_t match_at = 0;
    line = CutLine(expression, pending, consumed, &match_at);
    known_ = forward_only_;
    ahead_ = line.has_value();
    if (!ahead_) return line;
    match_at_ = match_at;
    found_.assign(pending.substr(match_at, *consumed - line->size()));
  }
  // The next bytes pending begin after the line and its terminator.
  if (*consumed <= match_at_) {
    match_at_ -= *consumed;
  } else {
    ahead_ = false;
  }
  return line;
}

ActionServerTCPHandler::ActionServerTCPHandler(const ActionServerSettings& settings,
                                               ActionServerTCPHandlerList* handlers,
                                               Zantor::TCPReceivedConnectionRequest& connection)
    : ActionServerTCPHandlerBase("ActionServerTCPHandler"),
      handlers_(handlers),
      socket_(connection),
      settings_(settings) {
  socket_.SetConnected();
  CompileExpressions(settings_);
  cutter_ = LineCutter(ExpandLineBreaks(settings_.CommandTerminationChars));
  settings_.FormatReceivedActions = ExpandLineBreaks(settings_.FormatReceivedActions);
  settings_.FormatBinaryReply = ExpandLineBreaks(settings_.FormatBinaryReply);
  settings_.FormatASCIIReply = ExpandLineBreaks(settings_.FormatASCIIReply);
}

ActionServerTCPHandler::~ActionServerTCPHandler() = default;

void ActionServerTCPHandler::ThreadMain() {
  ++g_client_count;
  try {
    ReceiveLoop();
  } catch (...) {
  }
  {
    Zantor::ScopedLock guard(lock_);
    socket_.Close();
  }
  handlers_->Remove(this);
  --g_client_count;
}

void ActionServerTCPHandler::ReceiveLoop() {
  receive_buffer_ = Zantor::BufferPool::Instance()->Allocate(0);
  // Write readiness is level-triggered here and would wake the wait at once: read and close only.
  socket_.SelectEvents(1 | 4);
  for (;;) {
    if (StopRequested()) return;
    const int32_t events = socket_.WaitForEvents(kWaitMs, &StopEvent());
    if (events == 8) return;
    if (events & 1) {
      bool reading = true;
      for (;;) {
        std::optional<std::string> broadcast;
        const Progress progress = ProcessReceived(reading, &broadcast);
        reading = false;
        // Sent after the line's processing let go of this handler's lock.
        if (broadcast) handlers_->SendTextToAll(*broadcast, kCRLF);
        if (progress == Progress::kEnd) return;
        if (progress == Progress::kDone) break;
      }
    } else if (events & 4) {
      return;
    }
  }
}

ActionServerTCPHandler::Progress ActionServerTCPHandler::ProcessReceived(bool reading,
                                                                        std::optional<std::string>* broadcast) {
  Zantor::ScopedLock guard(lock_);
  if (reading) {
    const int32_t available = socket_.BytesAvailable();
    if (available <= 0) return Progress::kDone;
    // The lines cut off go before more bytes come.
    receive_buffer_->DiscardFront(static_cast<uint32_t>(receive_start_));
    receive_start_ = 0;
    const uint32_t offset = receive_buffer_->Reserve(static_cast<size_t>(available));
    socket_.Receive(receive_buffer_->Data() + offset, static_cast<uint32_t>(available));
    cutter_.Forget();
  } else if (receive_buffer_->DataSize() == receive_start_) {
    return Progress::kDone;
  }
  const std::string_view pending(reinterpret_cast<const char*>(receive_buffer_->Data()) + receive_start_,
                                 receive_buffer_->DataSize() - receive_start_);
  size_t consumed = 0;
  const std::optional<std::string> line = cutter_.Cut(settings_.CommandTerminationRegex, pending, &consumed);
  if (!line) {
    if (pending.size() > kMaxPendingBytes) {
      DebuggerLine("TRAVO: no line end within " + std::to_string(kMaxPendingBytes) + " bytes - closing connection");
      return Progress::kEnd;
    }
    return Progress::kDone;
  }
  Progress result = Progress::kDone;
  if (consumed == pending.size()) {
    receive_buffer_->Clear();
    receive_start_ = 0;
    cutter_.Forget();
  } else {
    receive_start_ += consumed;
    result = Progress::kMore;
  }
  if (line->empty()) {
    SendReply(kReplyRefused, std::string());
    return result;
  }
  if (settings_.ActionFilterIn != kNoFilter && !WholeMatch(*line, settings_.ActionFilterInRegex)) {
    SendReply(kReplyFiltered, std::string());
    return result;
  }
  return HandleLine(*line, broadcast) ? result : Progress::kEnd;
}

bool ActionServerTCPHandler::HandleLine(const std::string& line, std::optional<std::string>* broadcast) {
  if (line.find('"') != std::string::npos) {
    *broadcast = BroadcastText(line);
    if (*broadcast) return true;
  }
  if (line[0] == '.') {
    const std::optional<bool> command = HandleCommand(LowerCase(line.substr(1)));
    if (command) return *command;
  }
  const ActionSink sink = CurrentActionSink();
  const bool accepted =
      sink.callback != nullptr && sink.callback(sink.user, line.data(), static_cast<int32_t>(line.size()));
  SendReply(accepted ? kReplyAccepted : kReplyRefused, line);
  return true;
}

std::optional<bool> ActionServerTCPHandler::HandleCommand(const std::string& word) {
  if (word == "reply") {
    settings_.TCPSendReply = true;
    settings_.TCPBinaryReplyDownwardsCompatible = false;
    SendReply(kReplyAccepted, "command reply activated - ok");
  } else if (word == "replybinary") {
    settings_.TCPSendReply = true;
    settings_.TCPBinaryReplyDownwardsCompatible = true;
    settings_.TCPBinaryIntelByteOrder = false;
    SendReply(kReplyAccepted, "binary command reply activated (network byte order) - ok");
  } else if (word == "replybinaryintel") {
    settings_.TCPSendReply = true;
    settings_.TCPBinaryReplyDownwardsCompatible = true;
    settings_.TCPBinaryIntelByteOrder = true;
    SendReply(kReplyAccepted, "binary command reply activated (intel byte order)- ok");
  } else if (word == "replyoff") {
    SendReply(kReplyAccepted, "command reply off - ok");
    settings_.TCPSendReply = false;
  } else if (word == "info") {
    SendReply(kReplyAccepted, Zantor::Text::Format(kInfoFormat, kVersionHigh, std::string(kCRLF), kVersionLow,
                                                   std::string(kCRLF), ClientCount()));
  } else if (word == "exit" || word == "quit") {
    SendReply(kReplyAccepted, "TRAVO - closing connection. quit - ok");
    std::this_thread::sleep_for(std::chrono::milliseconds(kCloseDelayMs));
    socket_.Close();
    return false;
  } else {
    return std::nullopt;
  }
  return true;
}

void ActionServerTCPHandler::SendReply(int32_t code, const std::string& message) {
  if (!settings_.TCPSendReply) return;
  TrySendString(FormatReply(settings_, code, message, kCRLF));
}

void ActionServerTCPHandler::SendAction(const std::string& action) {
  if (!settings_.SendAllActions) return;
  if (settings_.ActionFilterOut != kNoFilter) {
    try {
      if (!WholeMatch(action, settings_.ActionFilterOutRegex)) return;
    } catch (...) {
      DebuggerLine("Exception in action filter match");
    }
  }
  Zantor::ScopedLock guard(lock_);
  TrySendString(Zantor::Text::Format(settings_.FormatReceivedActions.c_str(), action));
}

void ActionServerTCPHandler::SendText(const std::string& text, const std::string& line_end) {
  if (!settings_.SendAllActions) return;
  Zantor::ScopedLock guard(lock_);
  TrySendString(FormatReply(settings_, kReplyAccepted, text, line_end));
}

void ActionServerTCPHandler::TrySendString(const std::string& bytes) {
  size_t sent = 0;
  try {
    while (sent < bytes.size()) {
      const int32_t n = socket_.Send(bytes.data() + sent, static_cast<uint32_t>(bytes.size() - sent));
      if (static_cast<size_t>(n) > bytes.size()) {
        DebuggerLine("TRAVO: overflow in TrySendString method");
        return;
      }
      sent += static_cast<size_t>(n);
    }
  } catch (...) {
    DebuggerLine("TRAVO: exception in TrySendString method");
    socket_.Close();
    throw;
  }
}

}  // namespace travo
