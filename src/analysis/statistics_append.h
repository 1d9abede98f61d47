// The statistics of a log as the sum of its stretches': those of a later
// stretch appended to those of the stretch before it give what one pass
// over both gives, for any split of a log at line boundaries.
#pragma once

#include "analysis/log_statistics.h"

// Whether the later stretch's sums append to the earlier's exactly: every
// sum saturates at the int64 limits, and a later stretch's sums were made
// from 0, not from where the earlier one left them. With no negative
// amount in either (sizes, seconds; sessions and counts only grow), a
// saturated sum stays saturated whatever the grouping; with one, the sums
// append exactly only while no partial sum of the two can reach a limit,
// which their amounts' magnitudes and line counts bound. False: the two
// stretches must be counted as one.
[[nodiscard]] bool appendsExactly(const LogStatistics& earlier, const LogStatistics& later);

// Appends the later stretch's statistics to the earlier's (given
// appendsExactly): the node rows summed, where an address the earlier
// stretch has already met loses the one session that its first transfer
// line in the later stretch gave it; the calls, the totals and the hours
// summed; the
// days in the order they first appear, the later stretch's new days behind
// the earlier's; the period from the earlier stretch's first stamp (the
// later's when it has none) to the later's last (the earlier's when it has
// none); the lines summed. The tables keep the earlier's hash seed.
void appendStatistics(LogStatistics* earlier, const LogStatistics& later);
