// The local time of day, for a frontend's clock to start from.
#pragma once

namespace spin {

// Seconds since midnight now, local time, with the fraction of the second.
double TimeOfDayNow();

}  // namespace spin
