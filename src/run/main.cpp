// Entry point of both flavours.
#include "platform/platform.h"
#include "run/driver.h"

int main(int argc, char** argv) { exitProgram(runProgram(argc, argv)); }
