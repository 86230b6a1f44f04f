# What the built adapters and modules may ask of the linker and the loader, checked on the files
# themselves (cmake -P, lists separated by "|"):
#   -DCHECK=static-tls  -DREADELF=<readelf> -DMODULES=<modules>
#       no plug-in module asks for static TLS: a host that has loaded other modules may have none
#       left to give, and the load then fails ("cannot allocate memory in static TLS block")

function(split var)
  string(REPLACE "|" ";" items "${${var}}")
  set(${var} "${items}" PARENT_SCOPE)
endfunction()

set(failures "")
if(CHECK STREQUAL "static-tls")
  split(MODULES)
  foreach(module IN LISTS MODULES)
    execute_process(COMMAND ${READELF} --dynamic "${module}" OUTPUT_VARIABLE out RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${READELF} failed on ${module}")
    endif()
    if(out MATCHES "STATIC_TLS")
      list(APPEND failures "${module} is flagged STATIC_TLS")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

if(failures)
  list(LENGTH failures count)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${count} problem(s):\n  ${text}")
endif()
