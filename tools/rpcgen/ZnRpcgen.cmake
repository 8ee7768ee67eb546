# zn_rpcgen(TARGET <lib> JSON <description.json> NAME <name> GENERATOR_TARGET <target>
#           [BY_VALUE <interfaces...>] LIBS <targets...>)
# A static library of the proxies and stubs that tools/rpcgen writes from an
# interface description (made by GENERATOR_TARGET); code includes
# <rpc/<name>_rpc.h> and calls rpc::Register<Name>Marshalers().
set(ZN_RPCGEN ${CMAKE_CURRENT_LIST_DIR}/rpcgen.py)
function(zn_rpcgen)
  cmake_parse_arguments(R "" "TARGET;JSON;NAME;GENERATOR_TARGET" "BY_VALUE;LIBS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/rpcgen)
  set(by_value)
  foreach(i IN LISTS R_BY_VALUE)
    list(APPEND by_value --by-value ${i})
  endforeach()
  add_custom_command(
    OUTPUT ${out}/rpc/${R_NAME}_rpc.h ${out}/${R_NAME}_rpc.cpp
    COMMAND ${Python3_EXECUTABLE} ${ZN_RPCGEN} ${R_JSON} --name ${R_NAME} --out-dir ${out} ${by_value}
    DEPENDS ${R_JSON} ${ZN_RPCGEN} ${R_GENERATOR_TARGET}
    COMMENT "Generating proxies and stubs for ${R_NAME}"
    VERBATIM)
  add_library(${R_TARGET} STATIC ${out}/${R_NAME}_rpc.cpp ${out}/rpc/${R_NAME}_rpc.h)
  target_include_directories(${R_TARGET} PUBLIC ${out})
  target_link_libraries(${R_TARGET} PUBLIC ${R_LIBS})
endfunction()
