# The CD image a publisher burns or zips: the installer, the Lumora content
# folder beside it (where the installer looks for its content) and a short
# read-me, all at the top of the image.
#
#   cmake --build build --target lumora-installer
#   cmake --install build --prefix DIR     # lays the image out in DIR
#   (cd build && cpack)                    # build/Lumora-CD-<version>.tar.gz
#
# Only the installer is installed; the tests, the benchmark and the tools
# are not, and installing does not build them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS lumora-installer lumora-wizard RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/media/Lumora DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME Lumora-CD)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brenwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lumora installation CD")
set(CPACK_PACKAGE_FILE_NAME Lumora-CD-${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
