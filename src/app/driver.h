// The run from start to end: banner, argument, configuration, log scan,
// report, exit code; or, asked for, the help text, the version or the
// configuration's findings (--check).
#pragma once

// Runs the program on the command line and returns the exit code of a
// complete run (fatal conditions end the program inside).
int runProgram(int argc, char** argv);
