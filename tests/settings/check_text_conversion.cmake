# Every text of the core reaches Qt through the one conversion of src/settings/QtText.h (Latin-1
# bytes as the files hold them, file names in the file system's encoding, the terminal's text in its
# own). A QString::fromStdString or toStdString anywhere else in src/ would decode a label with a
# byte above 0x7F as UTF-8 and print "I?N" where the grid shows "IÄN".
#   cmake -DSOURCE_DIR=<checkout> -P check_text_conversion.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()
set(allowed "src/settings/QtText.h")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(found "")
foreach(source IN LISTS sources)
  if(source STREQUAL allowed)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "fromStdString|toStdString")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Texts converted outside src/settings/QtText.h (use ToQt/FromQt, PathToQt/PathFromQt "
                      "or ConsoleToQt/ConsoleFromQt):${found}")
endif()
message(STATUS "Every text reaches Qt through src/settings/QtText.h")
