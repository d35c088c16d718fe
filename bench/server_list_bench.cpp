// getServers' whole answer (read the core's reply, drop hidden entries,
// alias SELECT, write the resolve script) at 10,000 and 50,000 nodes in 20
// groups that each list every node: straight from the reply's text as the
// bridge answers, against the parsed-map path (the JSON library's parse,
// normalizeProxiesForClient, the literal) and a plain parse and dump of the
// same reply, in the same run.

#include "bridge/literals.hpp"
#include "proxy_map_generator.hpp"
#include "runtime/server_list.hpp"
#include "runtime/server_list_text.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using lumox::Json;

constexpr int groups = 20;

const std::string& proxiesReply(std::int64_t nodes) {
    static std::map<std::int64_t, std::string> replies;
    auto [entry, inserted] = replies.try_emplace(nodes);
    if (inserted) entry->second = lumox::testing::generatedProxiesReply(static_cast<int>(nodes), groups);
    return entry->second;
}

void setBytes(benchmark::State& state, const std::string& reply) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

void BM_GetServersAnswer(benchmark::State& state) {
    const std::string& reply = proxiesReply(state.range(0));
    for (auto _ : state) {
        lumox::ServerListReply shaped = lumox::shapeServerListReply(reply);
        const auto& list = std::get<lumox::ServerList>(shaped);
        std::string script = lumox::resolveScriptWithLiteral("1", std::get<std::string>(list.answer));
        benchmark::DoNotOptimize(script.data());
    }
    setBytes(state, reply);
}
BENCHMARK(BM_GetServersAnswer)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_GetServersParsedMap(benchmark::State& state) {
    const std::string& reply = proxiesReply(state.range(0));
    for (auto _ : state) {
        Json parsed = Json::parse(reply);
        const Json prepared = lumox::normalizeProxiesForClient(std::move(parsed["proxies"]));
        std::string script = lumox::resolveScript("1", prepared);
        benchmark::DoNotOptimize(script.data());
    }
    setBytes(state, reply);
}
BENCHMARK(BM_GetServersParsedMap)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PlainParseAndDump(benchmark::State& state) {
    const std::string& reply = proxiesReply(state.range(0));
    for (auto _ : state) {
        const Json parsed = Json::parse(reply);
        std::string text = parsed["proxies"].dump();
        benchmark::DoNotOptimize(text.data());
    }
    setBytes(state, reply);
}
BENCHMARK(BM_PlainParseAndDump)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
