# ManPageTitle.cmake: writes OUTPUT as SOURCE with the man page's title line
# in front (name, section, version), as go-md2man reads it. Run with
# cmake -DSOURCE= -DOUTPUT= -DNAME= -DSECTION= -DVERSION= -P.
file(READ ${SOURCE} text)
string(TOUPPER ${NAME} title)
file(WRITE ${OUTPUT} "% ${title} ${SECTION} \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n\n${text}")
