cmake_minimum_required(VERSION 3.25)
# Runs with `cmake -DSOURCE_DIR=... -P`: the build's copy of product.ini follows the shipped file
# while unedited, and an edited copy outlasts every re-configure, also one after the shipped file
# changed.
include(${SOURCE_DIR}/cmake/CopyUnlessEdited.cmake)
string(RANDOM LENGTH 12 run)
set(work ${CMAKE_CURRENT_BINARY_DIR}/copy-unless-edited-${run})
file(REMOVE_RECURSE ${work})
set(source ${work}/source/product.ini)
set(copy ${work}/bin/product.ini)
set(remembered ${work}/generated/product.ini.shipped)

# A configure step, and what the copy must hold after it.
function(configure_and_expect what text)
    kavrel_copy_unless_edited(${source} ${copy} ${remembered})
    file(READ ${copy} got)
    if(NOT got STREQUAL text)
        message(SEND_ERROR "${what}: the copy holds '${got}', not '${text}'")
    endif()
endfunction()

file(WRITE ${source} "shipped 1\n")
configure_and_expect("a new build" "shipped 1\n")
file(WRITE ${source} "shipped 2\n")
configure_and_expect("an unedited copy after the shipped file changed" "shipped 2\n")
file(WRITE ${copy} "edited\n")
configure_and_expect("an edited copy re-configured" "edited\n")
file(WRITE ${source} "shipped 3\n")
configure_and_expect("an edited copy after the shipped file changed" "edited\n")
file(REMOVE ${copy})
configure_and_expect("a removed copy" "shipped 3\n")

file(REMOVE_RECURSE ${work})
