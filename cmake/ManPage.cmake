# ManPage.cmake: manual pages written in Markdown (docs/NAME.md), the same
# text the programs show as their help, turned into man pages at build time.

find_program(MASTERTEST_GO_MD2MAN go-md2man REQUIRED)

# mastertest_man_page(NAME SECTION): docs/NAME.md with its title line in
# front, through go-md2man into man/NAME.SECTION of the build tree (read it
# with man -l), gzipped as Debian keeps man pages and installed in
# manSECTION.
function(mastertest_man_page name section)
  set(source ${PROJECT_SOURCE_DIR}/docs/${name}.md)
  set(folder ${PROJECT_BINARY_DIR}/man)
  set(page ${folder}/${name}.${section})
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${page}.md -DNAME=${name} -DSECTION=${section}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ManPageTitle.cmake
    COMMAND ${MASTERTEST_GO_MD2MAN} -in ${page}.md -out ${page}
    COMMAND gzip -9nkf ${page}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ManPageTitle.cmake
    COMMENT "Manual page ${name}(${section}) from docs/${name}.md"
    VERBATIM)
  add_custom_target(${name}_man_page ALL DEPENDS ${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
