// libFuzzer target: the subscription sanitiser, the whole runtime rebuild and
// its top-level check on arbitrary bytes. Beyond crashes, hangs and sanitizer
// reports it checks what holds for every input: the sanitiser's only line
// break is the line feed; the rebuilt text has the ensured rule as the first
// entry of its rule list (under its first "rules:" line, or first in a
// top-level flow list) and ends with the client's own settings; and what the
// check accepts, its reading of the whole text accepts too, or finds to be no
// valid YAML, which the core refuses as well (the quick first reading of the
// top-level lines never lets through a key that the whole text shows).

#include "config/runtime_config_builder.hpp"
#include "config/runtime_config_check.hpp"
#include "config/runtime_config_text.hpp"
#include "config/subscription_sanitizer.hpp"
#include "config/yaml_lines.hpp"
#include "platform/text/unicode_text.hpp"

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

bool isEnsuredRuleEntry(std::string_view line) {
    return lumox::trimSpacesAndTabs(line) == "- " + std::string(lumox::ensuredRejectQuicRule);
}

// The first line after `line` that is not blank.
std::vector<std::string_view>::const_iterator nextNonBlank(const std::vector<std::string_view>& lines,
                                                           std::vector<std::string_view>::const_iterator line) {
    return std::find_if(std::next(line), lines.end(),
                        [](std::string_view l) { return !lumox::trimUnicodeWhitespace(l).empty(); });
}

bool ensuredRuleFirst(std::string_view built) {
    const std::vector<std::string_view> lines = lumox::splitYamlLines(built);
    const auto rules = std::find_if(lines.begin(), lines.end(),
                                    [](std::string_view l) { return lumox::trimSpacesAndTabs(l) == "rules:"; });
    if (rules != lines.end()) {
        const auto first = nextNonBlank(lines, rules);
        return first != lines.end() && isEnsuredRuleEntry(*first);
    }
    // Without a "rules:" line: a top-level rules key (plain or quoted)
    // followed by a comment has the rule as its first entry, or one followed
    // by a flow list has it as its first item.
    const std::string firstInFlowList = "['" + std::string(lumox::ensuredRejectQuicRule) + "'";
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (line->starts_with(' ') || line->starts_with('\t') || line->find("rules") == std::string_view::npos ||
            line->find(':') == std::string_view::npos)
            continue;
        const std::string_view value = lumox::trimSpacesAndTabs(line->substr(line->find(':') + 1));
        if (value.starts_with(firstInFlowList)) return true;
        if (value.empty() || value.starts_with('#')) {
            const auto first = nextNonBlank(lines, line);
            if (first != lines.end() && isEnsuredRuleEntry(*first)) return true;
        }
    }
    return false;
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
    require(ensuredRuleFirst(built), "the ensured rule is not the first entry of the rule list");

    const std::string own = lumox::runtimeSettingsTail("rule", tun, {}, "fuzz-secret");
    if (!lumox::checkRuntimeConfigTopLevel(built, own)) {
        // A text that does not end with the settings is read whole; a comment
        // line after them changes nothing the core reads.
        const auto whole = lumox::checkRuntimeConfigTopLevel(built + "#\n", own);
        require(!whole || whole->starts_with("the subscription is not valid YAML: "),
                "the check accepts a text whose top level, read whole, it refuses");
    }
    return 0;
}
