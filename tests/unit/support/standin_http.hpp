#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumox::testing {

struct HttpReply {
    long status = 0;  // 0 when no HTTP answer came
    std::string body;
    // Header names in lower case; repeated headers keep every value.
    std::multimap<std::string, std::string> headers;

    std::string header(const std::string& lowerName) const;
};

// One request with libcurl, no proxy, ended after 20 s at most. headers are
// whole lines ("Authorization: Bearer x"); methods other than GET and DELETE
// send body with its Content-Length, even when it is empty.
HttpReply httpRequest(const std::string& method, const std::string& url, const std::vector<std::string>& headers = {},
                      const std::string& body = {});

// Percent-encodes a name for one path segment.
std::string pathSegment(const std::string& name);

}  // namespace lumox::testing
