# cmake -DOUTPUT=file -DINPUTS="a;b;..." -P join_files.cmake: OUTPUT becomes the inputs one
# after the other, each ending in a line feed.
set(joined "")
foreach(input ${INPUTS})
  file(READ ${input} content)
  string(APPEND joined "${content}")
  if(NOT joined MATCHES "\n$")
    string(APPEND joined "\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${joined}")
