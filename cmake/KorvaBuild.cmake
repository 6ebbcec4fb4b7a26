# Compiler settings shared by every target of the project.

set(KORVA_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual -Wformat=2)
if(KORVA_WERROR)
    list(APPEND KORVA_WARNINGS -Werror)
endif()

if(KORVA_SANITIZE)
    add_compile_options(-fsanitize=${KORVA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KORVA_SANITIZE})
endif()

if(KORVA_FUZZ)
    # Coverage of our own code guides the fuzz targets (system libraries are not instrumented).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings for the project's own code only: third-party headers come in as SYSTEM.
function(korva_defaults target)
    target_compile_options(${target} PRIVATE ${KORVA_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
endfunction()
