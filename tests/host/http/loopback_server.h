// A small HTTP server on 127.0.0.1 (an ephemeral port) for the HTTP client's
// tests: one thread accepts one connection at a time, reads the request head
// and its body ("Content-Length"), records it and hands the socket to the
// test's handler, which writes the answer; the connection is closed after it.
//
//   LoopbackServer server([](int fd, const HttpRequestSeen&) {
//       SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
//   });
//   httpGet(server.Url("/a").c_str(), id);
//
// Header-only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct HttpRequestSeen {
    std::string method;
    std::string path;
    std::string head; // the request line and header lines
    std::string body;
};

// Writes all of text; false once the peer has gone.
inline bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += (size_t)n;
    }
    return true;
}

// A listening socket on 127.0.0.1 with a port of the system's choosing.
inline int ListenOnLoopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback socket");
    *port = ntohs(address.sin_port);
    return fd;
}

// Waits up to 50 ms for a connection; -1 when none came.
inline int AcceptSoon(int listening) {
    pollfd ready{listening, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) return -1;
    return ::accept(listening, nullptr, nullptr);
}

class LoopbackServer {
public:
    using Handler = std::function<void(int fd, const HttpRequestSeen& request)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
        m_listening = ListenOnLoopback(&m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listening);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<HttpRequestSeen> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Serve() {
        while (!m_stop) {
            int fd = AcceptSoon(m_listening);
            if (fd < 0) continue;
            HttpRequestSeen request;
            if (ReadRequest(fd, &request)) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(request);
                }
                m_handler(fd, request);
            }
            ::close(fd);
        }
    }

    static bool ReadRequest(int fd, HttpRequestSeen* request) {
        std::string data;
        char chunk[4096];
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            data.append(chunk, (size_t)n);
        }
        request->head = data.substr(0, headEnd);
        request->method = request->head.substr(0, request->head.find(' '));
        size_t pathStart = request->method.size() + 1;
        request->path = request->head.substr(pathStart, request->head.find(' ', pathStart) - pathStart);
        size_t bodyLength = 0;
        size_t field = request->head.find("\r\nContent-Length: ");
        if (field != std::string::npos) bodyLength = (size_t)atol(request->head.c_str() + field + 18);
        request->body = data.substr(headEnd + 4);
        while (request->body.size() < bodyLength) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            request->body.append(chunk, (size_t)n);
        }
        return true;
    }

    Handler m_handler;
    int m_listening = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<HttpRequestSeen> m_requests;
    std::thread m_thread;
};

} // namespace testhttp
