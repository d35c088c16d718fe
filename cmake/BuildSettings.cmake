# Build settings: values fixed per build, checked here for the forms the code
# relies on, and handed to the code through a generated header.

set(LUMOX_SCRAMBLER_KEY_TEXT "lumox-native-scrambler-1" CACHE STRING
    "Fixed 24-character ASCII text at the start of the protected-file key")

string(LENGTH "${LUMOX_SCRAMBLER_KEY_TEXT}" _lumox_key_length)
if(NOT _lumox_key_length EQUAL 24)
  message(FATAL_ERROR "LUMOX_SCRAMBLER_KEY_TEXT must be exactly 24 characters (got ${_lumox_key_length})")
endif()
if(NOT LUMOX_SCRAMBLER_KEY_TEXT MATCHES "^[ -~]+$" OR LUMOX_SCRAMBLER_KEY_TEXT MATCHES "[\\\"]")
  message(FATAL_ERROR "LUMOX_SCRAMBLER_KEY_TEXT must be printable ASCII without quotes or backslashes")
endif()

set(LUMOX_HEALTH_PROBE_URL "http://www.gstatic.com/generate_204" CACHE STRING
    "Public plain-HTTP address answering 204, through which a node's delay is measured")
if(NOT LUMOX_HEALTH_PROBE_URL MATCHES "^http://[^ \"\\]+$")
  message(FATAL_ERROR "LUMOX_HEALTH_PROBE_URL must be a plain http:// address")
endif()

# The fallback service address and the key that scrambles it. The address is
# never written into a source: the generated header holds only the key and
# the XOR table (byte i of the address XOR byte i mod 20 of the key).
set(LUMOX_FALLBACK_API_BASE "http://127.0.0.1:38080" CACHE STRING
    "Fallback service address (22 characters: http(s)://host[:port], no path), stored only scrambled")
set(LUMOX_FALLBACK_API_KEY "Lx7qP2vN9sT4wZ6kR3mH" CACHE STRING
    "20-character ASCII key that scrambles the fallback service address")

string(LENGTH "${LUMOX_FALLBACK_API_BASE}" _lumox_fallback_length)
if(NOT _lumox_fallback_length EQUAL 22)
  message(FATAL_ERROR "LUMOX_FALLBACK_API_BASE must be exactly 22 characters (got ${_lumox_fallback_length})")
endif()
if(NOT LUMOX_FALLBACK_API_BASE MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "LUMOX_FALLBACK_API_BASE must be http(s)://host[:port] without a path or trailing slash")
endif()
string(LENGTH "${LUMOX_FALLBACK_API_KEY}" _lumox_fallback_key_length)
if(NOT _lumox_fallback_key_length EQUAL 20)
  message(FATAL_ERROR "LUMOX_FALLBACK_API_KEY must be exactly 20 characters (got ${_lumox_fallback_key_length})")
endif()
if(NOT LUMOX_FALLBACK_API_KEY MATCHES "^[ -~]+$" OR LUMOX_FALLBACK_API_KEY MATCHES "[\\\"]")
  message(FATAL_ERROR "LUMOX_FALLBACK_API_KEY must be printable ASCII without quotes or backslashes")
endif()

