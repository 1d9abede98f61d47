// A build without the vector engines (CMake builds this file instead of
// their modules): no engine but Plain is available, so their pass is never
// asked for; were it, the plain pass gives the same statistics.
#include "scan/stretch_scan.h"

void scanStretchInFills(StretchScan* stretch) { scanStretchLineByLine(stretch); }
