# Debian package, built from the build directory with
#   cpack -G DEB -B <output dir>     (or: cmake --build . --target package)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Mimoza File Name developers")
set(CPACK_PACKAGE_CONTACT
    "Mimoza File Name developers <mimoza-filename@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch renamer that puts one prefix in front of every file name")
# Debian wants the long description wrapped; CPack keeps these line breaks.
set(CPACK_PACKAGE_DESCRIPTION [[
Mimoza File Name renames every file of a chosen folder in one go by
putting the same prefix in front of each name. The folder, the prefix
and the renaming are all handled from a single window.

The user interface is in Japanese.]])

# The tree installs under GNUInstallDirs paths relative to the prefix, so the
# package can move them to /usr whatever CMAKE_INSTALL_PREFIX says.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
# Library dependencies come from dpkg-shlibdeps. It cannot see what is only
# opened at run time: the window asks fontconfig for IPAPGothic. The X11
# platform plugin (libqxcb.so) ships in libqt6gui6 on Debian 12, which the
# linked Qt libraries already pull in; qt6-qpa-plugins holds only VNC.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Japanese texts (the name box's context menu and the like) are
# loaded at start from the translations that qt6-translations-l10n carries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# Without it a Wayland desktop with no XWayland has no way to show the window;
# xdg-open opens the guide from the desktop entry's Help action.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")

# The Debian changelog, compressed the way Debian wants it; the copyright
# file is installed with the program. The version has no Debian revision, so
# this is a native package, whose changelog Debian names changelog.gz (not
# changelog.Debian.gz, which would stand beside an upstream changelog).
include("${CMAKE_CURRENT_LIST_DIR}/GzipN.cmake")
set(MIMOZA_DEBIAN_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
mimoza_gzip("${CMAKE_CURRENT_LIST_DIR}/changelog" "${MIMOZA_DEBIAN_CHANGELOG}")
add_custom_target(debian-changelog ALL DEPENDS "${MIMOZA_DEBIAN_CHANGELOG}")
install(FILES "${MIMOZA_DEBIAN_CHANGELOG}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# lintian's one false positive for this package, with the reason.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/mimoza-filename.lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME mimoza-filename)
# Registers the usage guide with doc-base, so documentation browsers list it.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/mimoza-filename-guide.doc-base"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc-base" RENAME mimoza-filename-guide)

include(CPack)