# lumox_scramble(TEXT KEY OUT): OUT = "0x.., 0x.., …", byte i of TEXT XOR
# byte (i modulo the key's length) of KEY. Used for every scrambled value, in
# the generated header and in the scripts that carry a copy.
function(lumox_scramble text key out)
  string(HEX "${text}" _text_hex)
  string(HEX "${key}" _key_hex)
  string(LENGTH "${text}" _text_length)
  string(LENGTH "${key}" _key_length)
  math(EXPR _last "${_text_length} - 1")
  set(_table)
  foreach(_index RANGE 0 ${_last})
    math(EXPR _at "${_index} * 2")
    math(EXPR _key_at "(${_index} % ${_key_length}) * 2")
    string(SUBSTRING "${_text_hex}" ${_at} 2 _byte)
    string(SUBSTRING "${_key_hex}" ${_key_at} 2 _key_byte)
    math(EXPR _scrambled "0x${_byte} ^ 0x${_key_byte}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND _table ${_scrambled})
  endforeach()
  list(JOIN _table ", " _joined)
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

# The table as "0x.., 0x.., …", also for the page script's copy of it.
lumox_scramble("${LUMOX_FALLBACK_API_BASE}" "${LUMOX_FALLBACK_API_KEY}" LUMOX_FALLBACK_API_BYTES)

# The OSS configuration script's remote configuration document, kept in the
# script only scrambled with its own key (the script also carries the
# scrambled fallback address above).
set(LUMOX_OSS_CONFIG_URL "http://127.0.0.1:38080/oss/lumox-config.json" CACHE STRING
    "Address of the remote configuration document the front-end's OSS script loads, stored only scrambled")
set(LUMOX_OSS_CONFIG_KEY "Vq8nT3kW5zR1mJ7pX2cL" CACHE STRING
    "ASCII key that scrambles the remote configuration address")
if(NOT LUMOX_OSS_CONFIG_URL MATCHES "^https?://[^ \"\\]+$" OR NOT LUMOX_OSS_CONFIG_URL MATCHES "^[!-~]+$")
  message(FATAL_ERROR "LUMOX_OSS_CONFIG_URL must be an ASCII http(s):// address without quotes, backslashes or spaces")
endif()
if(NOT LUMOX_OSS_CONFIG_KEY MATCHES "^[ -~]+$" OR LUMOX_OSS_CONFIG_KEY MATCHES "[\\\"]")
  message(FATAL_ERROR "LUMOX_OSS_CONFIG_KEY must be non-empty printable ASCII without quotes or backslashes")
endif()
lumox_scramble("${LUMOX_OSS_CONFIG_URL}" "${LUMOX_OSS_CONFIG_KEY}" LUMOX_OSS_CONFIG_URL_BYTES)

# The platform name the update checks ask for: the one the build targets.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(LUMOX_UPDATE_PLATFORM "darwin")
else()
  set(LUMOX_UPDATE_PLATFORM "linux")
endif()

set(LUMOX_SERVICE_API_HOST "127.0.0.1" CACHE STRING
    "Host name of the service's API; the relay answers its reporting endpoint locally")
if(NOT LUMOX_SERVICE_API_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "LUMOX_SERVICE_API_HOST must be a bare host name or IPv4 address")
endif()

# The service panel's site name (its app_name), which names the main select
# group of its subscriptions: the group a picked node is selected in.
set(LUMOX_SERVICE_GROUP_NAME "Lumox" CACHE STRING
    "The service panel's site name, which names its subscription's main select group")
if(NOT LUMOX_SERVICE_GROUP_NAME MATCHES "^[^\t\r\n]+$" OR LUMOX_SERVICE_GROUP_NAME MATCHES "[\\\"]")
  message(FATAL_ERROR "LUMOX_SERVICE_GROUP_NAME must be non-empty text without quotes, backslashes, tabs or line breaks")
endif()

set(LUMOX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${LUMOX_GENERATED_DIR}/lumox/build_settings.hpp @ONLY)

# For the tests only: the plain fallback address, so that they can check the
# descrambled value against the configured one. No product source includes it.
file(CONFIGURE OUTPUT ${LUMOX_GENERATED_DIR}/lumox/build_settings_for_tests.hpp
     CONTENT "// Generated from the CMake build settings for the tests; do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace lumox::build_settings::for_tests {\n\ninline constexpr std::string_view fallbackAPIBase = \"@LUMOX_FALLBACK_API_BASE@\";\n\n}  // namespace lumox::build_settings::for_tests\n"
     @ONLY)

# The page script's credential key ends in this fixed text (letters, digits or
# punctuation): the key of the login credential blob is the token's letters
# and digits followed by it, cut to 16 characters.
set(LUMOX_CREDENTIAL_KEY_SUFFIX "Lumox.Page.Key!" CACHE STRING
    "15 ASCII letters, digits or punctuation ending the page's login credential key")
string(LENGTH "${LUMOX_CREDENTIAL_KEY_SUFFIX}" _lumox_suffix_length)
if(NOT _lumox_suffix_length EQUAL 15 OR NOT LUMOX_CREDENTIAL_KEY_SUFFIX MATCHES "^[!-~]+$")
  message(FATAL_ERROR "LUMOX_CREDENTIAL_KEY_SUFFIX must be exactly 15 ASCII letters, digits or punctuation (got ${_lumox_suffix_length} characters)")
endif()

# The operating system the page reports to the front-end (process.platform)
# and the form of its home folder follow the OS this build targets.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(LUMOX_PAGE_PLATFORM "darwin")
  set(_lumox_home_default "/Users/lumox")
  set(_lumox_home_pattern "^/Users/[A-Za-z0-9._-]+$")
else()
  set(LUMOX_PAGE_PLATFORM "linux")
  set(_lumox_home_default "/home/lumox")
  set(_lumox_home_pattern "^/[A-Za-z0-9._/-]+$")
endif()
set(LUMOX_PAGE_DEFAULT_HOME "${_lumox_home_default}" CACHE STRING
    "Home folder the page reports in process.env.HOME when the front-end asks (/Users/NAME on macOS)")
if(NOT LUMOX_PAGE_DEFAULT_HOME MATCHES "${_lumox_home_pattern}" OR LUMOX_PAGE_DEFAULT_HOME MATCHES "/$")
  message(FATAL_ERROR "LUMOX_PAGE_DEFAULT_HOME must be an absolute folder path without a trailing slash (on macOS /Users/NAME)")
endif()

# The page script's copy of these settings, as script literals.
string(REPLACE "\\" "\\\\" LUMOX_CREDENTIAL_KEY_SUFFIX_JS "${LUMOX_CREDENTIAL_KEY_SUFFIX}")
string(REPLACE "\"" "\\\"" LUMOX_CREDENTIAL_KEY_SUFFIX_JS "${LUMOX_CREDENTIAL_KEY_SUFFIX_JS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../page/build_settings.js.in ${LUMOX_GENERATED_DIR}/page/build_settings.js @ONLY)
