# Embeds the bundled page script (SCRIPT, written by bundle_page_script.mjs)
# unchanged in one C++ string constant (OUTPUT).
# tests/page/page_script.js bundles the same way (a page test compares the two).
file(READ "${SCRIPT}" script)
string(FIND "${script}" ")lumoxpage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "page script contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from page/*.js; do not edit.\n"
  "#include \"bridge/page_script.hpp\"\n\n"
  "namespace lumox {\n\n"
  "const std::string_view nativeCompatibilityScript = R\"lumoxpage(${script})lumoxpage\";\n\n"
  "}  // namespace lumox\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
