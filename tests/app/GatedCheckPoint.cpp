// Linked only into lumora-installer-gated, the test build of the program
// (see CheckPointGate.h): when LUMORA_TEST_GATE names the run's ends of the
// test's two pipes ("held,go"), the first check point any thread reaches
// writes a byte to held and waits until go gives a byte or is closed. Every
// later check point passes.
#include "Interruption.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int s_held = -1;
int s_go = -1;
std::atomic<bool> s_reached{false};

void holdOnce()
{
    if (s_reached.exchange(true))
        return;
    const char byte = 'h';
    [[maybe_unused]] const ssize_t written = ::write(s_held, &byte, 1);
    ::close(s_held);
    char answer;
    while (::read(s_go, &answer, 1) < 0 && errno == EINTR) {
    }
    ::close(s_go);
}

[[maybe_unused]] const bool s_installed = [] {
    const char* gate = std::getenv("LUMORA_TEST_GATE");
    if (!gate || std::sscanf(gate, "%d,%d", &s_held, &s_go) != 2)
        return false;
    Interruption::SetCheckPointHook(holdOnce);
    return true;
}();

} // namespace
