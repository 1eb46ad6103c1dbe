# rollvex_header_folder(TARGET HEADERS FOLDER NAME): the installed header folder HEADERS seen
# as NAME inside a folder of its own in the build tree (FOLDER), a system include folder of
# the interface library TARGET. The cross compiler must not see the rest of the host's
# /usr/include.
function(rollvex_header_folder target headers folder name)
    set(include ${CMAKE_BINARY_DIR}/${folder})
    file(MAKE_DIRECTORY ${include})
    file(CREATE_LINK ${headers} ${include}/${name} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${include})
endfunction()
