// getServers' whole answer (read the core's reply, drop hidden entries,
// alias SELECT, write the resolve script) at 10,000 and 50,000 nodes in 20
// groups that each list every node: straight from the reply's text as the
// bridge answers, against its floor (a simdjson On-Demand walk that visits
// every value of the same reply and reads every key, string and number), the
// parsed-map path (the JSON library's parse, normalizeProxiesForClient, the
// literal) and a plain parse and dump of the same reply, in the same run.
// On the console the run ends with the answer's time against the floor's.

#include "bridge/literals.hpp"
#include "proxy_map_generator.hpp"
#include "runtime/server_list_text.hpp"
#include "support/server_list_oracle.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
        auto& list = std::get<lumox::ServerList>(shaped);
        std::string script = lumox::resolveScriptWithLiteral("1", std::move(std::get<std::string>(list.answer)));
        benchmark::DoNotOptimize(script.data());
    }
    setBytes(state, reply);
}
BENCHMARK(BM_GetServersAnswer)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

namespace ondemand = simdjson::ondemand;

// Visits one value and everything in it; the sum of the key, string and
// number lengths read keeps the compiler from dropping the reads.
simdjson::error_code walkValue(ondemand::value value, std::size_t& sum) {
    ondemand::json_type type;
    if (auto error = value.type().get(type)) return error;
    switch (type) {
        case ondemand::json_type::object: {
            ondemand::object object;
            if (auto error = value.get_object().get(object)) return error;
            for (auto field : object) {
                std::string_view key;
                if (auto error = field.unescaped_key().get(key)) return error;
                sum += key.size();
                if (auto error = walkValue(field.value(), sum)) return error;
            }
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::array: {
            ondemand::array array;
            if (auto error = value.get_array().get(array)) return error;
            for (auto element : array) {
                ondemand::value child;
                if (auto error = element.get(child)) return error;
                if (auto error = walkValue(child, sum)) return error;
            }
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::string: {
            std::string_view text;
            if (auto error = value.get_string().get(text)) return error;
            sum += text.size();
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::number: {
            ondemand::number number;
            if (auto error = value.get_number().get(number)) return error;
            sum += number.is_double() ? 8 : 4;
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::boolean: return value.get_bool().error();
        case ondemand::json_type::null: return value.is_null().error();
    }
    return simdjson::INCORRECT_TYPE;
}

void BM_SimdjsonWalk(benchmark::State& state) {
    const std::string& reply = proxiesReply(state.range(0));
    ondemand::parser parser;
    for (auto _ : state) {
        const simdjson::padded_string padded(reply);
        ondemand::document document;
        ondemand::value root;
        std::size_t sum = 0;
        if (parser.iterate(padded).get(document) || document.get_value().get(root) || walkValue(root, sum)) {
            state.SkipWithError("the reply did not walk");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, reply);
}
BENCHMARK(BM_SimdjsonWalk)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_GetServersParsedMap(benchmark::State& state) {
    const std::string& reply = proxiesReply(state.range(0));
    for (auto _ : state) {
        Json parsed = Json::parse(reply);
        const Json prepared = lumox::testing::normalizeProxiesForClient(std::move(parsed["proxies"]));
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

// The display reporter the command line asks for, which on the console also
// prints getServers' answer against its floor: medians over repetitions.
class FloorSummary : public benchmark::BenchmarkReporter {
public:
    FloorSummary() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration) samples_[name].push_back(run.GetAdjustedRealTime());
        }
        display_->ReportRuns(runs);
    }

    void Finalize() override {
        display_->Finalize();
        if (!dynamic_cast<benchmark::ConsoleReporter*>(display_.get())) return;
        std::printf("\ngetServers' whole answer against its floor, the simdjson walk (goal: at most 3x)\n");
        std::printf("%-8s %12s %12s %8s\n", "nodes", "getServers", "walk floor", "ratio");
        for (const char* nodes : {"10000", "50000"}) {
            const double answer = median("BM_GetServersAnswer/" + std::string(nodes));
            const double floor = median("BM_SimdjsonWalk/" + std::string(nodes));
            if (answer <= 0 || floor <= 0) continue;
            std::printf("%-8s %9.1f ms %9.1f ms %7.2fx\n", nodes, answer, floor, answer / floor);
        }
    }

private:
    double median(const std::string& name) {
        if (auto found = medians_.find(name); found != medians_.end()) return found->second;
        std::vector<double>& times = samples_[name];
        if (times.empty()) return 0;
        std::sort(times.begin(), times.end());
        const std::size_t middle = times.size() / 2;
        return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
