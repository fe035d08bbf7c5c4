// Whether the display server has hung up, as its socket says.
#include "platform/desktop/window/display_link.h"

#include "posix/poll_wait.h"

namespace velm {

bool DisplayLink::Lost() const { return PeerHungUp(fd_); }

}  // namespace velm
