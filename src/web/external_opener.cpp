#include "web/external_opener.hpp"

#include "platform/system/process.hpp"

namespace lumox {

ExternalOpener::ExternalOpener(std::filesystem::path program) : program_(std::move(program)) {}

bool ExternalOpener::open(const std::string& address) const { return runProcess(program_, {address}); }

}  // namespace lumox
