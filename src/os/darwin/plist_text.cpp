#include "os/darwin/plist_text.hpp"

namespace lumox {

std::string escapePlistString(std::string_view text) {
    // One pass is the same as replacing "&" first and then the others: no
    // entity written here is looked at again.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string launchAgentPlist(const std::filesystem::path& bundlePath) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "  <key>Label</key>\n"
           "  <string>com.lumox.native</string>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array>\n"
           "    <string>/usr/bin/open</string>\n"
           "    <string>" +
           escapePlistString(bundlePath.string()) +
           "</string>\n"
           "  </array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "</dict>\n"
           "</plist>";
}

}  // namespace lumox
