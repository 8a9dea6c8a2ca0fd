# The install step (cmake --install): the game and the uninstall launcher go into the install folder,
# one of the product's own (/opt/LarkspurWarden unless another prefix is given), and a last step
# writes that folder's install.log and records it as InstallDir in the registry store, where the
# uninstall launcher finds it. Included at the end of the root list, so that step runs last.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/opt/LarkspurWarden" CACHE PATH "Install folder" FORCE)
endif()

foreach(program LarkspurWarden uninstall_launcher)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
# The VodezaPower sound kit library, which the game loads from beside itself.
if(TARGET VodezaPowerImplementation)
  install(TARGETS VodezaPowerImplementation LIBRARY DESTINATION .)
endif()
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/LwInstallRecord.cmake)
