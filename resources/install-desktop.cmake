# Install step: what the desktop needs to start the installed program in one click. A launcher in
# <prefix>/<bindir>, a relative symbolic link to the executable, which still finds its Resources
# (Qt resolves the link); the desktop entry, whose Exec names that launcher under the prefix being
# installed to; and the application's icon in the hicolor theme.
# Set before: QUORAVELLIAN_BINDIR and QUORAVELLIAN_DATADIR, relative to the prefix.

set(prefix "${CMAKE_INSTALL_PREFIX}")

# A file made in place, at PATH under the prefix (DESTDIR is put before it): told and listed in the
# install manifest as file(INSTALL) does.
function(made path)
  message(STATUS "Installing: $ENV{DESTDIR}${path}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The launcher.
set(launcher "${prefix}/${QUORAVELLIAN_BINDIR}/quoravellian")
file(RELATIVE_PATH target "${prefix}/${QUORAVELLIAN_BINDIR}" "${prefix}/lib/quoravellian/bin/quoravellian")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${prefix}/${QUORAVELLIAN_BINDIR}")
file(REMOVE "$ENV{DESTDIR}${launcher}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${launcher}" SYMBOLIC)
made("${launcher}")

# The desktop entry. A path holding anything but plain characters is quoted, with the escapes that
# desktop entries ask for inside quotes and then in string values; "%" would start
# a field code.
set(QUORAVELLIAN_EXEC "${launcher}")
if(NOT QUORAVELLIAN_EXEC MATCHES "^[A-Za-z0-9_./+,:@=-]*$")
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" QUORAVELLIAN_EXEC "${QUORAVELLIAN_EXEC}")
  string(REPLACE "\\" "\\\\" QUORAVELLIAN_EXEC "\"${QUORAVELLIAN_EXEC}\"")
endif()
string(REPLACE "%" "%%" QUORAVELLIAN_EXEC "${QUORAVELLIAN_EXEC}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/quoravellian.desktop.in" entry)
string(CONFIGURE "${entry}" entry @ONLY)
set(entryFile "${prefix}/${QUORAVELLIAN_DATADIR}/applications/quoravellian.desktop")
file(WRITE "$ENV{DESTDIR}${entryFile}" "${entry}")
made("${entryFile}")

# The icon.
file(INSTALL "${CMAKE_CURRENT_LIST_DIR}/AppIcon.png"
     DESTINATION "${prefix}/${QUORAVELLIAN_DATADIR}/icons/hicolor/128x128/apps" RENAME quoravellian.png)
