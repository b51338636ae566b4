# Copies a file that the user may edit in the build (product.ini beside the executable) as
# configure_file does, but keeps a copy edited by hand. The copy is replaced only while it is still
# the file it was made from, which is remembered in remembered; when the source has changed under
# an edited copy, a warning names both.
function(kavrel_copy_unless_edited source copy remembered)
    file(SHA256 ${source} sourceHash)
    set(madeFromHash "") # unknown in a build from before the copy was remembered
    if(EXISTS ${remembered})
        file(SHA256 ${remembered} madeFromHash)
    endif()
    set(copyHash "")
    if(EXISTS ${copy})
        file(SHA256 ${copy} copyHash)
    endif()
    if(copyHash STREQUAL "" OR copyHash STREQUAL madeFromHash OR copyHash STREQUAL sourceHash)
        configure_file(${source} ${copy} COPYONLY)
        configure_file(${source} ${remembered} COPYONLY)
    elseif(NOT sourceHash STREQUAL madeFromHash)
        message(WARNING "${copy} has edits of its own and is kept, but ${source} has changed since it was "
                        "copied: compare the two, or remove the copy to get the new one.")
    endif()
endfunction()
