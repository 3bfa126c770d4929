// The script that steers the remote-access stand-in: its phone-book entries,
// what a dial of each reports, and the error texts. One statement a line,
// words separated by blanks, "#" starts a comment line:
//
//   text <code> <text to the end of the line>
//   phonebook <path>|-        the entries that follow are in that phone book
//                             ("-", the start: the default one)
//   entry <name> [subentries <n>] [mode <m>] [redial <count>] [pause <seconds>]
//   then, for the entry above:
//   dial-result <code>        RasDialW's result (the handle is made all the same)
//   entry-size <bytes>        the size the properties query reports
//   projection <local> <server>
//   projection-result <first> [<second>]   results of the two projection calls
//   projection-size <bytes>   the size the projection query reports
//   hangup-polls <n>|never    status answers with state 0 after a hang-up before 6
//   hangup-error <code>       reported once when a hang-up stops a dial
//   attempt <n>|all           the events that follow belong to that dial of the
//                             entry (counted from 1) or to every dial without its own
//   logon <user> <password> [<domain> [<callback>]]   the entry's dial
//                             parameters ("-" for an empty one)
//   active <state>            a link of the entry is up from the first call on
//   drop <delay ms>           after the last event of a dial, the link drops
//                             (state 8193 through the notifier) after the delay
//   event <sub-entry> <state> <delay ms> [<error> [<extended error>]]
//                             reported through the dial's notifier in the order
//                             given, each after its delay; those of delay 0 at
//                             the start of a dial before RasDialW returns
//
// and, anywhere:
//   create-result <code> [<name>]   RasCreatePhonebookEntryA's result and the
//                             entry it adds to the default phone book
//   edit-result <code> [<name>]     RasEditPhonebookEntryA's result and the
//                             entry's new name
//
// Defaults: one sub-entry, mode 0, no redial, results 0, the record sizes of
// the calls, no hang-up polls. A line that does not parse is skipped and
// named in the script's errors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ras_standin {

struct Event {
  uint32_t sub_entry = 0;
  uint32_t state = 0;
  uint32_t delay_ms = 0;
  uint32_t error = 0;
  uint32_t extended_error = 0;
};

inline constexpr int64_t kPollForever = -1;

struct Entry {
  std::string phone_book;  // empty: the default one
  std::string name;
  uint32_t sub_entries = 1;
  uint32_t dial_mode = 0;
  uint32_t redial_count = 0;
  uint32_t redial_pause = 0;
  uint32_t dial_result = 0;
  std::optional<uint32_t> entry_size;
  std::string local_address;
  std::string server_address;
  std::optional<uint32_t> projection_first;
  std::optional<uint32_t> projection_second;
  std::optional<uint32_t> projection_size;
  int64_t hangup_polls = 0;
  uint32_t hangup_error = 0;
  std::string user_name;
  std::string password;
  std::string domain;
  std::string callback;
  std::optional<uint32_t> active_state;
  std::optional<uint32_t> drop_delay_ms;
  std::vector<Event> every_attempt;
  std::map<uint32_t, std::vector<Event>> by_attempt;

  // The events of the dial with that number (from 1).
  const std::vector<Event>& EventsOf(uint32_t attempt) const;
};

struct Script {
  std::vector<Entry> entries;
  std::map<uint32_t, std::string> texts;
  std::vector<std::string> errors;  // "line <n>: <what>"
  uint32_t create_result = 0;
  std::string create_name;
  uint32_t edit_result = 0;
  std::string edit_name;

  // The entry of that name (exact) in that phone book; null when there is none.
  const Entry* Find(const std::string& phone_book, const std::string& name) const;
};

Script ParseScript(std::string_view text);

// The file named by HALCYRA_RAS_SCRIPT; an empty script without one.
Script LoadScript();

}  // namespace ras_standin
