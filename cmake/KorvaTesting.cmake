# korva_add_gtest(NAME <exe> SOURCES <files...> LIBS <libs...> LABELS <labels...>
#                 [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>] [QT] [MAIN <file>])
# With QT the program's main makes a QApplication (offscreen) before running the tests; with
# MAIN the program brings its own main in that file.
# Builds one GoogleTest program and registers each of its tests with CTest, each with a
# time-out so that a deadlock fails instead of stalling the run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(korva_add_gtest)
    cmake_parse_arguments(T "QT" "NAME;TIMEOUT;MAIN" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${T_NAME} ${T_SOURCES} ${T_MAIN})
    korva_defaults(${T_NAME})
    if(T_MAIN)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    elseif(T_QT)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korva_qtestmain GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    target_compile_definitions(${T_NAME} PRIVATE KORVA_BUILD_DIR="${CMAKE_BINARY_DIR}"
        KORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Discovery passes properties through a generated script that splits every list, so the
    # labels travel as one text ("core_link": `ctest -L core` and `-L link` both match it) and
    # the environment travels in the command line, through env.
    string(JOIN "_" label ${T_LABELS})
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
        "env;QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${T_NAME};KORVA_BUILD_DIR=${CMAKE_BINARY_DIR};KORVA_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENVIRONMENT}")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${label}")
endfunction()
