# Writes OUTPUT, the manual page (section 1) of PROGRAM, from what the program itself prints
# for --help and --version (help2man), so the page and the program never differ. Its NAME
# line is the summary --help gives ("<program>: <summary>"); INCLUDE adds the sections
# every page shares.
# A sanitizer build's program ends at once too; its leak report would not be a page.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${result}")
endif()
get_filename_component(name ${PROGRAM} NAME)
string(REGEX MATCH "\n${name}: ([^\n]*)" line "${help}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "${PROGRAM} --help gives no summary line")
endif()
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --name=${CMAKE_MATCH_1} --include=${INCLUDE}
                        --output=${OUTPUT} ${PROGRAM}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM} ended with ${result}")
endif()
