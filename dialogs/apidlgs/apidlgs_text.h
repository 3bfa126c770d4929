// The texts of the client API dialogs, from dialogs/apidlgs/strings.tsv.
//
// They are read from the string table that the module holding this code (the
// library, or a program that links the model) exports: that target carries
// the table with halcyra_string_table(<target> FILES ${TAVIAPIDLGS_STRINGS}
// EXPORT).
#pragma once

#include <cstdint>
#include <string>

namespace ApiDlgsText {
inline constexpr uint32_t ConnectFailed = 61006;  // "...message:\n'%s'\n\nTry it again later..."
inline constexpr uint32_t DialUpVia = 61010;      // "Dial-Up via %s"
inline constexpr uint32_t TypeLocal = 61012;
inline constexpr uint32_t TypeLan = 61014;
inline constexpr uint32_t NameTaken = 61120;
inline constexpr uint32_t AlreadyConnected = 61126;
// The password dialog.
inline constexpr uint32_t PasswordCaption = 62000;
inline constexpr uint32_t PasswordPrompt = 62001;
inline constexpr uint32_t UserNameLabel = 62002;
inline constexpr uint32_t PasswordLabel = 62003;
inline constexpr uint32_t SavePassword = 62004;
inline constexpr uint32_t SecondUserPrompt = 62005;
inline constexpr uint32_t Expand = 62006;
inline constexpr uint32_t Collapse = 62007;
inline constexpr uint32_t Ok = 62008;
inline constexpr uint32_t Cancel = 62009;
}  // namespace ApiDlgsText

// The text of the id as UTF-8; empty for an id the table lacks.
std::string ApiDlgsString(uint32_t id);
