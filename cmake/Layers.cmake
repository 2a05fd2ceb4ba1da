# Layers.cmake: each subsystem folder is a library that states what it uses;
# mastertest_check_layer makes that statement binding.

# A shared object needs one source of its own; the library's objects come
# from its whole archive.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layer-check.cpp
     CONTENT "// layer-check.cpp: empty; the objects come from the library checked.\n")

# mastertest_check_layer(TARGET [WITH OBJECTS...]): links the whole of the
# static library TARGET, with only the libraries it states, into a
# throw-away shared object that may leave no symbol undefined. An object
# library (the platform's folders, which make one shared object together)
# is linked with the object libraries it states, named after WITH, as
# linking passes on no objects of its own. A call into a folder TARGET does not
# state (frames/ calling master/, say) fails this link, even where the
# console's own link would have found the symbol anyway. It holds in every
# build: the main dialog's type information, which a sanitizer's type check
# refers to from every handler, comes with each handler's own objects
# (dialog/MasterTestDlg.h), and in a sanitizer build the shared object takes
# the sanitizer runtimes as a shared library, as the executables find them.
function(mastertest_check_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "WITH")
  add_library(${target}_layer_check SHARED ${CMAKE_BINARY_DIR}/layer-check.cpp)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    target_link_libraries(${target}_layer_check PRIVATE ${target} ${LAYER_WITH})
  else()
    target_link_libraries(${target}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  endif()
  mastertest_layer_check_options(${target}_layer_check)
endfunction()

# mastertest_layer_check_options(TARGET): what makes the throw-away shared
# object TARGET a layer check: nothing left undefined, the sanitizer runtimes
# taken as shared libraries, built beside its folder's other outputs.
function(mastertest_layer_check_options target)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  if(MASTERTEST_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(${target} PRIVATE -shared-libsan)
  endif()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/layer-check)
endfunction()

# mastertest_link_whole(TARGET): a shared library that the system ships
# (libPlxApi.so, libDalvo.so, the bench) leaves no symbol undefined either, so
# a call into a library it does not state fails its own link. A sanitizer
# build leaves them the runtime's symbols to take from the executable that
# loads them (clang links its runtimes into executables only), so the check
# holds in the plain build. The Python module, which takes the interpreter's
# symbols from the interpreter, has a layer check of its own (python/).
function(mastertest_link_whole target)
  if(NOT MASTERTEST_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# mastertest_check_includes(): the include table (tests/layers/check-includes)
# read in every build, before anything compiles, so an include that breaks
# the layers fails the build itself and not only the test suite.
function(mastertest_check_includes)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/app/*.[ch]* ${PROJECT_SOURCE_DIR}/board/*.[ch]*
       ${PROJECT_SOURCE_DIR}/frames/*.[ch]* ${PROJECT_SOURCE_DIR}/master/*.[ch]*
       ${PROJECT_SOURCE_DIR}/dialog/*.[ch]* ${PROJECT_SOURCE_DIR}/ops/*.[ch]*
       ${PROJECT_SOURCE_DIR}/rules/*.[ch]* ${PROJECT_SOURCE_DIR}/cli/*.[ch]*
       ${PROJECT_SOURCE_DIR}/python/*.[ch]* ${PROJECT_SOURCE_DIR}/devices/*.h
       ${PROJECT_SOURCE_DIR}/platform/*.[ch]*)
  set(stamp ${CMAKE_BINARY_DIR}/layer-includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/layers/check-includes ${PROJECT_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/tests/layers/check-includes
    COMMENT "Checking that every include keeps to its layer"
    VERBATIM)
  add_custom_target(mastertest_layer_includes ALL DEPENDS ${stamp})
endfunction()
