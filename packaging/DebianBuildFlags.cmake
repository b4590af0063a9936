# The flags that Debian builds its own packages with, from dpkg-buildflags
# with every hardening feature on: fortified C library calls, the strong
# stack protector, and full RELRO with immediate binding. They come first, so
# that flags given on the command line still win; a release build keeps
# Debian's -O2 as Debian's packages do. A Debug build keeps its own flags
# (fortifying needs the optimiser). Without dpkg-buildflags (not a Debian
# system) nothing changes; -DMIMOZA_DEBIAN_BUILDFLAGS=OFF turns them off.
option(MIMOZA_DEBIAN_BUILDFLAGS "Build with the flags of Debian's own packages" ON)
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
if(MIMOZA_DEBIAN_BUILDFLAGS AND DPKG_BUILDFLAGS_EXECUTABLE
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    "${DPKG_BUILDFLAGS_EXECUTABLE}" --get ${kind}
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE debian_${kind}
            OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(CMAKE_CXX_FLAGS "${debian_CPPFLAGS} ${debian_CXXFLAGS} ${CMAKE_CXX_FLAGS}")
    foreach(kind IN ITEMS EXE SHARED MODULE)
        set(CMAKE_${kind}_LINKER_FLAGS "${debian_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
    endforeach()
    set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
    message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
