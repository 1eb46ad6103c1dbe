# Fails when an object built for AVX2 or AVX-512 defines a symbol the linker may share with
# another object (weak or unique: an inline function or template left out of line). Such a copy
# could be the one the baseline code calls, and fault on a processor without that instruction
# set. Fails as well unless objects of both builds are among those given.
# -DNM=the nm tool -DOBJECTS=the objects, separated by ";".
foreach(object IN LISTS OBJECTS)
    if(object MATCHES "_avx512")
        set(checked_avx512 TRUE)
    elseif(object MATCHES "_avx2")
        set(checked_avx2 TRUE)
    else()
        continue()
    endif()
    execute_process(COMMAND ${NM} --defined-only ${object} OUTPUT_VARIABLE symbols
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    string(REGEX MATCHALL "[^\n]* [WVu] [^\n]*" shared "${symbols}")
    if(shared)
        message(FATAL_ERROR "${object} defines symbols other objects may share:\n${shared}")
    endif()
    message(STATUS "${object}: no shared symbols")
endforeach()
if(NOT checked_avx2 OR NOT checked_avx512)
    message(FATAL_ERROR "no AVX2 object or no AVX-512 object among ${OBJECTS}")
endif()
