/*
 * Serves the front end to WebKit over a custom URI scheme. The callback registered on the web
 * context passes a request to start(), which has resolveAsset() sort its path into a refusal, the
 * configuration script or a file on disk. Each path through start() finishes the request once,
 * with an error or with bytes sent by answer().
 */
#include "app/static_asset_scheme_handler.hpp"

#include "app_core/oss_config_script.hpp"
#include "app_core/static_assets.hpp"

namespace lumox {
namespace {

GQuark schemeErrorDomain() { return g_quark_from_static_string("StaticAssetScheme"); }

// Hands `bytes` to the request as the whole answer.
void answer(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mime) {
    // The stream keeps its own reference to the bytes and the response its own to the stream, so
    // the local ones are dropped below and the caller still releases `bytes` itself.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

void StaticAssetSchemeHandler::registerOn(WebKitWebContext* context) {
    // WebKit stores the bare `this`, so the object must also stay at the same address: a moved or
    // copied handler is not the registered one.
    webkit_web_context_register_uri_scheme(
        context, "lumoxnative",
        [](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<const StaticAssetSchemeHandler*>(self)->start(request);
        },
        this, nullptr);
}

void StaticAssetSchemeHandler::start(WebKitURISchemeRequest* request) const {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || *uri == '\0') {
        GError* error = g_error_new_literal(schemeErrorDomain(), 1, "no URL");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null path is resolved as an empty one, since a std::string cannot be built from null.
    const AssetAnswer asset = resolveAsset(distURL_, path != nullptr ? path : "");
    if (asset.kind == AssetAnswer::Kind::Refused) {
        GError* error = g_error_new_literal(schemeErrorDomain(), 2, "refused path");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    if (asset.kind == AssetAnswer::Kind::OSSConfigScript) {
        const std::string_view script = encryptedOSSConfigScript();
        // These bytes are not copied, so the script's storage must stay valid after this function
        // returns, for as long as WebKit reads the stream.
        GBytes* bytes = g_bytes_new_static(script.data(), script.size());
        answer(request, bytes, asset.mime);
        g_bytes_unref(bytes);
        return;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    // On failure `contents` stays null and `error` is set, so the error is the one thing to free.
    if (!g_file_get_contents(asset.file.c_str(), &contents, &length, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Takes over `contents`, which is freed with the last reference to the bytes; a g_free here
    // would free it twice.
    GBytes* bytes = g_bytes_new_take(contents, length);
    answer(request, bytes, asset.mime);
    g_bytes_unref(bytes);
}

}  // namespace lumox
