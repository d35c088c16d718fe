// getServers' shaping of the core's proxy map (parse the reply, drop hidden
// entries, alias SELECT, write the answer) against a plain parse and dump of
// the same map, in the same run.

#include "bridge/literals.hpp"
#include "runtime/server_list.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using lumox::Json;

// 10,000 nodes and 20 groups that each list every node, as the core's
// GET /proxies answers them (with GLOBAL, DIRECT and REJECT).
const std::string& proxiesReply() {
    static const std::string reply = [] {
        constexpr int nodes = 10000;
        constexpr int groups = 20;
        Json proxies = Json::object();
        Json members = Json::array();
        for (int i = 0; i < nodes; ++i) {
            const std::string name = "🇭🇰 香港 " + std::to_string(i);
            proxies[name] = Json{{"name", name}, {"type", "Vless"}, {"udp", true}, {"history", Json::array()},
                                 {"alive", true}, {"extra", Json::object()}};
            members.push_back(name);
        }
        Json all = members;
        all.insert(all.begin(), "自动选择");
        for (int g = 0; g < groups; ++g) {
            const std::string name = g == 0 ? "Lumox" : "Group " + std::to_string(g);
            proxies[name] = Json{{"name", name}, {"type", "Selector"}, {"all", all}, {"now", "自动选择"}, {"history", Json::array()}};
        }
        proxies["自动选择"] = Json{{"name", "自动选择"}, {"type", "URLTest"}, {"all", members}, {"now", members[0]}};
        proxies["DIRECT"] = Json{{"name", "DIRECT"}, {"type", "Direct"}};
        proxies["REJECT"] = Json{{"name", "REJECT"}, {"type", "Reject"}};
        return Json{{"proxies", proxies}}.dump();
    }();
    return reply;
}

// The shaping alone, on a parsed map handed over as getServers does.
void BM_NormalizeProxiesForClient(benchmark::State& state) {
    const Json proxies = Json::parse(proxiesReply())["proxies"];
    for (auto _ : state) {
        state.PauseTiming();
        Json map = proxies;
        state.ResumeTiming();
        Json prepared = lumox::normalizeProxiesForClient(std::move(map));
        benchmark::DoNotOptimize(prepared);
        state.PauseTiming();
        prepared = Json();  // freeing the map is not part of the shaping
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NormalizeProxiesForClient)->Unit(benchmark::kMillisecond);

// The whole answer: parse the reply, shape it, write the page's literal.
void BM_GetServersShaping(benchmark::State& state) {
    const std::string& reply = proxiesReply();
    for (auto _ : state) {
        Json parsed = Json::parse(reply);
        const Json prepared = lumox::normalizeProxiesForClient(std::move(parsed["proxies"]));
        std::string literal = lumox::jsonLiteral(prepared);
        benchmark::DoNotOptimize(literal.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_GetServersShaping)->Unit(benchmark::kMillisecond);

void BM_PlainParseAndDump(benchmark::State& state) {
    const std::string& reply = proxiesReply();
    for (auto _ : state) {
        const Json parsed = Json::parse(reply);
        std::string text = parsed["proxies"].dump();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_PlainParseAndDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
