// The levelled debug output operations end every line: a text without a final
// line feed (or carriage return, which rewrites its own line) gets one. A
// prompt, written at the notice level, stays open for the answer typed after it.
#pragma once

void DebugOutPrompt(const char* format, ...) __attribute__((format(printf, 1, 2)));
