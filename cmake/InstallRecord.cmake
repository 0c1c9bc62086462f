# Run by `cmake --install` after everything else is installed: writes this install's list of files into its data
# folder (the list naming itself too), and clears the way for cmake's own list in the build folder.

# A relative prefix is taken from the folder the install was started in, as the files are.
get_filename_component(embercook_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# A staged install (DESTDIR) is made for a package, which keeps its own list: no list goes into the package.
if("$ENV{DESTDIR}" STREQUAL "")
    set(embercook_record "${embercook_prefix}/${EMBERCOOK_INSTALL_DATADIR}/install_manifest.txt")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${embercook_record}")
    string(REPLACE ";" "\n" embercook_record_text "${CMAKE_INSTALL_MANIFEST_FILES}")
    file(WRITE "${embercook_record}" "${embercook_record_text}\n")
    message(STATUS "Listed: ${embercook_record}")
endif()
# cmake writes its list into the build folder next, over the last install's. One left by another user (root, after
# an install with sudo) cannot be written over, but can be removed from the user's own folder.
file(REMOVE "${EMBERCOOK_BUILD_DIR}/install_manifest.txt")
