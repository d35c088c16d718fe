#pragma once

#include <string>

namespace lumox {

// The fallback service address, descrambled from the build's table and key
// (byte i of the table XOR byte i modulo the key length of the key); the
// empty text when the result is not UTF-8.
std::string nativeFallbackAPIBase();

}  // namespace lumox
