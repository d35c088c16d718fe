#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lumox::standin {

// The text PHP's json_encode gives without flags, as the panel sends it:
// compact, every character past ASCII as \uXXXX (surrogate pairs above the
// Basic Multilingual Plane), "/" as "\/", floats in their shortest form with a
// ".0" kept on whole numbers. Object members keep their order.
std::string phpJsonEncode(const nlohmann::ordered_json& value);

}  // namespace lumox::standin
