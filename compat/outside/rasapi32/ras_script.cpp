#include "ras_script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ras_standin {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.emplace_back(line.substr(start, at - start));
  }
  return words;
}

// Decimal, at most 32 bits.
bool Number(const std::string& word, uint32_t& value) {
  if (word.empty() || word.size() > 10) return false;
  uint64_t result = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
  }
  if (result > UINT32_MAX) return false;
  value = static_cast<uint32_t>(result);
  return true;
}

bool Number(const std::string& word, std::optional<uint32_t>& value) {
  uint32_t number;
  if (!Number(word, number)) return false;
  value = number;
  return true;
}

// The text after the first two words of the line.
std::string TextAfterTwoWords(std::string_view line) {
  size_t at = 0;
  for (int word = 0; word < 2; ++word) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return std::string(line.substr(at));
}

class Parser {
 public:
  explicit Parser(Script& script) : script_(script) {}

  void Line(size_t number, std::string_view line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') return;
    if (!Statement(words, line)) script_.errors.push_back("line " + std::to_string(number) + ": " + words[0]);
  }

 private:
  bool Statement(const std::vector<std::string>& w, std::string_view line) {
    const std::string& key = w[0];
    if (key == "text") {
      uint32_t code;
      if (w.size() < 2 || !Number(w[1], code)) return false;
      script_.texts[code] = TextAfterTwoWords(line);
      return true;
    }
    if (key == "phonebook") {
      if (w.size() != 2) return false;
      phone_book_ = w[1] == "-" ? "" : w[1];
      entry_ = nullptr;
      return true;
    }
    if (key == "entry") return NewEntry(w);
    if (key == "create-result" || key == "edit-result") {
      if (w.size() < 2 || w.size() > 3) return false;
      const bool create = key == "create-result";
      if (!Number(w[1], create ? script_.create_result : script_.edit_result)) return false;
      (create ? script_.create_name : script_.edit_name) = w.size() == 3 ? w[2] : "";
      return true;
    }
    if (entry_ == nullptr) return false;
    Entry& e = *entry_;
    if (key == "dial-result") return w.size() == 2 && Number(w[1], e.dial_result);
    if (key == "entry-size") return w.size() == 2 && Number(w[1], e.entry_size);
    if (key == "projection-size") return w.size() == 2 && Number(w[1], e.projection_size);
    if (key == "hangup-error") return w.size() == 2 && Number(w[1], e.hangup_error);
    if (key == "logon") {
      if (w.size() < 3 || w.size() > 5) return false;
      std::string* fields[] = {&e.user_name, &e.password, &e.domain, &e.callback};
      for (size_t i = 1; i < w.size(); ++i) *fields[i - 1] = w[i] == "-" ? "" : w[i];
      return true;
    }
    if (key == "active") {
      uint32_t state;
      if (w.size() != 2 || !Number(w[1], state)) return false;
      e.active_state = state;
      return true;
    }
    if (key == "drop") return w.size() == 2 && Number(w[1], e.drop_delay_ms);
    if (key == "projection") {
      if (w.size() != 3) return false;
      e.local_address = w[1];
      e.server_address = w[2];
      return true;
    }
    if (key == "projection-result") {
      if (w.size() < 2 || w.size() > 3 || !Number(w[1], e.projection_first)) return false;
      return w.size() == 2 || Number(w[2], e.projection_second);
    }
    if (key == "hangup-polls") {
      uint32_t polls;
      if (w.size() != 2) return false;
      if (w[1] == "never") {
        e.hangup_polls = kPollForever;
        return true;
      }
      if (!Number(w[1], polls)) return false;
      e.hangup_polls = polls;
      return true;
    }
    if (key == "attempt") {
      uint32_t attempt;
      if (w.size() != 2) return false;
      if (w[1] == "all") {
        events_ = &e.every_attempt;
        return true;
      }
      if (!Number(w[1], attempt) || attempt == 0) return false;
      events_ = &e.by_attempt[attempt];
      return true;
    }
    if (key == "event") {
      Event event;
      if (w.size() < 4 || w.size() > 6) return false;
      if (!Number(w[1], event.sub_entry) || !Number(w[2], event.state) || !Number(w[3], event.delay_ms)) return false;
      if (w.size() > 4 && !Number(w[4], event.error)) return false;
      if (w.size() > 5 && !Number(w[5], event.extended_error)) return false;
      events_->push_back(event);
      return true;
    }
    return false;
  }

  bool NewEntry(const std::vector<std::string>& w) {
    if (w.size() < 2 || w.size() % 2 != 0) return false;
    Entry entry;
    entry.phone_book = phone_book_;
    entry.name = w[1];
    for (size_t i = 2; i < w.size(); i += 2) {
      uint32_t* field = w[i] == "subentries" ? &entry.sub_entries
                        : w[i] == "mode"     ? &entry.dial_mode
                        : w[i] == "redial"   ? &entry.redial_count
                        : w[i] == "pause"    ? &entry.redial_pause
                                             : nullptr;
      if (field == nullptr || !Number(w[i + 1], *field)) return false;
    }
    script_.entries.push_back(std::move(entry));
    entry_ = &script_.entries.back();
    events_ = &entry_->every_attempt;
    return true;
  }

  Script& script_;
  std::string phone_book_;
  // Stable: entries are added at the end only, and the pointers are renewed with each.
  Entry* entry_ = nullptr;
  std::vector<Event>* events_ = nullptr;
};

}  // namespace

const std::vector<Event>& Entry::EventsOf(uint32_t attempt) const {
  const auto own = by_attempt.find(attempt);
  return own != by_attempt.end() ? own->second : every_attempt;
}

const Entry* Script::Find(const std::string& phone_book, const std::string& name) const {
  for (const Entry& entry : entries) {
    if (entry.phone_book == phone_book && entry.name == name) return &entry;
  }
  return nullptr;
}

Script ParseScript(std::string_view text) {
  Script script;
  Parser parser(script);
  size_t number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.Line(++number, line);
    at = end + 1;
  }
  return script;
}

Script LoadScript() {
  const char* path = std::getenv("HALCYRA_RAS_SCRIPT");
  if (path == nullptr || *path == '\0') return {};
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return ParseScript(text.str());
}

}  // namespace ras_standin
