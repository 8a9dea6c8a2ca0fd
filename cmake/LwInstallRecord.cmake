# The last step of the install: writes install.log into the install folder (every file installed,
# then unwise.exe, which the uninstall launcher puts there, and the log itself, so the uninstaller
# leaves nothing behind) and records the folder as InstallDir in the registry store,
# $XDG_CONFIG_HOME/LarkspurWarden/registry.txt (~/.config without it). A staged install (DESTDIR)
# writes the log for the target machine and leaves this machine's registry alone.
get_filename_component(lw_install_dir "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
cmake_path(NORMAL_PATH lw_install_dir)
string(REGEX REPLACE "(.)/$" "\\1" lw_install_dir "${lw_install_dir}")
set(lw_log "${lw_install_dir}/install.log")

set(lw_lines "")
foreach(lw_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(NORMAL_PATH lw_file)  # "prefix/./LarkspurWarden" is logged as "prefix/LarkspurWarden"
  string(APPEND lw_lines "${lw_file}\n")
endforeach()
string(APPEND lw_lines "${lw_install_dir}/unwise.exe\n${lw_log}\n")
file(WRITE "$ENV{DESTDIR}${lw_log}" "${lw_lines}")
message(STATUS "Installer log: $ENV{DESTDIR}${lw_log}")

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(lw_store "$ENV{XDG_CONFIG_HOME}/LarkspurWarden/registry.txt")
elseif(NOT "$ENV{HOME}" STREQUAL "")
  set(lw_store "$ENV{HOME}/.config/LarkspurWarden/registry.txt")
else()
  message(WARNING "No HOME: the install folder is not recorded for the uninstall launcher")
  return()
endif()

# Earlier InstallDir lines go, every other line of the store stays; the new file replaces the old
# one whole.
set(lw_content "")
if(EXISTS "${lw_store}")
  file(READ "${lw_store}" lw_content)
endif()
string(REGEX REPLACE "\nHKEY_LOCAL_MACHINE\\\\Software\\\\Halcyon Works\\\\Larkspur\\\\InstallDir=[^\n]*" ""
       lw_content "\n${lw_content}")
string(SUBSTRING "${lw_content}" 1 -1 lw_content)
if(NOT lw_content STREQUAL "" AND NOT lw_content MATCHES "\n$")
  string(APPEND lw_content "\n")
endif()
string(APPEND lw_content "HKEY_LOCAL_MACHINE\\Software\\Halcyon Works\\Larkspur\\InstallDir=${lw_install_dir}\n")
get_filename_component(lw_store_folder "${lw_store}" DIRECTORY)
file(MAKE_DIRECTORY "${lw_store_folder}")
file(WRITE "${lw_store}.new" "${lw_content}")
file(RENAME "${lw_store}.new" "${lw_store}")
message(STATUS "Install folder recorded in ${lw_store}")
