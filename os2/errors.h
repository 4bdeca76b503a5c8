// Host errors as the results the services give for them.
#pragma once

#include "host/error.h"
#include "os2/doscalls.h"

APIRET result_of(host::Error error);
