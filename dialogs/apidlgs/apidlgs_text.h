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
inline constexpr uint32_t Client = 61000;
inline constexpr uint32_t Server = 61002;
inline constexpr uint32_t ConnectFailed = 61006;  // "...message:\n'%s'\n\nTry it again later..."
inline constexpr uint32_t DialUpVia = 61010;      // "Dial-Up via %s"
inline constexpr uint32_t TypeLocal = 61012;
inline constexpr uint32_t TypeLan = 61014;
inline constexpr uint32_t NameTaken = 61120;
inline constexpr uint32_t ReallyDelete = 61122;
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
// The connection list dialog.
inline constexpr uint32_t ConnectCaption = 62100;
inline constexpr uint32_t ColumnName = 62101;
inline constexpr uint32_t ColumnAddress = 62102;
inline constexpr uint32_t ColumnType = 62103;
inline constexpr uint32_t ColumnStatus = 62104;
inline constexpr uint32_t ConnectButton = 62105;
inline constexpr uint32_t CloseButton = 62106;
inline constexpr uint32_t MenuConnections = 62107;
inline constexpr uint32_t MenuConnect = 62108;
inline constexpr uint32_t MenuDisconnect = 62109;
inline constexpr uint32_t MenuNewConnection = 62110;
inline constexpr uint32_t MenuDeleteConnection = 62111;
inline constexpr uint32_t MenuRenameConnection = 62112;
inline constexpr uint32_t MenuConnectionProperties = 62113;
inline constexpr uint32_t MenuView = 62114;
inline constexpr uint32_t MenuListOfServers = 62115;
inline constexpr uint32_t MenuRefresh = 62116;
// The new-connection wizard.
inline constexpr uint32_t WizardCaption = 62200;
inline constexpr uint32_t WizardInfo = 62201;
inline constexpr uint32_t WizardNameLabel = 62202;
inline constexpr uint32_t AddressLabel = 62203;
inline constexpr uint32_t AutoConnect = 62204;
inline constexpr uint32_t ConnectionTypeGroup = 62205;
inline constexpr uint32_t LocalConnection = 62206;
inline constexpr uint32_t ViaLan = 62207;
inline constexpr uint32_t ViaModem = 62208;
inline constexpr uint32_t DialUpSettings = 62209;
inline constexpr uint32_t Back = 62210;
inline constexpr uint32_t Forward = 62211;
// The properties form.
inline constexpr uint32_t PropertiesCaption = 62300;
inline constexpr uint32_t NoName = 62301;
inline constexpr uint32_t ViaLanProperties = 62302;
// The transfer dialog.
inline constexpr uint32_t TransferCaption = 62400;
}  // namespace ApiDlgsText

// The text of the id as UTF-8; empty for an id the table lacks.
std::string ApiDlgsString(uint32_t id);
