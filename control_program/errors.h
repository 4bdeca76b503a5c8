// What the services share: host errors as the results they give for them, and the open search.
#pragma once

#include <string_view>

#include "control_program/doscalls.h"
#include "host/directory.h"
#include "host/error.h"

APIRET result_of(host::Error error);

// The match of the open search, with its listing, whose name name (a path) ends in: DosOpen opens
// it through the search, not by the path. Nothing otherwise.
const host::Entry* found_entry(std::string_view name, const host::Listing*& listing);
