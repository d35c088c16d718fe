// A started program holds only its three standard streams, whatever the
// host has open at that moment, close-on-exec or not.
#include "platform/system/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace lumox {
namespace {

TEST(Spawn, AChildHoldsOnlyItsStandardStreams) {
    // Opened the way a library that forgets close-on-exec would.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    const int file = ::open("/proc/self/status", O_RDONLY);
    ASSERT_GE(file, 0);

    // The shell lists its own descriptors while it waits for ls.
    const ProcessOutput listed = runProcessOutput("/bin/sh", {"-c", "ls -1 /proc/$$/fd"});
    ASSERT_TRUE(listed.ok) << listed.output;
    std::istringstream lines(listed.output);
    std::vector<std::string> descriptors;
    for (std::string line; std::getline(lines, line);) descriptors.push_back(line);
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));

    for (const int fd : {pipeEnds[0], pipeEnds[1], socket, file}) ::close(fd);
}

}  // namespace
}  // namespace lumox
