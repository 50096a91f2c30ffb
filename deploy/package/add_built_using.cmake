# add_built_using.cmake: run by CPack after it made the .deb; adds the Built-Using field
# (CPACK_AMW_BUILT_USING, the source packages of the static archives linked in), which CPack
# cannot write, and packs the package again with dpkg-deb.
if(NOT CPACK_AMW_BUILT_USING)
  message(FATAL_ERROR "Built-Using: no static archive was found in a Debian package")
endif()
foreach(deb ${CPACK_PACKAGE_FILES})
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "\nBuilt-Using: [^\n]*" "" control "${control}")
  # After Depends, as dpkg-gencontrol orders the fields.
  string(REGEX REPLACE "(\nDepends: [^\n]*)" "\\1\nBuilt-Using: ${CPACK_AMW_BUILT_USING}"
         control "${control}")
  if(NOT control MATCHES "\nBuilt-Using: ")
    string(APPEND control "Built-Using: ${CPACK_AMW_BUILT_USING}\n")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
