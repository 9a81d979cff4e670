# Installing SPINWORD as a desktop game: the programs, the starter puzzles,
# a menu entry, the icon in the sizes desktops ask for, AppStream metadata,
# the manual page and the package's documents; and the .deb made from it
# (cpack in a build folder). Included once the programs' targets are made.
include(GNUInstallDirs)

# The application's name for the desktop: the menu entry's file, the icon and
# the AppStream component are called so.
set(SPINWORD_APP_ID org.spinword.spinword CACHE STRING "Reverse-DNS name of the application")
set(SPINWORD_MAINTAINER "SPINWORD maintainers <maintainers@spinword.example>" CACHE STRING
  "Name and address of the package's maintainer")

# `spinword` is the program a player runs: a game, so it goes where Debian
# and the file-system standard put games (/usr/games, /usr/local/games, both
# on Debian's PATH). `spinword-window` is run only by it, so it goes where
# helper programs go. The starter puzzles go in the package's data folder.
# Each is found from the program's own place, so an install to any prefix
# works.
set(SPINWORD_INSTALL_BINDIR games CACHE STRING
  "Where spinword is installed, under the prefix (bin for a folder on every PATH)")
set(SPINWORD_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/spinword)
set(SPINWORD_DATA_DIR ${CMAKE_INSTALL_DATADIR}/spinword)
file(RELATIVE_PATH SPINWORD_HELPERS_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${SPINWORD_INSTALL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBEXECDIR}/spinword)
file(RELATIVE_PATH SPINWORD_DATA_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${SPINWORD_INSTALL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/spinword)
target_compile_definitions(spinword_command_line PUBLIC
  SPINWORD_HELPERS_FROM_PROGRAM="${SPINWORD_HELPERS_FROM_PROGRAM}"
  SPINWORD_DATA_FROM_PROGRAM="${SPINWORD_DATA_FROM_PROGRAM}")
install(TARGETS spinword RUNTIME DESTINATION ${SPINWORD_INSTALL_BINDIR})
install(TARGETS spinword-window RUNTIME DESTINATION ${SPINWORD_HELPER_DIR})
install(FILES ${CMAKE_BINARY_DIR}/starter/SPINWORD.DAT DESTINATION ${SPINWORD_DATA_DIR})
# The page's site, which `spinword --serve` serves, when it has been built
# (./web.sh builds it into build-web/site): -DSPINWORD_SITE_DIR=build-web/site.
set(SPINWORD_SITE_DIR "" CACHE PATH "The built site (build-web/site) to install for --serve")
if(SPINWORD_SITE_DIR)
  if(NOT EXISTS ${SPINWORD_SITE_DIR}/index.html)
    message(FATAL_ERROR "SPINWORD_SITE_DIR: ${SPINWORD_SITE_DIR} holds no index.html: "
      "build the site with ./web.sh")
  endif()
  install(DIRECTORY ${SPINWORD_SITE_DIR}/ DESTINATION ${SPINWORD_DATA_DIR}/site)
endif()

# The release's date, for the metadata and the package's change log: the
# last commit's, or the build's when there is no history.
find_package(Git QUIET)
set(SPINWORD_RELEASE_EPOCH "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE SPINWORD_RELEASE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(spinword_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(SPINWORD_RELEASE_EPOCH MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${SPINWORD_RELEASE_EPOCH})
endif()
string(TIMESTAMP SPINWORD_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SPINWORD_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${spinword_saved_epoch}")

set(dist ${CMAKE_BINARY_DIR}/dist)
configure_file(dist/spinword.desktop.in ${dist}/${SPINWORD_APP_ID}.desktop @ONLY)
configure_file(dist/spinword.metainfo.xml.in ${dist}/${SPINWORD_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/spinword.6 ${dist}/spinword.6 @ONLY)
configure_file(dist/changelog.in ${dist}/changelog @ONLY)
# Manual pages and change logs are installed compressed, without a time stamp.
# gzip gives each output its input's modification time, older than the other
# input: the outputs are touched, or the step would run at every build.
add_custom_command(OUTPUT ${dist}/spinword.6.gz ${dist}/changelog.gz
  COMMAND gzip -9nkf ${dist}/spinword.6 ${dist}/changelog
  COMMAND ${CMAKE_COMMAND} -E touch ${dist}/spinword.6.gz ${dist}/changelog.gz
  DEPENDS ${dist}/spinword.6 ${dist}/changelog
  COMMENT "Compressing the manual page and the change log")
install(FILES ${dist}/${SPINWORD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${SPINWORD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/spinword.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES dist/copyright ${dist}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon: the game's wheel, drawn by the game's own code.
add_executable(mkicon tools/mkicon.cpp)
target_link_libraries(mkicon PRIVATE spinword_headless)
set(SPINWORD_ICON_SIZES 16 32 48 64 128 256)
set(SPINWORD_ICONS)
foreach(size ${SPINWORD_ICON_SIZES})
  list(APPEND SPINWORD_ICONS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${SPINWORD_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${SPINWORD_ICONS}
  COMMAND mkicon ${CMAKE_BINARY_DIR}/icons ${SPINWORD_APP_ID} ${SPINWORD_ICON_SIZES}
  DEPENDS mkicon
  COMMENT "Drawing the icon")
add_custom_target(desktop_files ALL DEPENDS ${SPINWORD_ICONS} ${dist}/spinword.6.gz
  ${dist}/changelog.gz)
foreach(size ${SPINWORD_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${SPINWORD_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: cpack -G DEB in the build folder. Its dependencies are
# found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spinword)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SPINWORD_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "word puzzle game with a wheel, for one to three players
SPINWORD is a word-puzzle game for one to three players at one keyboard:
spin the wheel, call consonants for the wedge's dollar value, buy vowels
and solve the hidden phrase. Five rounds make a game; the best winners
enter a top-ten list. A menu-driven editor maintains the puzzles, and 688
starter puzzles come with it.
.
It shows the text and sixteen-colour screens and plays the square-wave
tunes of the PC it was designed for. It also runs without a window, from
key scripts on a virtual clock, and exports and imports its puzzles as
text.")
include(CPack)
