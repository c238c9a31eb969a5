# Run by `cmake --install` on the library it has just installed: the library
# keeps no debug sections and no symbols beyond those it exports. A build
# with debug information leaves them in LIBRARY.debug beside it, which the
# library names (.gnu_debuglink) so that debuggers find it.
# Input: TAMSIL_OBJCOPY, TAMSIL_INSTALLED_LIBRARY, TAMSIL_KEEP_DEBUG (ON/OFF).
function(tamsil_objcopy)
  execute_process(COMMAND "${TAMSIL_OBJCOPY}" ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy ${ARGN} failed: ${errors}")
  endif()
endfunction()

set(library "${TAMSIL_INSTALLED_LIBRARY}")
if(NOT TAMSIL_OBJCOPY)
  message(WARNING "No objcopy was found for this toolchain: ${library} keeps its debug sections")
  return()
endif()
if(TAMSIL_KEEP_DEBUG)
  set(debug_file "${library}.debug")
  message(STATUS "Installing: ${debug_file} (the debug sections of the library)")
  tamsil_objcopy(--only-keep-debug "${library}" "${debug_file}")
  tamsil_objcopy(--strip-unneeded "--add-gnu-debuglink=${debug_file}" "${library}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${debug_file}")
  file(CHMOD "${debug_file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
  tamsil_objcopy(--strip-unneeded "${library}")
endif()
# objcopy writes a new file: the library's permissions as installed.
file(CHMOD "${library}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
