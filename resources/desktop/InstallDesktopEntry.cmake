# Runs at install time (cmake --install): writes the menu entry with Exec set
# to the installed binary under the prefix chosen then, and installs it.
# Expects QUILLOMARCH_DESKTOP_TEMPLATE and QUILLOMARCH_DESKTOP_STAGING.

set(binary "${CMAKE_INSTALL_PREFIX}/bin/quillomarch")
# A path with characters the entry format reserves goes in double quotes,
# with the four that stay special there escaped; the value itself then
# escapes its backslashes once more.
if(binary MATCHES "[^A-Za-z0-9/._+,:@=-]")
  string(REPLACE "\\" "\\\\" binary "${binary}")
  string(REPLACE "\"" "\\\"" binary "${binary}")
  string(REPLACE "`" "\\`" binary "${binary}")
  string(REPLACE "$" "\\$" binary "${binary}")
  set(binary "\"${binary}\"")
  string(REPLACE "\\" "\\\\" binary "${binary}")
endif()
# A percent sign would start a field code.
string(REPLACE "%" "%%" binary "${binary}")
set(QUILLOMARCH_DESKTOP_EXEC "${binary}")
configure_file("${QUILLOMARCH_DESKTOP_TEMPLATE}" "${QUILLOMARCH_DESKTOP_STAGING}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${QUILLOMARCH_DESKTOP_STAGING}")
