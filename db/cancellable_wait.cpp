#include "db/cancellable_wait.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mysql.h>

#include "db/window_thread.h"

namespace {

// The canceller's event of the calling thread's arm, -1 for none.
thread_local int cancelFd = -1;

// As the library's own wait: >0 ready, 0 timed out, <0 failed. A fired
// canceller reads as a timeout, which fails the library's call.
int CancellableWait(my_socket socket, my_bool forRead, int timeoutMs)
{
    pollfd fds[2] = {{socket, static_cast<short>(forRead ? POLLIN : POLLOUT), 0},
                     {cancelFd, POLLIN, 0}};
    const nfds_t count = cancelFd >= 0 ? 2 : 1;
    int ready;
    do
        ready = ::poll(fds, count, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // The canceller is looked at first, so it wins even when the socket is ready too.
    if (ready > 0 && count == 2 && fds[1].revents != 0)
        return 0;
    return ready;
}

}  // namespace

int ArmedCancelFd()
{
    return cancelFd;
}

void InstallCancellableWait(MYSQL* handle)
{
    CheckNotWindowThread("InstallCancellableWait");
    if (handle)
        mysql_optionsv(handle, MARIADB_OPT_IO_WAIT, reinterpret_cast<void*>(&CancellableWait));
}

WaitCanceller::WaitCanceller() : eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitCanceller::~WaitCanceller()
{
    if (eventFd >= 0)
        ::close(eventFd);
}

// The counter stays above zero until Reset reads it, so later waits end at once as well; one read
// clears several firings.
void WaitCanceller::Fire()
{
    const std::uint64_t one = 1;
    if (eventFd >= 0)
        (void)!::write(eventFd, &one, sizeof one);
}

bool WaitCanceller::Fired() const
{
    pollfd fd{eventFd, POLLIN, 0};
    return eventFd >= 0 && ::poll(&fd, 1, 0) > 0;
}

void WaitCanceller::Reset()
{
    std::uint64_t count = 0;
    if (eventFd >= 0)
        (void)!::read(eventFd, &count, sizeof count);
}

// Arms may nest: the destructor puts back the descriptor that was set before.
WaitCanceller::Arm::Arm(const WaitCanceller& canceller) : previous(cancelFd)
{
    cancelFd = canceller.eventFd;
}

WaitCanceller::Arm::~Arm()
{
    cancelFd = previous;
}
