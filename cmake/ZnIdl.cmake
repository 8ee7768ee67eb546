# zn_idl(TARGET <t> IDL <files...> [IMPORT_DIRS <dirs...>] [DEPENDS <zn_idl targets...>])
#
# Runs the interface compiler (tools/idlc) on each IDL file. For <dir>/<name>.idl
# it writes ${CMAKE_BINARY_DIR}/generated/<dir's folder name>/<name>.h,
# <name>_dispatch.cpp and <name>.json, so code includes <folder/name.h>.
# <t> is a static library of the dispatch tables whose users see the generated
# tree. Imports are found in the IDL's own folder, then in IMPORT_DIRS; the
# compiler reports the files it read so that editing an import regenerates.
# DEPENDS names the zn_idl targets whose headers the imports need.

set(ZN_IDLC ${CMAKE_SOURCE_DIR}/tools/idlc/idlc)
file(GLOB ZN_IDLC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/idlc/idl/*.py)
set(ZN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(zn_idl)
  cmake_parse_arguments(I "" "TARGET" "IDL;IMPORT_DIRS;DEPENDS" ${ARGN})
  if(NOT I_TARGET OR NOT I_IDL)
    message(FATAL_ERROR "zn_idl needs TARGET and IDL")
  endif()
  set(import_args)
  foreach(dir IN LISTS I_IMPORT_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND import_args -I ${dir})
  endforeach()
  set(sources)
  foreach(idl IN LISTS I_IDL)
    get_filename_component(idl ${idl} ABSOLUTE)
    get_filename_component(folder ${idl} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    get_filename_component(stem ${idl} NAME_WE)
    set(out ${ZN_GENERATED_DIR}/${folder})
    set(outputs ${out}/${stem}.h ${out}/${stem}_dispatch.cpp ${out}/${stem}.json)
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${folder}_${stem}.idl.d)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${Python3_EXECUTABLE} ${ZN_IDLC} ${import_args} -o ${ZN_GENERATED_DIR}
              --depfile ${depfile} ${idl}
      DEPENDS ${idl} ${ZN_IDLC} ${ZN_IDLC_SOURCES}
      DEPFILE ${depfile}
      COMMENT "Compiling interface definitions ${folder}/${stem}.idl"
      VERBATIM)
    list(APPEND sources ${outputs})
  endforeach()
  # Generating needs no built library: a target of its own keeps it from
  # waiting for the libraries the tables link to.
  add_custom_target(${I_TARGET}_generate DEPENDS ${sources})
  add_library(${I_TARGET} STATIC ${sources})
  add_dependencies(${I_TARGET} ${I_TARGET}_generate)
  target_include_directories(${I_TARGET} PUBLIC ${ZN_GENERATED_DIR})
  target_link_libraries(${I_TARGET} PUBLIC zn_automation ${I_DEPENDS})
endfunction()
