#pragma once

#include <cstdint>
#include <string>

#include "check_reader.h"

namespace plxmedia {

// The check of a signed H.264/HEVC export stream (signed_stream_format.h):
// every chain value recomputed from the units before it, every closing
// signature checked against the public key of the PEM file named by
// HALCYRA_PLXMEDIA_PUBKEY (when set). A closing signature ends a sequence;
// the next one chains from the start again.
//   0  chains valid and, with a key named, every sequence signed validly
//   1  a chain value differs, or units follow the last chain record
//   2  a key is named and a sequence's signature is missing or invalid
//   3  not this format (no start code first, no chain record)
// For 0 to 2 the text is
//   "format=<h264|hevc>-signed;pictures=<n>;usertext=<text>;signature=<s>"
// with s valid, invalid, missing (a sequence without one) or unchecked (no
// key named); pictures those of all sequences, the text the first one's.
// `start` holds the file's first bytes, already read.
int32_t CheckSignedStream(CheckReader& reader, const uint8_t* start, size_t start_length, std::string& text);

}  // namespace plxmedia
