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
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")

include(CPack)
