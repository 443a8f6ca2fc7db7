# Compiles a form-data text file into the program: writes a source file that
# defines `extern const char* const <Symbol>` holding the file's text.
function(vx_embed_form TARGET FILE SYMBOL)
  get_filename_component(Path ${FILE} ABSOLUTE)
  file(READ ${Path} Text)
  set(Out ${CMAKE_CURRENT_BINARY_DIR}/${SYMBOL}.cpp)
  file(WRITE ${Out}.new "// Generated from ${FILE}.\nextern const char* const ${SYMBOL};\nconst char* const ${SYMBOL} = R\"vxform(${Text})vxform\";\n")
  file(COPY_FILE ${Out}.new ${Out} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Path})
  target_sources(${TARGET} PRIVATE ${Out})
endfunction()
