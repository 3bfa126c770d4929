#pragma once

#include <cstdint>
#include <vector>

// The system's two ECDSA P-384 signing pairs A and B: X, Y and d, 48 bytes
// each, big-endian. Every end of the system holds the same two. They are the
// REG_BINARY values "SigningKeyPairA" and "SigningKeyPairB" under
// HKLM "SOFTWARE\Quandrel\Zantor\Crypto"; a missing value gives the built-in
// pair. A value of another type or length gives an empty pair, which makes
// every key exchange fail instead of falling back.

namespace Zantor {

inline constexpr uint32_t kSigningPairLength = 144;
inline constexpr char kSigningKeyPath[] = "SOFTWARE\\Quandrel\\Zantor\\Crypto";

enum class SigningPair { kA, kB };

std::vector<uint8_t> ReadSigningPair(SigningPair pair);

}  // namespace Zantor
