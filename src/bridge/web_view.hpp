#pragma once

#include <string>

namespace lumox {

// The page as the bridge sees it: something that evaluates a script in the
// main frame. The desktop shell implements it over the web view; the
// headless host prints the scripts.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void evaluateJavaScript(const std::string& script) = 0;
};

}  // namespace lumox
