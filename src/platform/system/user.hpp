#pragma once

#include <string>

namespace lumox {

// The current user's short login name (the account name, not the full name).
std::string currentUserName();

// The current user's home folder.
std::string currentHomeFolder();

}  // namespace lumox
