# vx_add_key_settings(<target> <key 1> <key 2>): the key settings both
# programs share, as a library whose default general keys are the two texts
# given. Whoever links the key settings picks its default keys by the
# library it names; no link holds two sets of them.
function(vx_add_key_settings TARGET KEY1 KEY2)
  set(Dir ${PROJECT_SOURCE_DIR}/appcommon)
  set(VX_DEFAULT_GENERAL_KEY1 "${KEY1}")
  set(VX_DEFAULT_GENERAL_KEY2 "${KEY2}")
  set(Keys ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_DefaultKeys.cpp)
  configure_file(${Dir}/DefaultKeys.cpp.in ${Keys} @ONLY)
  add_library(${TARGET} STATIC ${Dir}/KeySettings.cpp ${Keys})
  target_link_libraries(${TARGET} PUBLIC vxgui vxsettings vxcore)
endfunction()
