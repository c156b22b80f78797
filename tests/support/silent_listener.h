// A TCP port on 127.0.0.1 that takes connections (the kernel completes them) and never says
// a word: no TLS handshake, no answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qor::test {

class SilentListener {
public:
    // The constructor ends with a listening socket or throws. Nothing here calls accept, so a
    // client's connection waits in the kernel's queue.
    SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The zeroed address asks for port 0, so bind picks a free one and getsockname writes it
        // back into address.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // Saved before close, which may change errno. The destructor does not run when a
            // constructor throws, so the descriptor is closed here.
            const int error = errno;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "listening on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace qor::test
