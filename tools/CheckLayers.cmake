# Fails when a file under src/ includes a header from a higher floor.
# Floors, lowest first; an include may point down or stay on its own floor.
#   cmake -DSOURCE_DIR=<repo>/src -P CheckLayers.cmake
# Every spelling counts: a quoted include is looked up beside the including
# file first and then from src/, as the compiler does ("../views/X.h" too);
# an angle-bracket include is looked up from src/ (<views/X.h>); an absolute
# path is judged when it lands in src/ and left alone elsewhere. Lines are
# spliced at a backslash-newline first, as the preprocessor does, so a
# directive continued on the next line is read whole. Every C and C++ source
# and header ending is read, not only .h and .cpp.
# Within a floor split by feature, a shared folder stands under every feature
# folder, so it includes no other folder of its floor: views/widgets/ holds
# the shared drawing pieces, services/network/ the one network client and the
# network's state.
# Run with -P, the script sets its own policies as the project does.
cmake_minimum_required(VERSION 3.25)
set(floors utilities models platform services shell views app)
set(shared_folders "views/widgets" "services/network")

function(floor_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  list(FIND floors "${top}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# The header an include names, as a path from src/: empty when it is not a
# file of src/ (a library's header, a generated file, an absolute path outside
# src/); "outside:<path>" when a relative spelling climbs out of src/ to a
# file beside it.
function(resolve_include source spelling header out)
  get_filename_component(source_folder "${SOURCE_DIR}/${source}" DIRECTORY)
  set(candidates "")
  cmake_path(IS_ABSOLUTE header absolute)
  if(absolute)
    list(APPEND candidates "${header}")
  else()
    if(spelling STREQUAL "\"")
      list(APPEND candidates "${source_folder}/${header}")
    endif()
    list(APPEND candidates "${SOURCE_DIR}/${header}")
  endif()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      cmake_path(NORMAL_PATH candidate)
      cmake_path(IS_PREFIX SOURCE_DIR "${candidate}" NORMALIZE inside)
      if(inside)
        cmake_path(RELATIVE_PATH candidate BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
        set(${out} "${relative}" PARENT_SCOPE)
      elseif(absolute)
        set(${out} "" PARENT_SCOPE)
      else()
        set(${out} "outside:${candidate}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

cmake_path(NORMAL_PATH SOURCE_DIR)
string(REGEX REPLACE "/$" "" SOURCE_DIR "${SOURCE_DIR}")
set(endings c cc cpp cxx c++ C ixx cppm h hh hpp hxx h++ H ipp inl tpp tcc txx inc)
list(TRANSFORM endings PREPEND "${SOURCE_DIR}/*." OUTPUT_VARIABLE patterns)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" ${patterns})
# .c and .C are one pattern on a file system that ignores case.
list(REMOVE_DUPLICATES sources)
list(SORT sources)
set(violations "")
foreach(source IN LISTS sources)
  floor_of("${source}" from)
  if(from EQUAL -1)
    string(APPEND violations "  ${source}: not on any floor (${floors})\n")
    continue()
  endif()
  # Read whole and walked as one string rather than as a list of lines: a
  # semicolon or an unpaired bracket in a line would split or join list items.
  # The leading newline lets the first line match like every other.
  file(READ "${SOURCE_DIR}/${source}" text)
  string(REGEX REPLACE "\\\\[ \t]*\r?\n" "" text "${text}")
  string(PREPEND text "\n")
  while(TRUE)
    string(REGEX MATCH "\n[ \t]*#[ \t]*include[ \t]*([\"<])([^\"<>\r\n]+)[\">]" matched "${text}")
    if(NOT matched)
      break()
    endif()
    set(spelling "${CMAKE_MATCH_1}")
    set(written "${CMAKE_MATCH_2}")
    string(FIND "${text}" "${matched}" at)
    string(LENGTH "${matched}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${text}" ${after} -1 text)
    resolve_include("${source}" "${spelling}" "${written}" header)
    if(header STREQUAL "")
      continue()
    endif()
    if(header MATCHES "^outside:(.*)")
      string(APPEND violations "  ${source} includes ${written}, which is not under src/ (${CMAKE_MATCH_1})\n")
      continue()
    endif()
    if(header STREQUAL written)
      set(shown "${header}")
    else()
      set(shown "${header} (written ${written})")
    endif()
    floor_of("${header}" to)
    if(to GREATER from)
      string(APPEND violations "  ${source} includes ${shown}\n")
    else()
      foreach(shared IN LISTS shared_folders)
        string(REGEX MATCH "^[^/]+" shared_floor "${shared}")
        if(source MATCHES "^${shared}/" AND header MATCHES "^${shared_floor}/"
           AND NOT header MATCHES "^${shared}/")
          string(APPEND violations "  ${source} includes ${shown}: ${shared}/ is below every feature folder of ${shared_floor}/\n")
        endif()
      endforeach()
    endif()
  endwhile()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that point up a floor (${floors}):\n${violations}")
endif()
list(LENGTH sources count)
message(STATUS "Layers: ${count} files, every include points down or sideways")
