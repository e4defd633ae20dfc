#pragma once
// Holds a run of lumora-installer-gated (the program with the hook of
// GatedCheckPoint.cpp) at the first check point it reaches, which is between
// two chunks of a file, so in the middle of one, until the test lets it go:
// the test then signals or kills it there, or runs a second program beside
// it, at that exact point and not at whatever point a race lands on.
//
// Two pipes: the run writes a byte to "held" when it stops, and goes on
// when "go" gives a byte or is closed. The test keeps its ends close-on-exec;
// the run's ends are named to it in LUMORA_TEST_GATE.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class CheckPointGate {
public:
    CheckPointGate()
    {
        if (::pipe2(m_held, O_CLOEXEC) != 0 || ::pipe2(m_go, O_CLOEXEC) != 0)
            m_held[0] = m_held[1] = m_go[0] = m_go[1] = -1;
    }
    ~CheckPointGate()
    {
        for (int fd : {m_held[0], m_held[1], m_go[0], m_go[1]})
            if (fd >= 0)
                ::close(fd);
    }
    CheckPointGate(const CheckPointGate&) = delete;
    CheckPointGate& operator=(const CheckPointGate&) = delete;

    // In the child, between fork and exec: its ends stay open in the program.
    void PassToChild() const
    {
        ::fcntl(m_held[1], F_SETFD, 0);
        ::fcntl(m_go[0], F_SETFD, 0);
        ::setenv("LUMORA_TEST_GATE", (std::to_string(m_held[1]) + "," + std::to_string(m_go[0])).c_str(), 1);
    }
    // In the test, once the child is forked: only the child holds its ends,
    // so a child that ends closes "held".
    void ChildStarted() { closeEnd(m_held[1]), closeEnd(m_go[0]); }

    // Waits until the run stops at its check point: false when it ended
    // before reaching one.
    bool WaitUntilHeld() const
    {
        char byte;
        ssize_t n;
        while ((n = ::read(m_held[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }
    // Lets the run go on.
    void Release() { closeEnd(m_go[1]); }

private:
    static void closeEnd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int m_held[2];
    int m_go[2];
};
