// The current drive and directory as the host reports them.
#pragma once

#include <string>

#include "host/error.h"

namespace host {

// The current directory in the host's own form: "/srv/work" ("/" at the root) on a POSIX host,
// "E:\WORK\SUB" ("E:\" at the root) on Windows, where one without a drive letter (a network
// share) gives Error::invalid_drive.
Error current_directory(std::string& out);

// The current drive, 1 for A. A POSIX host has one tree of files and no drive letters: it is
// reported as drive 3, the only one.
Error current_drive(unsigned& drive);

// The current directory of drive without the drive and the leading separator, empty at the root;
// on Windows that of a drive never made current is its root.
Error current_directory_of(unsigned drive, std::string& out);

}  // namespace host
