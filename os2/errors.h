// Host errors as the results the services give for them.
#pragma once

#include "os2/doscalls.h"

// Maps a host errno onto the result a service gives for it.
APIRET result_of_errno(int error);
