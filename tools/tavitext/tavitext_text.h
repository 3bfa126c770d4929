// The texts of TaviText, from tools/tavitext/strings.tsv.
//
// They are read from the string table that the module holding this code
// exports: the program, or a test program, carries the table with
// halcyra_string_table(<target> FILES ${TAVITEXT_STRINGS} EXPORT).
#pragma once

#include <cstdint>
#include <string>

namespace TaviTextText {
// Group names.
inline constexpr uint32_t FirstGroup = 64000;
inline constexpr uint32_t SecondGroup = 64001;
inline constexpr uint32_t InputGroup1 = 64002;
inline constexpr uint32_t InputGroup2 = 64003;
inline constexpr uint32_t OutputGroupA = 64004;
inline constexpr uint32_t OutputGroupB = 64005;
// The cells of the group lists.
inline constexpr uint32_t CellInputGroup1 = 64010;
inline constexpr uint32_t CellInputGroup2 = 64011;
inline constexpr uint32_t CellOutputGroupA = 64012;
inline constexpr uint32_t CellOutputGroupB = 64013;
// The captions of the position list, by position kind.
inline constexpr uint32_t PositionCaptions = 64020;  // + kind 0..6
// The step texts of a transfer.
inline constexpr uint32_t StepInputTexts = 64030;
inline constexpr uint32_t StepAlarmTexts = 64031;
inline constexpr uint32_t StepOutputTexts = 64032;
inline constexpr uint32_t StepMacros = 64033;
inline constexpr uint32_t StepInputGroups = 64034;
inline constexpr uint32_t StepOutputGroups = 64035;
inline constexpr uint32_t StepPositions = 64036;
// The outcome of a transfer.
inline constexpr uint32_t TransferCancelled = 64040;
inline constexpr uint32_t TransferFailed = 64041;  // "... The error code is: %d"
// The progress dialog.
inline constexpr uint32_t ProgressCaption = 64050;
inline constexpr uint32_t ProgressStepDesign = 64051;
inline constexpr uint32_t ProgressCancel = 64052;
// The descriptions of text positions.
inline constexpr uint32_t PositionOff = 64060;
inline constexpr uint32_t PositionTop = 64061;
inline constexpr uint32_t PositionBottom = 64062;
inline constexpr uint32_t PositionLines = 64063;  // + line 1..4 less one
inline constexpr uint32_t PositionInvalidLine = 64067;
inline constexpr uint32_t PositionAlignments = 64068;  // + horizontal alignment 0..2
inline constexpr uint32_t PositionFormat = 64071;
// The main window.
inline constexpr uint32_t SaveQuestion = 64080;
inline constexpr uint32_t NoSettingsOpened = 64081;
inline constexpr uint32_t ImportTitle = 64082;
inline constexpr uint32_t ExportTitle = 64083;
inline constexpr uint32_t FileFilter = 64084;
// The text editor and the text pages.
inline constexpr uint32_t MacroHasCodes = 64090;
inline constexpr uint32_t SelfCall = 64091;
inline constexpr uint32_t MacroInMacro = 64092;
inline constexpr uint32_t TextTooLong = 64093;
inline constexpr uint32_t InvalidSign = 64094;
inline constexpr uint32_t CharacterCount = 64095;  // "%d characters of 24"
inline constexpr uint32_t PasteTooLong = 64096;
inline constexpr uint32_t Multiselect = 64097;
// The size command.
inline constexpr uint32_t ShrinkInputs = 64100;
inline constexpr uint32_t ShrinkOutputs = 64101;
// The send run.
inline constexpr uint32_t StepSpecialTexts = 64110;
inline constexpr uint32_t StepClock = 64111;
inline constexpr uint32_t PortOpenFailed = 64112;  // "... The error code is: %d"
inline constexpr uint32_t SendProgressCaption = 64113;
inline constexpr uint32_t InvalidProcApiVersion = 64114;
inline constexpr uint32_t LoginCaption = 64115;
// The send dialog.
inline constexpr uint32_t PortName = 64116;  // "COM%d"
inline constexpr uint32_t SendViaServer = 64117;
inline constexpr uint32_t SendViaPort = 64118;
inline constexpr uint32_t NoInterfaces = 64119;
}  // namespace TaviTextText

std::string TaviTextString(uint32_t id);
