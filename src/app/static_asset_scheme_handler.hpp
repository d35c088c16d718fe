#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace lumox {

// Answers every "lumoxnative" request from the front-end folder, with the
// OSS configuration script served from the program.
class StaticAssetSchemeHandler {
public:
    explicit StaticAssetSchemeHandler(std::filesystem::path distURL) : distURL_(std::move(distURL)) {}

    // Registers the handler for the scheme on `context`; it must outlive it.
    void registerOn(WebKitWebContext* context);

private:
    void start(WebKitURISchemeRequest* request) const;

    std::filesystem::path distURL_;
};

}  // namespace lumox
