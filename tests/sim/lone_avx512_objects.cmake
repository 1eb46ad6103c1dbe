# Fails when an object built for AVX-512 defines a symbol the linker may share with another
# object (weak or unique: an inline function or template left out of line). Such a copy could
# be the one the baseline code calls, and fault on a processor without AVX-512.
# -DNM=the nm tool -DOBJECTS=the objects, separated by ";".
foreach(object IN LISTS OBJECTS)
    if(NOT object MATCHES "_avx512")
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
    set(checked TRUE)
endforeach()
if(NOT checked)
    message(FATAL_ERROR "no AVX-512 object among ${OBJECTS}")
endif()
