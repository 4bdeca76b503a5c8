// The fields that a search's match and a file's status share, from the system's record into this
// layer's, whose sizes are wider.
#pragma once

template <class From, class To>
void copy_status(const From& from, To& to) {
  to.fdateCreation = from.fdateCreation;
  to.ftimeCreation = from.ftimeCreation;
  to.fdateLastAccess = from.fdateLastAccess;
  to.ftimeLastAccess = from.ftimeLastAccess;
  to.fdateLastWrite = from.fdateLastWrite;
  to.ftimeLastWrite = from.ftimeLastWrite;
  to.cbFile = from.cbFile;
  to.cbFileAlloc = from.cbFileAlloc;
  to.attrFile = from.attrFile;
}
