# lumaro_add_com_library(TARGET target FILE "Name.ocx" TYPELIB Name.typelib.json
#                        SOURCES ... [LIBS ...] [RESOURCES file ...] [OUTPUT_DIRECTORY dir])
#
# Builds a control or class library of the COM stand-in: a module loaded with dlopen,
# named exactly FILE (the Windows file name), carrying the type library document as its
# resource TYPELIB 1 (the Qt resource :/lumaro/com/<library>/typelib.json, <library>
# being the "library" name in the document) and the RESOURCES files beside it under
# their own names. One source file must hold the LUMARO_COM_SERVER(...) line.
# Only the four exports are visible; the static libraries linked in stay private to the
# library, so two libraries in one host never mix their copies.
function(lumaro_add_com_library)
  cmake_parse_arguments(L "" "TARGET;FILE;TYPELIB;OUTPUT_DIRECTORY" "SOURCES;LIBS;RESOURCES" ${ARGN})
  foreach(required TARGET FILE TYPELIB SOURCES)
    if(NOT L_${required})
      message(FATAL_ERROR "lumaro_add_com_library: ${required} is missing")
    endif()
  endforeach()
  get_filename_component(typelib ${L_TYPELIB} ABSOLUTE)
  file(READ ${typelib} document)
  string(JSON library GET "${document}" library)
  get_filename_component(stem ${L_FILE} NAME_WLE)
  get_filename_component(suffix ${L_FILE} LAST_EXT)

  set(entries "    <file alias=\"typelib.json\">${typelib}</file>\n")
  foreach(resource ${L_RESOURCES})
    get_filename_component(path ${resource} ABSOLUTE)
    get_filename_component(name ${resource} NAME)
    string(APPEND entries "    <file alias=\"${name}\">${path}</file>\n")
  endforeach()
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${L_TARGET}_typelib.qrc)
  file(CONFIGURE OUTPUT ${qrc} @ONLY CONTENT
       "<RCC>\n  <qresource prefix=\"/lumaro/com/${library}\">\n${entries}  </qresource>\n</RCC>\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${typelib})

  add_library(${L_TARGET} MODULE ${L_SOURCES} ${qrc})
  target_link_libraries(${L_TARGET} PRIVATE lumaro_com ${L_LIBS})
  target_link_options(${L_TARGET} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  set_target_properties(${L_TARGET} PROPERTIES
    OUTPUT_NAME ${stem} PREFIX "" SUFFIX ${suffix}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(L_OUTPUT_DIRECTORY)
    set_target_properties(${L_TARGET} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${L_OUTPUT_DIRECTORY})
  endif()
endfunction()
