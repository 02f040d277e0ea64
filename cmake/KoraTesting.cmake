# kora_add_test(NAME <exe> SOURCES <files...> LIBS <targets...> [QT])
# One GoogleTest executable per subsystem; every test case becomes a CTest
# test. Every suite links the shared helpers (kora_test_support); QT gives
# the window tests their main with one application object
# (kora_qt_test_main). Window tests run on Qt's offscreen platform. Each test gets its own
# scratch folder in KORA_TEST_TMP so parallel runs never share files. The
# home and XDG folders point into the build tree, so no test writes into the
# real user's settings.
include(GoogleTest)

set(KORA_TEST_ROOT ${CMAKE_BINARY_DIR}/testtmp)
file(MAKE_DIRECTORY ${KORA_TEST_ROOT}/home ${KORA_TEST_ROOT}/config ${KORA_TEST_ROOT}/data)
set(KORA_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen"
  "KORA_TEST_TMP=${KORA_TEST_ROOT}"
  "HOME=${KORA_TEST_ROOT}/home"
  "XDG_CONFIG_HOME=${KORA_TEST_ROOT}/config"
  "XDG_DATA_HOME=${KORA_TEST_ROOT}/data"
  ${KORA_SANITIZER_ENVIRONMENT})

function(kora_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  kora_require_targets("kora_add_test(${T_NAME})" ${T_LIBS})
  add_executable(${T_NAME} ${T_SOURCES})
  if(KORA_SANITIZE)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  endif()
  if(T_QT)
    set(main kora_qt_test_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kora_test_support GTest::gtest GTest::gmock ${main} Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    KORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    KORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The discovery writes each property value as separate words, so a list
  # such as the environment would keep only its first entry: a script run
  # after it sets the whole environment on every test it found.
  set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_environment.cmake)
  file(WRITE ${environment_script}
    "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${KORA_TEST_ENVIRONMENT}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
endfunction()
