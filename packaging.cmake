# The Debian package: scripts/package builds it with CPack from a tree
# configured for /usr.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tempul")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "TEMPUL maintainers <maintainers@users.noreply.c-seed-ef6a3731.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DCF77 radio clock: sets the clock or serves the time")
set(CPACK_PACKAGE_DESCRIPTION
    "TEMPUL decodes the DCF77 long-wave time signal from a receiver on one bit of\n"
    "a port (serial modem lines, USB serial adapters, parallel port, game port,\n"
    "GPIO) and sets the system clock, or hands the time to chrony or ntpd as a\n"
    "reference clock (SOCK or NTP shared memory). It runs in a small window or\n"
    "headless as a system service.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "systemd | systemd-standalone-sysusers, init-system-helpers (>= 1.50)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chrony | ntpsec")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.invalid/tempul")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The maintainer scripts under the names dpkg wants.
set(TEMPUL_CONTROL_EXTRA "")
foreach(part postinst prerm postrm conffiles)
  configure_file(resources/debian-${part} ${CMAKE_BINARY_DIR}/debian/${part} @ONLY)
  list(APPEND TEMPUL_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/${part})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${TEMPUL_CONTROL_EXTRA}")

# What Debian wants of every package's documentation.
install(FILES resources/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/debian-changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian-changelog)
add_custom_target(tempul_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
