// The getServers answer read straight from the core's reply text against the
// answer of the parsed-map path (the JSON library's parse as the controller
// client reads replies, normalizeProxiesForClient, the page literal): the
// same literal, summary and alias, byte for byte.

#include "bridge/literals.hpp"
#include "proxy_map_generator.hpp"
#include "runtime/server_list_text.hpp"
#include "support/server_list_oracle.hpp"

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
    const Json prepared = testing::normalizeProxiesForClient(std::move(parsed["proxies"]),
                                                            [&](const std::string& key) { answer.aliased = key; });
    answer.literal = jsonLiteral(prepared);
    answer.summary = testing::proxySummary(prepared);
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

// Maps in the form the core writes (compact, keys in order), which the answer
// copies with only a few tokens rewritten: escapes the writer writes
// otherwise, "/", hidden members at the start, middle and end of a list, a
// group without a name to copy under "SELECT", nesting at the writer's limit.
const char* const coreFormCases[] = {
    // escaped names and keys, Go's escapes of <, >, & and U+2028, unicode
    R"({"proxies":{"a\/b":{"all":["a\/b","x\u003cy\u003e","\u81ea\u52a8\u9009\u62e9"],"name":"a/b","now":"\u81ea\u52a8\u9009\u62e9","type":"Selector"},"x\u003cy\u003e":{"name":"x\u003cy\u003e \u2028 \u0026","type":"Vless"}}})",
    R"({"proxies":{"g":{"all":["DIRECT","a/1","REJECT","b","Auto","c","Fallback"],"name":"g","now":"DIRECT","type":"Selector"}}})",
    R"({"proxies":{"g":{"all":["DIRECT","REJECT"],"now":"REJECT","type":"Selector"},"h":{"all":["x/1","DIRECT"],"now":"Auto","type":"Selector"}}})",
    R"({"proxies":{"g":{"all":["Auto","x\/1","y"],"now":"Auto","type":"Selector"}}})",
    // groups that list the same names as the group before, and then not
    R"({"proxies":{"a":{"all":["Auto","n/1","m"],"now":"Auto","type":"Selector"},"b":{"all":["Auto","n/1","m"],"now":"Auto","type":"Selector"},"c":{"all":["n/1","Auto","m"],"now":"Auto","type":"Selector"},"d":{"all":["n/1","Auto",2],"now":"Auto","type":"Selector"}}})",
    // keys that escape, in the entry and in nested objects (the URL-keyed
    // delay histories of the core's "extra")
    R"({"proxies":{"n":{"extra":{"https:\/\/a.example\/x":{"alive":true,"history":[{"delay":12,"time":"2026-01-01T00:00:00Z"}]},"https://b.example/":{}},"n\u0061me":"n","type":"Vless"}}})",
    R"({"proxies":{"n":{"e\u0301":1,"name":"n","\u00e9":2}}})",
    // a selector to copy with no name: before a later key, at the end, alone
    R"({"proxies":{"g":{"all":["x"],"now":"x","type":"Selector"}}})",
    R"({"proxies":{"g":{"all":["x"],"type":"Selector"},"z":1}})",
    R"({"proxies":{"A":{"type":"Selector"},"SELECTOR":{"type":"selector"}}})",
    R"({"proxies":{"g":{"name":7,"type":"Selector"}}})", R"({"proxies":{"g":{"name":{"a":[1]},"type":"Selector"}}})",
    R"({"proxies":{"SELECT":{"name":"DIRECT","type":"Selector"},"g":{"name":"g","type":"Selector"}}})",
    // GLOBAL whose list is not all texts; GLOBAL hidden by its name; GLOBAL
    // listing what the group before it lists
    R"({"proxies":{"A":{"type":"Selector"},"B":{"type":"Selector"},"GLOBAL":{"all":["B",1,"A"],"type":"Selector"}}})",
    R"({"proxies":{"A":{"type":"Selector"},"B":{"type":"Selector"},"GLOBAL":{"all":["B","A"],"name":"REJECT","type":"Selector"}}})",
    R"({"proxies":{"A":{"all":["B","x"],"type":"Selector"},"B":{"type":"Selector"},"GLOBAL":{"all":["B","x"],"type":"Selector"}}})",
    // numbers the writer writes otherwise; atoms
    R"({"proxies":{"n":{"a":[1.0,-0,1E2,1e-400,18446744073709551616,0.5,-0.0],"b":[true,false,null],"c":[],"d":{}}}})",
    // duplicate keys in an entry and in the map; white space inside an entry
    R"({"proxies":{"a":{"name":"a","name":"DIRECT"},"b":{"type":"Selector"},"b":{"type":"Vless"}}})",
    "{\"proxies\":{\"a\": {\"name\" : \"a\",\n \"type\":\"Selector\" } ,\"b\":[1, 2]}}",
    // "proxies" twice: the last one counts
    R"({"proxies":{"a":{"type":"Selector"}},"other":[1,{"b":2}],"proxies":{"b":{"type":"Selector"}}})",
};

// The same map nested `depth` levels deeper inside an entry.
std::string nestedEntry(int depth) {
    return R"({"proxies":{"n":{"deep":)" + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') +
           R"(,"type":"Selector"}}})";
}

TEST(ServerListText, AnswersMapsInTheCoresFormAsTheParsedMapPathDoes) {
    for (const char* body : coreFormCases) expectSameAnswer(body, body);
    // The writer's limit: an answer nested deeper is refused (the page gets
    // null), with the same summary and alias.
    for (const int depth : {509, 510, 511, 600}) expectSameAnswer(nestedEntry(depth), "nested " + std::to_string(depth));
    expectSameAnswer(R"({"proxies":[)" + std::string(511, '[') + std::string(511, ']') + "]}", "list nested 512");
    expectSameAnswer(R"({"proxies":[)" + std::string(512, '[') + std::string(512, ']') + "]}", "list nested 513");
}

// Every odd map again as the core would write it: the JSON library's compact
// dump (keys in order, "/" as it is), and with Go's escapes of <, >, & and
// the line separators on top.
TEST(ServerListText, AnswersOddMapsRewrittenInTheCoresFormAsTheParsedMapPathDoes) {
    std::vector<std::string> bodies(std::begin(coreFormCases), std::end(coreFormCases));
    bodies.push_back(testing::generatedProxiesReply(40, 3, true));
    for (const std::string& body : bodies) {
        const Json parsed = Json::parse(body, nullptr, false);
        if (parsed.is_discarded()) continue;
        std::string dumped = parsed.dump();
        expectSameAnswer(dumped, "dump of " + body.substr(0, 200));
        std::string goStyle;
        for (std::size_t i = 0; i < dumped.size(); ++i) {
            const char c = dumped[i];
            if (c == '<' || c == '>' || c == '&') {
                goStyle += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026";
            } else if (dumped.compare(i, 3, "\u2028") == 0 || dumped.compare(i, 3, "\u2029") == 0) {
                goStyle += dumped[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                goStyle += c;
            }
        }
        expectSameAnswer(goStyle, "Go's form of " + body.substr(0, 200));
    }
}

}  // namespace
}  // namespace lumox
