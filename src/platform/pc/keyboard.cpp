// The frame loop's key test, on its own so that the benchmark build can put
// a frame counter in its place.
#include "pc_services.h"
#include "platform/platform.h"

bool key_waiting() { return pc::bios_key_waiting(); }
