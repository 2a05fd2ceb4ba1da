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
  target_link_options(${target}_layer_check PRIVATE -Wl,--no-undefined)
  if(MASTERTEST_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(${target}_layer_check PRIVATE -shared-libsan)
  endif()
  set_target_properties(${target}_layer_check PROPERTIES AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/layer-check)
endfunction()
