// libFuzzer target: the subscription sanitiser and the whole runtime rebuild
// on arbitrary bytes. Beyond crashes, hangs and sanitizer reports it checks
// two things that hold for every input: the sanitiser's only line break is
// the line feed, and the rebuilt text has the ensured rule as the first entry
// under its first "rules:" line and ends with the client's own settings.

#include "config/runtime_config_builder.hpp"
#include "config/runtime_config_text.hpp"
#include "config/subscription_sanitizer.hpp"
#include "config/yaml_lines.hpp"
#include "platform/unicode_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "sanitizer_fuzzer: %s\n", what);
    std::abort();
}

bool ensuredRuleFirst(std::string_view built) {
    const std::vector<std::string_view> lines = lumox::splitYamlLines(built);
    auto line = std::find_if(lines.begin(), lines.end(),
                             [](std::string_view l) { return lumox::trimSpacesAndTabs(l) == "rules:"; });
    if (line == lines.end()) return false;
    line = std::find_if(std::next(line), lines.end(),
                        [](std::string_view l) { return !lumox::trimUnicodeWhitespace(l).empty(); });
    return line != lines.end() &&
           lumox::trimSpacesAndTabs(*line) == "- " + std::string(lumox::ensuredRejectQuicRule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string sanitized = lumox::sanitizeSubscriptionYaml(text);
    require(lumox::splitYamlLines(sanitized).size() ==
                static_cast<std::size_t>(std::count(sanitized.begin(), sanitized.end(), '\n')) + 1,
            "the sanitised text holds a line break other than the line feed");

    const bool tun = size > 0 && (data[0] & 1) != 0;
    const std::string built =
        lumox::RuntimeConfigBuilder::buildRuntimeConfigText(std::string(text), "rule", tun, {}, "fuzz-secret");
    require(built.ends_with(lumox::runtimeSettingsTail("rule", tun, {}, "fuzz-secret")),
            "the rebuilt text does not end with the client's settings");
    require(ensuredRuleFirst(built), "the ensured rule is not the first entry under the first rules: line");
    return 0;
}
