// lumox-standin-geodata FILE: writes the stand-in core's country database
// (an empty MaxMind DB), which the stand-in reads in place of a download.
// It imitates nothing of mihomo itself, which downloads geoip.metadb
// (mihomo component/geodata/init.go InitGeoIP); the file follows the MaxMind DB
// file format (see empty_country_database.cpp).
#include "standin_core/empty_country_database.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumox-standin-geodata FILE" << std::endl;
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << lumox::standin::emptyCountryDatabase("Lumox-stand-in-empty");
    out.close();
    if (!out) {
        std::cerr << "lumox-standin-geodata: cannot write " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
