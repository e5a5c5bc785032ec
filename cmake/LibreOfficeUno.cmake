# lumaro_office_uno: the C++ UNO API of the installed LibreOffice for the targets that
# drive the spreadsheet engine. Debian ships no generated API headers, so cppumaker
# writes them into the build tree from the office's type registries.
include_guard(GLOBAL)

set(LUMARO_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program" CACHE PATH "The office's program folder")
set(LUMARO_OFFICE_SDK_DIR "/usr/lib/libreoffice/sdk" CACHE PATH "The office's SDK folder")
find_program(LUMARO_CPPUMAKER cppumaker PATHS "${LUMARO_OFFICE_SDK_DIR}/bin" NO_DEFAULT_PATH REQUIRED)

set(uno_dir "${CMAKE_BINARY_DIR}/uno_api")
set(uno_registries "${LUMARO_OFFICE_PROGRAM_DIR}/types.rdb" "${LUMARO_OFFICE_PROGRAM_DIR}/types/offapi.rdb")
add_custom_command(
  OUTPUT "${uno_dir}/.generated"
  COMMAND "${LUMARO_CPPUMAKER}" -Gc "-O${uno_dir}" ${uno_registries}
  COMMAND ${CMAKE_COMMAND} -E touch "${uno_dir}/.generated"
  DEPENDS ${uno_registries}
  COMMENT "Generating the office's C++ UNO API headers")
add_custom_target(lumaro_uno_headers DEPENDS "${uno_dir}/.generated")

add_library(lumaro_office_uno INTERFACE)
add_dependencies(lumaro_office_uno lumaro_uno_headers)
target_include_directories(lumaro_office_uno SYSTEM INTERFACE "${uno_dir}" "${LUMARO_OFFICE_SDK_DIR}/include")
target_compile_definitions(lumaro_office_uno INTERFACE LINUX UNX GCC CPPU_ENV=gcc3
  LUMARO_OFFICE_PROGRAM_DIR="${LUMARO_OFFICE_PROGRAM_DIR}")
target_link_directories(lumaro_office_uno INTERFACE "${LUMARO_OFFICE_SDK_DIR}/lib")
target_link_libraries(lumaro_office_uno INTERFACE uno_cppuhelpergcc3 uno_cppu uno_salhelpergcc3 uno_sal)
target_link_options(lumaro_office_uno INTERFACE "LINKER:-rpath,${LUMARO_OFFICE_PROGRAM_DIR}")
