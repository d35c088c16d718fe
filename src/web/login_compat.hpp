#pragma once

#include <string>

namespace lumox {

// The panel's login answer in the shape the front-end expects: a success
// (a "success" status in any case, or a non-empty data.token or
// data.auth_data) gains every success convention the front-end may test for
// (status, success, ret, code, error_code, message, msg), a numeric
// data.is_admin, and top-level copies of data's token, auth_data and
// is_admin. Anything else, failed logins included, comes back unchanged,
// byte for byte.
std::string xboardLoginCompatBody(const std::string& body);

}  // namespace lumox
