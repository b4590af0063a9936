# Compresses one file as Debian wants documentation compressed: gzip -9n,
# the best compression and no name or time stamp in the header, so the same
# input always gives the same bytes.
#
# In a project: mimoza_gzip(<input> <output>) adds the rule that makes
# <output>; a target must depend on <output>. Run as a script (cmake -P) it
# does the compression itself.
if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND "${GZIP}" -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE "${OUTPUT}")
        message(FATAL_ERROR "gzip could not compress ${INPUT}: ${result}")
    endif()
    return()
endif()

include_guard(GLOBAL)
find_program(GZIP_EXECUTABLE gzip REQUIRED)

function(mimoza_gzip input output)
    get_filename_component(dir "${output}" DIRECTORY)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
        COMMAND "${CMAKE_COMMAND}" "-DGZIP=${GZIP_EXECUTABLE}" "-DINPUT=${input}"
                "-DOUTPUT=${output}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${input}"
        VERBATIM)
endfunction()
