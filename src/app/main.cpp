// Entry point of both flavours.
#include "platform/platform.h"
#include "app/driver.h"

int main(int argc, char** argv) { exitProgram(runProgram(argc, argv)); }
