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

string(HEX "${LUMOX_FALLBACK_API_BASE}" _lumox_fallback_hex)
string(HEX "${LUMOX_FALLBACK_API_KEY}" _lumox_fallback_key_hex)
set(_lumox_fallback_table)
foreach(_lumox_index RANGE 0 21)
  math(EXPR _lumox_at "${_lumox_index} * 2")
  math(EXPR _lumox_key_at "(${_lumox_index} % 20) * 2")
  string(SUBSTRING "${_lumox_fallback_hex}" ${_lumox_at} 2 _lumox_byte)
  string(SUBSTRING "${_lumox_fallback_key_hex}" ${_lumox_key_at} 2 _lumox_key_byte)
  math(EXPR _lumox_scrambled "0x${_lumox_byte} ^ 0x${_lumox_key_byte}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND _lumox_fallback_table ${_lumox_scrambled})
endforeach()
# The table as "0x.., 0x.., …", also for the page script's copy of it.
list(JOIN _lumox_fallback_table ", " LUMOX_FALLBACK_API_BYTES)

set(LUMOX_SERVICE_API_HOST "127.0.0.1" CACHE STRING
    "Host name of the service's API; the relay answers its reporting endpoint locally")
if(NOT LUMOX_SERVICE_API_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "LUMOX_SERVICE_API_HOST must be a bare host name or IPv4 address")
endif()

set(LUMOX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${LUMOX_GENERATED_DIR}/lumox/build_settings.hpp @ONLY)

# For the tests only: the plain fallback address, so that they can check the
# descrambled value against the configured one. No product source includes it.
file(CONFIGURE OUTPUT ${LUMOX_GENERATED_DIR}/lumox/build_settings_for_tests.hpp
     CONTENT "// Generated from the CMake build settings for the tests; do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace lumox::build_settings::for_tests {\n\ninline constexpr std::string_view fallbackAPIBase = \"@LUMOX_FALLBACK_API_BASE@\";\n\n}  // namespace lumox::build_settings::for_tests\n"
     @ONLY)
