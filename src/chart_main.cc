/*
 * Passes the arguments and a console on stdout to run_chart_program, whose result becomes the exit
 * status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "chart/chart_program.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  rendo::Console console(stdout);
  return rendo::run_chart_program(args, console);
}
