/*
 * Passes the command line and a console on stdout to the run, whose result becomes the exit
 * status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "driver/main_sequence.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  rendo::Console console(stdout);
  return rendo::run_program(args, console);
}
