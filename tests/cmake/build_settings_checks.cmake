# The addresses the front-end sends the login and its token to: a configure
# with each value of the table below, through the real BuildSettings.cmake,
# stops with the message or goes through.
#   label | setting | value | "refused" or "accepted"
set(LUMOX_ADDRESS_SETTING_CASES
    "ossHttps|LUMOX_OSS_CONFIG_URL|https://oss.example.com/lumox.json|accepted"
    "ossLocalhost|LUMOX_OSS_CONFIG_URL|http://localhost:8080/lumox.json|accepted"
    "ossIpv6Loopback|LUMOX_OSS_CONFIG_URL|http://[::1]:8080/c.json|accepted"
    "ossPlainHttp|LUMOX_OSS_CONFIG_URL|http://oss.example.com/lumox.json|refused"
    "ossLoopbackLookalike|LUMOX_OSS_CONFIG_URL|http://127.0.0.1.example.com/c.json|refused"
    "ossLocalhostLookalike|LUMOX_OSS_CONFIG_URL|http://localhost.example.com/c.json|refused"
    "fallbackHttps|LUMOX_FALLBACK_API_BASE|https://api.example.io|accepted"
    "fallbackLoopback|LUMOX_FALLBACK_API_BASE|http://127.0.0.2:38080|accepted"
    "fallbackPlainHttp|LUMOX_FALLBACK_API_BASE|http://api.example.com|refused")
foreach(case IN LISTS LUMOX_ADDRESS_SETTING_CASES)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 label)
  list(GET parts 1 setting)
  list(GET parts 2 value)
  list(GET parts 3 outcome)
  set(name BuildSettings.${outcome}.${label})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} --fresh -S ${CMAKE_CURRENT_LIST_DIR}/build_settings_probe
                   -B ${CMAKE_CURRENT_BINARY_DIR}/build_settings_probes/${label}
                   -DLUMOX_SOURCE_DIR=${PROJECT_SOURCE_DIR} -D${setting}=${value})
  if(outcome STREQUAL "refused")
    set_tests_properties(${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${setting} must be an https:// address")
  else()
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "CMake Error")
  endif()
endforeach()
