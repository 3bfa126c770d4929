#pragma once

class TPlxDataPacket;

namespace zantor_probe {

// "status N", then per record "record I bookmark HEX" and per field "field J "
// + NULL, its text, a String in quotes, a Blob's size and data, a vector's
// count and elements (or "error " + the read's message).
void PrintRecords(const TPlxDataPacket& packet);

}  // namespace zantor_probe
