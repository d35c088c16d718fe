// Prints the runtime configuration that the client builds from a
// subscription file, for the schema test: lumox-build-runtime-config FILE
// [--tun] [--mode MODE] [--secret SECRET]. The default ports are used; a
// subscription the client refuses gives the reason and exit status 1.

#include "config/runtime_config_builder.hpp"

#include <fstream>
#include <stdexcept>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    const auto usage = [] {
        std::cerr << "usage: lumox-build-runtime-config FILE [--tun] [--mode MODE] [--secret SECRET]\n";
        return 2;
    };
    std::string file;
    std::string mode = "rule";
    std::string secret;
    bool tun = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--tun")
            tun = true;
        else if (argument == "--mode" && i + 1 < argc)
            mode = argv[++i];
        else if (argument == "--secret" && i + 1 < argc)
            secret = argv[++i];
        else if (file.empty() && !argument.starts_with("--"))
            file = argument;
        else
            return usage();
    }
    if (file.empty()) return usage();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "lumox-build-runtime-config: cannot read " << file << "\n";
        return 1;
    }
    std::string subscription((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        std::cout << lumox::RuntimeConfigBuilder::buildCheckedRuntimeConfigText(std::move(subscription), mode, tun, {},
                                                                                secret);
    } catch (const std::runtime_error& refusal) {
        std::cerr << "lumox-build-runtime-config: " << refusal.what() << "\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}
