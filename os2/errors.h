// What the services share: host errors as the results they give for them, and the open search.
#pragma once

#include <string_view>

#include "host/directory.h"
#include "host/error.h"
#include "os2/doscalls.h"

APIRET result_of(host::Error error);

// The match the open search handed out last, with its listing, when name (a path) ends in its name:
// DosOpen opens it through the search, not by the path. Nothing otherwise.
const host::Entry* found_entry(std::string_view name, const host::Listing*& listing);
