// The one call of the host's file interface that the DOS program makes: the close of a handle (3Eh).
#include "host/file.h"

#include "host/dos/interrupt.h"

namespace host {

Error close_handle(Handle handle) {
  dos::int21::Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<std::uint16_t>(handle);
  dos::int21::call(r);
  return r.carry ? Error::other : Error::none;
}

}  // namespace host
