# vx_embed_form(<target> <form file> <namespace>): compiles a form-data text
# file into the target. The text of UnitN.dfm is
# `extern const char* const <namespace>::UnitNForm`, which its unit declares;
# each program's units have a namespace of their own, so that a test program
# can link both programs' windows.
function(vx_embed_form TARGET FILE NAMESPACE)
  get_filename_component(Path ${FILE} ABSOLUTE)
  get_filename_component(Unit ${FILE} NAME_WE)
  set(Symbol ${Unit}Form)
  file(READ ${Path} Text)
  set(Out ${CMAKE_CURRENT_BINARY_DIR}/${NAMESPACE}${Symbol}.cpp)
  file(WRITE ${Out}.new "// Generated from ${FILE}.\nnamespace ${NAMESPACE} {\nextern const char* const ${Symbol};\nconst char* const ${Symbol} = R\"vxform(${Text})vxform\";\n}  // namespace ${NAMESPACE}\n")
  file(COPY_FILE ${Out}.new ${Out} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Path})
  target_sources(${TARGET} PRIVATE ${Out})
endfunction()
