# Copies a text file with CR LF line ends, as Windows' own editors and the
# Command Prompt want them (a batch file must have them).
# cmake -DINPUT=<file> -DOUTPUT=<file> -P crlf_copy.cmake
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
