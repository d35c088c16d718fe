# Joins the page script's parts into one C++ string constant. The parts, in
# order and each under a "// ---- <file name>" line, take the place of the
# marker line in page_script_wrapper.js.txt: one function that runs at once and
# opens with the install guard, whose early return ends the whole script.
# tests/page/page_script.js joins the same way (a page test compares the two).
file(READ "${CMAKE_CURRENT_LIST_DIR}/page_script_wrapper.js.txt" wrapper)
set(marker "// @PAGE_SCRIPT_PARTS@\n")
string(FIND "${wrapper}" "${marker}" marker_at)
if(marker_at EQUAL -1)
  message(FATAL_ERROR "page_script_wrapper.js.txt lacks its parts marker line")
endif()
string(LENGTH "${marker}" marker_length)
math(EXPR tail_at "${marker_at} + ${marker_length}")

string(SUBSTRING "${wrapper}" 0 ${marker_at} joined)
foreach(part IN LISTS PARTS)
  file(READ "${part}" text)
  get_filename_component(name "${part}" NAME)
  string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
string(SUBSTRING "${wrapper}" ${tail_at} -1 tail)
string(APPEND joined "${tail}")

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
