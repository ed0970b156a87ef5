# Run by CPack on the staged tree before it is packed, to make it the tree
# Debian policy asks for: programs stripped of their symbols and of the
# compiler's notes (as dh_strip does), manual pages and the changelog
# compressed at the highest level without a time stamp (gzip -9n), a native
# package's changelog as changelog.gz, and modes 0755 and 0644 only (the
# examples keep their own executable bits, whatever the builder's umask).
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB programs "${root}/${CPACK_TORVIK_BINDIR}/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_TORVIK_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE pages "${root}/${CPACK_TORVIK_MANDIR}/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

execute_process(COMMAND gzip -9nc "${CPACK_TORVIK_CHANGELOG}"
                OUTPUT_FILE "${root}/${CPACK_TORVIK_DOCDIR}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type d -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type f -perm /111 -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type f ! -perm /111 -exec chmod 0644 {} +
                COMMAND_ERROR_IS_FATAL ANY)
