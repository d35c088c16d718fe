// Writes the generated subscription fixtures into a folder (normally
// tests/fixtures/subscriptions/). The files are committed; the fixture test
// checks that they still equal what this generator makes.

#include "subscription_generator.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumox-generate-fixtures FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& file : lumox::fixtures::generatedFixtures()) {
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::cerr << "lumox-generate-fixtures: cannot write " << (folder / file.name) << "\n";
            return 1;
        }
        std::cout << file.name << " " << file.bytes.size() << " bytes\n";
    }
    return 0;
}
