#pragma once

#include <cstddef>

namespace lumox {

// Base64 kernels for whole blocks with AVX2, for machines that have it
// (hasWideBase64()). Each handles a prefix of its input and leaves the rest,
// the tail and the padding included, to the scalar code.

bool hasWideBase64();

// Encodes 24-byte blocks while at least 28 bytes remain (the loads read four
// bytes past each block); returns the number of bytes consumed.
std::size_t base64EncodeWide(const unsigned char* in, std::size_t size, char* out);

// Decodes 32-character blocks while at least `quads` allow and 32 bytes of
// room remain at `out` (each store writes 8 bytes past the block's 24);
// returns the number of characters consumed, or `invalidText` when a
// character outside the alphabet was met.
inline constexpr std::size_t invalidText = static_cast<std::size_t>(-1);
std::size_t base64DecodeWide(const unsigned char* in, std::size_t quads, char* out, std::size_t room);

}  // namespace lumox
