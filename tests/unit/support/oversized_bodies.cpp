#include "support/oversized_bodies.hpp"

#include <sys/resource.h>
#include <zlib.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace lumox::testing {

const std::string& gzipOfZeros(std::size_t unpackedBytes) {
    static std::mutex mutex;
    static std::map<std::size_t, std::string> made;
    std::lock_guard lock(mutex);
    if (auto found = made.find(unpackedBytes); found != made.end()) return found->second;

    z_stream stream{};
    // 15 + 16: a gzip wrapper around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string packed;
    std::size_t left = unpackedBytes;
    int status = Z_OK;
    do {
        const std::size_t step = std::min(left, zeros.size());
        left -= step;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(step);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    return made.emplace(unpackedBytes, std::move(packed)).first->second;
}

void serveStreamedBody(httplib::Server& server, const std::string& path, std::size_t bytes) {
    server.Get(path, [bytes](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(bytes, "text/plain", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            static const std::string chunk(1 << 16, 'x');
            (void)offset;
            return sink.write(chunk.data(), std::min(length, chunk.size()));
        });
    });
}

void serveGzipBomb(httplib::Server& server, const std::string& path, std::size_t unpackedBytes) {
    const std::string& bomb = gzipOfZeros(unpackedBytes);
    server.Get(path, [&bomb](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(bomb, "text/plain");
    });
}

std::size_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace lumox::testing
