# The catalogue server "QCLISVR.QSRV" (libqclisvr.so) and the enciphering of
# its passwords, which the shell shares. Included once by the build.
kora_static_library(kora_catalogue_secret ${CMAKE_CURRENT_LIST_DIR}/CatalogueSecret.cpp)
kora_link(kora_catalogue_secret kora_win)

add_library(kora_catalogue_server STATIC ${CMAKE_CURRENT_LIST_DIR}/CatalogueServer.cpp)
target_include_directories(kora_catalogue_server PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kora_catalogue_server PUBLIC kora_com kora_win kora_vb kora_catalogue_secret SQLite::SQLite3)

add_library(qclisvr SHARED ${CMAKE_CURRENT_LIST_DIR}/QcliSvrLibrary.cpp)
target_link_libraries(qclisvr PRIVATE kora_catalogue_server)
set_target_properties(qclisvr PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

if(TARGET kora-regsvr)
  add_custom_command(TARGET qclisvr POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windir
    COMMAND ${CMAKE_COMMAND} -E env KORA62_WINDIR=${CMAKE_BINARY_DIR}/windir $<TARGET_FILE:kora-regsvr> $<TARGET_FILE:qclisvr>
    VERBATIM)
  add_dependencies(qclisvr kora-regsvr)
endif()
