# korva_add_gtest(NAME <exe> SOURCES <files...> LIBS <libs...> LABELS <labels...>
#                 [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# Builds one GoogleTest program and registers each of its tests with CTest, each with a
# time-out so that a deadlock fails instead of stalling the run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(korva_add_gtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    korva_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(env "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${T_NAME}" "QT_QPA_PLATFORM=offscreen"
        "KORVA_BUILD_DIR=${CMAKE_BINARY_DIR}" "KORVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${T_ENVIRONMENT})
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${env}")
endfunction()
