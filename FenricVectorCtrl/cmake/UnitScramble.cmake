# zn_unit_scramble_header(<out_header> <constants_file>)
# Reads the "name = value" lines of the unit scrambling constants file and
# writes a C++ header with them, so the data file stays the one source that
# both the viewer and the test map service read. Configuring fails on a
# missing or malformed value.
function(zn_unit_scramble_header out_header constants_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${constants_file})
  file(STRINGS ${constants_file} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    if(line MATCHES "^[ \t]*([a-z0-9_]+)[ \t]*=[ \t]*(.*)$")
      string(STRIP "${CMAKE_MATCH_2}" value)
      set(value_${CMAKE_MATCH_1} "${value}")
    elseif(NOT line MATCHES "^[ \t]*$")
      message(FATAL_ERROR "${constants_file}: cannot read the line '${line}'")
    endif()
  endforeach()

  set(passes "")
  foreach(key IN ITEMS k3 k2 k1 k0)
    foreach(part IN ITEMS modulus offset)
      set(value "${value_${key}_${part}}")
      if(NOT value MATCHES "^[0-9]+$" OR value LESS 1 OR value GREATER 255)
        message(FATAL_ERROR "${constants_file}: ${key}_${part} must be an integer from 1 to 255")
      endif()
    endforeach()
    string(APPEND passes "    {${value_${key}_modulus}, ${value_${key}_offset}},  // keyed by ${key}\n")
  endforeach()

  string(REGEX REPLACE "[ \t]+" ";" table_bytes "${value_header_table}")
  list(LENGTH table_bytes table_length)
  if(NOT table_length EQUAL 11)
    message(FATAL_ERROR "${constants_file}: header_table must hold 11 bytes")
  endif()
  set(table "")
  foreach(byte IN LISTS table_bytes)
    if(NOT byte MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]$")
      message(FATAL_ERROR "${constants_file}: header_table byte '${byte}' is not two hexadecimal digits")
    endif()
    string(APPEND table "0x${byte}, ")
  endforeach()

  file(CONFIGURE OUTPUT ${out_header} CONTENT [[
// Generated from @constants_file@; edit that file, not this one.
#pragma once

#include <array>
#include <cstdint>

struct UnitScramblePass {
  uint8_t modulus;
  uint8_t offset;
};

// The passes in the order they are undone.
inline constexpr std::array<UnitScramblePass, 4> kUnitScramblePasses = {{
@passes@}};

inline constexpr std::array<uint8_t, 11> kUnitScrambleHeaderTable = {@table@};
]] @ONLY)
endfunction()
