#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace lumox::testing {

// A gzip stream that unpacks to `unpackedBytes` zero bytes, made once per
// size in 1 MiB steps, never holding the unpacked bytes.
const std::string& gzipOfZeros(std::size_t unpackedBytes);

// Registers GET `path` answering `bytes` bytes of "x", streamed in chunks,
// so the server never holds the whole body.
void serveStreamedBody(httplib::Server& server, const std::string& path, std::size_t bytes);

// Registers GET `path` answering gzipOfZeros(unpackedBytes) with
// "Content-Encoding: gzip".
void serveGzipBomb(httplib::Server& server, const std::string& path, std::size_t unpackedBytes);

// The process's peak resident set so far, in bytes.
std::size_t peakResidentBytes();

}  // namespace lumox::testing
