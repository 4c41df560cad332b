# Writes help2man's include file for kavhost's manual page: a COMMANDS
# section with each command's own --help, as the program prints it.
# cmake -DKAVHOST=PROGRAM -DOUT=FILE -P kavhost_commands.cmake
execute_process(COMMAND ${KAVHOST} --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^.*\nCommands:\n" "" listing "${usage}")
string(REGEX MATCHALL "(^|\n)  [a-z]+" names "${listing}")
set(text "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${KAVHOST} ${name} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  # Text for roff: backslashes doubled, no line starting with a control character.
  string(REPLACE "\\" "\\\\" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${name}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUT} "${text}")
