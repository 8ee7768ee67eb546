# Removes what the last `cmake --install` wrote, as listed in MANIFEST
# (install_manifest.txt), then the folders it leaves empty up to the prefix,
# and brings the desktop's caches up to date.
#   cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing installed from this build: ${MANIFEST} is missing")
endif()
file(STRINGS "${MANIFEST}" files ENCODING UTF-8)

# The prefix is where the install root's component list lies below.
set(marker "/lib/zendranet/System/components")
set(prefix "")
foreach(file ${files})
  string(LENGTH "${file}" length)
  string(LENGTH "${marker}" marker_length)
  if(length GREATER marker_length)
    math(EXPR start "${length} - ${marker_length}")
    string(SUBSTRING "${file}" ${start} -1 tail)
    if(tail STREQUAL marker)
      string(SUBSTRING "${file}" 0 ${start} prefix)
    endif()
  endif()
endforeach()
if(prefix STREQUAL "")
  message(FATAL_ERROR "${MANIFEST} is not an install of this system")
endif()

set(folders "")
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# The install root goes whole once no file is left in it (its empty default
# folders are in no manifest).
set(root "${prefix}/lib/zendranet")
file(GLOB_RECURSE left "${root}/*")
if(NOT left)
  file(REMOVE_RECURSE "${root}")
  list(APPEND folders "${prefix}/lib")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/desktop_caches.cmake")
zn_update_desktop_caches("${prefix}/share")

# Folders left empty, deepest first, below the prefix only.
foreach(folder ${folders})
  while(IS_DIRECTORY "${folder}")
    string(FIND "${folder}" "${prefix}/" at)
    file(GLOB content "${folder}/*" "${folder}/.*")
    if(NOT at EQUAL 0 OR content)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
file(REMOVE "${MANIFEST}")
