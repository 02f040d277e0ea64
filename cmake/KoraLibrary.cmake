# kora_static_library(<name> <sources...>): one static library per folder,
# include paths from the repository root. A folder whose sources are still
# to come yields an interface target, so configuring never breaks.
function(kora_static_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# Fails the configuration on a misspelt target: every dependency must be a
# target, save the system's dl library, absolute paths, linker flags and
# generator expressions (a bare unknown name would silently become -lname).
function(kora_require_targets context)
  foreach(item IN LISTS ARGN)
    if(TARGET ${item} OR item IN_LIST CMAKE_DL_LIBS OR IS_ABSOLUTE "${item}"
       OR item MATCHES "^-" OR item MATCHES "^\\$<")
      continue()
    endif()
    message(FATAL_ERROR "${context}: no target named '${item}'")
  endforeach()
endfunction()

# Links dependencies whatever kind of target kora_static_library made.
function(kora_link name)
  if(NOT TARGET ${name})
    message(FATAL_ERROR "kora_link: no target named '${name}'")
  endif()
  kora_require_targets("kora_link(${name})" ${ARGN})
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
