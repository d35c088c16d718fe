#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lumox::standin {

// YAML as the panel's PHP YAML dumper (Symfony Yaml::dump) writes it: block
// style for the outer `inlineLevel` levels, each deeper value on one line in
// flow style ("{ key: value, ... }", "[a, b]"), nested blocks indented by
// `indentation` spaces, scalars quoted only where YAML needs it. Object
// members keep their order; an empty array is written as []. Throws
// std::invalid_argument for floats and binary values, which the panel's
// subscriptions never hold.
std::string dumpYaml(const nlohmann::ordered_json& document, int inlineLevel, int indentation);

}  // namespace lumox::standin
