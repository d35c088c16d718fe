// The getServers answer read straight from the core's reply text against the
// answer of the parsed-map path (the JSON library's parse as the controller
// client reads replies, normalizeProxiesForClient, the page literal): the
// same literal, summary and alias, byte for byte.

#include "bridge/literals.hpp"
#include "proxy_map_generator.hpp"
#include "runtime/server_list.hpp"
#include "runtime/server_list_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumox {
namespace {

struct Answer {
    std::string outcome;  // "answer", "unreadable" or "empty"
    std::string literal;
    std::string summary;
    std::optional<std::string> aliased;
};

Answer referenceAnswer(const std::string& body) {
    if (body.empty()) return {"empty", "", "", std::nullopt};
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) return {"unreadable", "", "", std::nullopt};
    if (!parsed.is_object() || !parsed.contains("proxies")) return {"empty", "", "", std::nullopt};
    Answer answer{"answer", "", "", std::nullopt};
    const Json prepared = normalizeProxiesForClient(std::move(parsed["proxies"]), [&](const std::string& key) { answer.aliased = key; });
    answer.literal = jsonLiteral(prepared);
    answer.summary = proxySummary(prepared);
    return answer;
}

Answer textAnswer(const std::string& body) {
    const ServerListReply reply = shapeServerListReply(body);
    if (std::holds_alternative<UnreadableServerList>(reply)) return {"unreadable", "", "", std::nullopt};
    if (std::holds_alternative<EmptyServerList>(reply)) return {"empty", "", "", std::nullopt};
    const ServerList& list = std::get<ServerList>(reply);
    const auto* text = std::get_if<std::string>(&list.answer);
    return {"answer", text ? *text : jsonLiteral(std::get<Json>(list.answer)), list.summary, list.aliasedKey};
}

void expectSameAnswer(const std::string& body, const std::string& label) {
    const Answer expected = referenceAnswer(body);
    const Answer actual = textAnswer(body);
    EXPECT_EQ(actual.outcome, expected.outcome) << label;
    EXPECT_TRUE(actual.literal == expected.literal) << label << "\n  text path: " << actual.literal.substr(0, 400)
                                                    << "\n  reference: " << expected.literal.substr(0, 400);
    EXPECT_EQ(actual.summary, expected.summary) << label;
    EXPECT_EQ(actual.aliased, expected.aliased) << label;
}

TEST(ServerListText, AnswersGeneratedMapsAsTheParsedMapPathDoes) {
    for (const int nodes : {0, 1, 250, 3000}) {
        for (const bool notices : {true, false}) {
            expectSameAnswer(testing::generatedProxiesReply(nodes, 4, notices),
                             std::to_string(nodes) + " nodes, notices " + (notices ? "on" : "off"));
        }
    }
}

TEST(ServerListText, AnswersOddMapsAsTheParsedMapPathDoes) {
    const char* const cases[] = {
        // keys out of order, repeated keys (the last one counts), escapes
        R"({"proxies":{"b":{"name":"b","type":"Vless"},"a":{"name":"a","type":"Selector","all":["b","DIRECT"],"now":"DIRECT"},"b":{"name":"b2"}}})",
        R"({"proxies":{"x\u00e9\/\"\\\b\f\n\r\t\u0001\u2028":{"name":"\ud83d\ude80 a/b","type":"SELECTOR","all":[],"now":"Auto"}}})",
        // a "SELECT" of its own, hidden keys, hidden names under other keys
        R"({"proxies":{"SELECT":{"type":"Selector","all":["Auto","n"],"now":"Auto"},"Auto":{"type":"URLTest"},"k":{"name":"REJECT"}}})",
        // the alias candidates' order, a candidate that is no selector, no name
        R"({"proxies":{"Proxy":{"type":"Selector","all":["n"]},"Lumox":{"type":"URLTest"},"GLOBAL":{"type":"selector","now":"x"}}})",
        R"({"proxies":{"zeta":{"type":"Selector","all":["n"],"now":"n"},"alpha":{"type":"Select"}}})",
        // GLOBAL's first selector: after a hidden one and one that is no selector
        R"({"proxies":{"A":{"type":"Selector","all":["n"]},"GLOBAL":{"type":"Selector","all":["DIRECT","自动选择","n","XBoard","A"]},"XBoard":{"type":"Selector","all":["n"]},"自动选择":{"type":"Selector","all":["n"]}}})",
        R"({"proxies":{"A":{"type":"Selector","all":["n"]},"GLOBAL":{"type":"Selector","all":"A"}}})",
        R"({"proxies":{"n":{"name":"n","type":"Vless"}}})",
        // members that are not all texts; a now that is no text; NFC and spaces around hidden names
        R"({"proxies":{"g":{"type":"Selector","all":["Auto",1],"now":"Auto"},"h":{"type":"Selector","all":[" 自动选择\n","n"],"now":7}}})",
        "{\"proxies\":{\"Reset\\u0301 in 3 days\":{},\"e\\u0301\":{\"type\":\"Selector\",\"all\":[\"Remaining Traffic: 1 GB\",\"m\"],\"now\":\"Remaining Traffic: 1 GB\"}}}",
        // numbers of every kind
        R"({"proxies":{"n":{"name":"n","type":"Vless","numbers":[0,-0,1,-1,7,1.0,-0.0,2.5e3,1E-2,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,1e400,1e-400,0.1]}}})",
        R"({"proxies":{"n":{"type":"Vless","delay":1e400}}})", R"({"proxies":{"n":{"delay":-1e400}}})",
        R"({"proxies":{"n":{"small":[1e-310,-1e-400,4.9e-324,2.4e-324,1.7976931348623157e308,123456789012345678901234567890]}}})",
        // entries that are no objects; empty objects
        R"({"proxies":{"a":1,"b":null,"c":"text","d":[],"e":{},"f":true}})",
        R"({"proxies":{}})",
        // "proxies" that is no object
        R"({"proxies":[{"name":"Auto"},1e400]})", R"({"proxies":[1,"a",null]})", R"({"proxies":"te\u2028xt"})",
        R"({"proxies":0})", R"({"proxies":1})", R"({"proxies":2.5})", R"({"proxies":null})", R"({"proxies":false})",
        // no proxies; no object; no JSON
        R"({"other":1})", R"([{"proxies":{}}])", R"("proxies")", "7", "", "  ", R"({"proxies":{"a":1},})",
        R"({"proxies":{"a":01}})", R"({"proxies":{"a":1}} x)", R"({"proxies":{"a":"\ud800"}})", R"({"proxies":{"a":tru}})",
        "{\"proxies\":{\"a\":\"\xff\"}}", R"({"proxies":{"a":1})", R"({"proxies" {"a":1}})", R"({"proxies":{"a":[1 2]}})",
        " \n{\"proxies\":{\"a\":{\"type\":\"Selector\"}}}\n ",
    };
    for (const char* body : cases) expectSameAnswer(body, body);
}

}  // namespace
}  // namespace lumox
