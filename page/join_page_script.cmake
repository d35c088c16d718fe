# Joins the page script's parts into one C++ string constant. The parts are
# wrapped into a single function that runs immediately, so that an early
# return in the install guard ends the whole script.
set(joined "(function () {\n")
foreach(part IN LISTS PARTS)
  file(READ "${part}" text)
  get_filename_component(name "${part}" NAME)
  string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
string(APPEND joined "})();\n")
string(FIND "${joined}" ")lumoxpage\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "page script contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from page/*.js; do not edit.\n"
  "#include \"bridge/page_script.hpp\"\n\n"
  "namespace lumox {\n\n"
  "const std::string_view nativeCompatibilityScript = R\"lumoxpage(${joined})lumoxpage\";\n\n"
  "}  // namespace lumox\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
