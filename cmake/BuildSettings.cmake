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

set(LUMOX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${LUMOX_GENERATED_DIR}/lumox/build_settings.hpp @ONLY)
