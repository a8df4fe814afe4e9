// The clock service on its own, so that a test build can fix the time of day
// in its place.
#include "dos_calls.h"
#include "platform/platform.h"

TimeOfDay read_time_of_day() {
    const dos::DosTime t = dos::dos_get_time();
    return {t.hours, t.minutes, t.seconds, t.hundredths};
}
