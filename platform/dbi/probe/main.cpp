// plxdbi-probe <command> <arguments...>: the black-box driver of the
// platform database interface's pieces. Each *_commands.cpp adds its commands.
#include "framework/probe/probe.h"

int main(int argc, char** argv) {
  return zantor_probe::RunProbe("plxdbi-probe", "", argc, argv);
}
