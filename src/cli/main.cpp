// The korax command-line program.
#include <cstdio>

#include "Assembly.h"
#include "driver/Korax.h"

int main(int argc, char** argv) {
  std::string commandLine = "korax";
  for (int i = 1; i < argc; ++i) {
    commandLine += ' ';
    commandLine += argv[i];
  }
  korax::Assembly a;
  korax::Assemble(a, commandLine, "");
  return a.Failed;
}
