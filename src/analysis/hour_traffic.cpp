/*
 * Merges two hour tables slot by slot with saturating sums; only the counters change, so earlier
 * keeps its own kept flag.
 */
#include "analysis/hour_traffic.h"

void appendHours(HourTable* earlier, const HourTable& later) {
  for (std::size_t hour = 0; hour < HoursOfDay; ++hour) {
    HourTraffic& row = earlier->hours[hour];
    const HourTraffic& more = later.hours[hour];
    row.sessions = saturatingAdd(row.sessions, more.sessions);
    row.bytesReceived = saturatingAdd(row.bytesReceived, more.bytesReceived);
    row.bytesSent = saturatingAdd(row.bytesSent, more.bytesSent);
  }
}
