// The HTTP client against a real server on the loopback interface, pumped as
// the host step pumps it, with results delivered by the asynchronous phase:
// progress and the whole body of a GET, POST and general requests, and the
// failures (no connection, refused schemes, oversized or cut bodies, redirect
// loops, an unverified TLS peer).
#include "engine/host/http/http_client.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"
#include "engine/runner/frame/async_events.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "tests/host/http/loopback_server.h"

namespace {

using testhttp::HttpRequestSeen;
using testhttp::LoopbackServer;
using testhttp::SendAll;

// What the process callback saw of a finished record.
struct Delivered {
    int id = -1;
    int httpStatus = 0;
    std::string body;
    int bufferSize = 0;
    std::string url;
    std::map<std::string, std::string> headers;
};
std::vector<Delivered> g_delivered;
int g_cleanups = 0;
std::vector<std::string> g_lines;

// Every entry of a map as text (numbers without decimals when whole).
std::map<std::string, std::string> MapTexts(int index) {
    std::map<std::string, std::string> texts;
    CDS_Map* map = GetDsMap(index);
    if (map == nullptr) return texts;
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
        const RValue& value = map->Find(key)->m_value;
        texts[key->pRefString->get()] =
            value.kind == VALUE_STRING ? value.pRefString->get() : std::to_string((long long)value.val);
    }
    return texts;
}

int Capture(HTTP_REQ_CONTEXT* record, void*, int*) {
    Delivered seen;
    seen.id = record->m_id;
    seen.httpStatus = record->m_httpStatus;
    seen.body.assign(reinterpret_cast<char*>(record->m_pBuffer), (size_t)record->m_sizeDownloaded);
    seen.bufferSize = record->m_bufferSize;
    seen.url = record->m_pURL != nullptr ? record->m_pURL : "";
    seen.headers = MapTexts(record->m_responseHeaders);
    g_delivered.push_back(seen);
    return 62;
}

void CountCleanup(HTTP_REQ_CONTEXT*) {
    ++g_cleanups;
}

// The state of the record with that id, -1 when it is gone.
int StateOf(int id) {
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT* record = g_pHttpHead; record != nullptr; record = record->m_pNext)
        if (record->m_id == id) return record->m_status;
    return -1;
}

// Pumps as the host step does until done() holds or ten seconds pass.
template <typename Done> bool PumpUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        HttpClient_Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pumps until record id is finished, runs the asynchronous phase and answers
// what its process callback saw.
Delivered Finish(int id) {
    EXPECT_TRUE(PumpUntil([id] { return StateOf(id) == HTTP_STATUS_FINISHED; })) << "request " << id;
    HandleAsyncEvents();
    EXPECT_EQ(StateOf(id), -1) << "delivered records leave the list";
    for (const Delivered& seen : g_delivered)
        if (seen.id == id) return seen;
    ADD_FAILURE() << "request " << id << " was not delivered";
    return {};
}

int StartGet(const std::string& url) {
    int id = g_HTTP_ID;
    LoadSave::HTTP_Get(url.c_str(), 0, Capture, CountCleanup, nullptr);
    return id;
}

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = (char)('a' + (i * 7 + i / 251) % 26);
    return text;
}

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_delivered.clear();
        g_lines.clear();
        g_cleanups = 0;
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        Engine_ResetForTests();
        EXPECT_EQ(HttpClient_Running(), 0);
    }
    bool Logged(const std::string& start) {
        for (const std::string& line : g_lines)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
};

TEST_F(HttpClientTest, GetReportsProgressThenDeliversTheWholeBody) {
    const std::string body = Pattern(200000);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    LoopbackServer server([&](int fd, const HttpRequestSeen&) {
        SendAll(fd, Answer("200 OK", "Content-Length: 200000\r\nX-Note: a: b\r\n", body.substr(0, 50000)));
        released.wait_for(std::chrono::seconds(10));
        SendAll(fd, body.substr(50000));
    });
    int id = StartGet(server.Url("/big"));

    ASSERT_TRUE(PumpUntil([id] { return StateOf(id) == HTTP_STATUS_IN_PROGRESS; }));
    {
        HttpRequestsLock lock;
        HTTP_REQ_CONTEXT* record = g_pHttpHead;
        ASSERT_EQ(record->m_id, id);
        EXPECT_EQ(record->m_contentLength, 200000);
        EXPECT_EQ(record->m_bufferSize, 200000) << "the buffer grows to the declared length";
        EXPECT_GT(record->m_sizeDownloaded, 0);
        int map = -1;
        EXPECT_EQ(HttpCreateUpdateMap(record, nullptr, &map), 62);
        std::map<std::string, std::string> progress = MapTexts(map);
        EXPECT_EQ(progress["status"], "1");
        EXPECT_EQ(progress["contentLength"], "200000");
        EXPECT_EQ(progress["id"], std::to_string(id));
        DsDestroyMapAt(map);
    }
    HandleAsyncEvents();
    EXPECT_EQ(StateOf(id), HTTP_STATUS_IN_PROGRESS) << "a progress event leaves the record pending";
    EXPECT_TRUE(g_delivered.empty());

    release.set_value();
    Delivered seen = Finish(id);
    EXPECT_EQ(seen.httpStatus, 200);
    EXPECT_TRUE(seen.body == body) << "body of " << seen.body.size() << " bytes differs";
    EXPECT_EQ(seen.url, server.Url("/big"));
    EXPECT_EQ(seen.headers["Content-Length"], "200000");
    EXPECT_EQ(seen.headers["X-Note"], "a: b") << "a value keeps everything after the first \": \"";
    EXPECT_EQ(g_cleanups, 1);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].path, "/big");
}

TEST_F(HttpClientTest, PostSendsTheBodyAsAFormAndTheSmallAnswerKeepsTheBuffer) {
    LoopbackServer server([](int fd, const HttpRequestSeen&) {
        SendAll(fd, Answer("201 Created", "Content-Length: 2\r\n", "ok"));
    });
    int id = g_HTTP_ID;
    LoadSave::HTTP_Post(server.Url("/form").c_str(), "a=1&b=%20x", Capture, CountCleanup, nullptr);
    Delivered seen = Finish(id);
    EXPECT_EQ(seen.httpStatus, 201);
    EXPECT_EQ(seen.body, "ok");
    EXPECT_EQ(seen.bufferSize, 2) << "the 128 KB buffer is kept; its size becomes the answer's length";
    ASSERT_EQ(server.Requests().size(), 1u);
    HttpRequestSeen request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_NE(request.head.find("\r\nContent-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(request.body, "a=1&b=%20x");
}

TEST_F(HttpClientTest, RequestSendsItsMethodHeaderLinesAndBodyButNoInjectedLines) {
    LoopbackServer server([](int fd, const HttpRequestSeen&) { SendAll(fd, Answer("200 OK", "", "")); });
    const std::string body("bin\0ary", 7);
    int id = g_HTTP_ID;
    LoadSave::HTTP_Request(server.Url("/put").c_str(), "PUT",
                           "X-One: a\r\nno separator\r\nX-Two: c: d\r\nX-Inject: v\nEvil: 1\r\n"
                           "Content-Length: 99\r\nBad Name: b\r\nX-Empty: ",
                           body.data(), Capture, CountCleanup, nullptr, (int)body.size());
    Delivered seen = Finish(id);
    EXPECT_EQ(seen.httpStatus, 200);
    EXPECT_EQ(seen.body, "") << "an empty answer";
    ASSERT_EQ(server.Requests().size(), 1u);
    HttpRequestSeen request = server.Requests()[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, body);
    EXPECT_NE(request.head.find("\r\nX-One: a"), std::string::npos);
    EXPECT_NE(request.head.find("\r\nX-Empty:"), std::string::npos);
    EXPECT_NE(request.head.find("\r\nContent-Length: 7"), std::string::npos);
    for (const char* absent : {"X-Two", "Evil", "X-Inject", "Bad Name", "no separator", "Content-Length: 99"})
        EXPECT_EQ(request.head.find(absent), std::string::npos) << absent;

    // A method that is not a token never reaches the server.
    id = g_HTTP_ID;
    LoadSave::HTTP_Request(server.Url("/x").c_str(), "GET /other HTTP/1.1\r\nX", nullptr, nullptr, Capture,
                           CountCleanup, nullptr, -1);
    seen = Finish(id);
    EXPECT_EQ(seen.body, "unknown error");
    EXPECT_EQ(seen.httpStatus, 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, FailuresAreDeliveredAsUnknownError) {
    LoopbackServer server([](int fd, const HttpRequestSeen& request) {
        if (request.path == "/to-file")
            SendAll(fd, Answer("302 Found", "Location: file:///etc/passwd\r\nContent-Length: 0\r\n", ""));
    });
    int closedPort = 0;
    ::close(testhttp::ListenOnLoopback(&closedPort));
    struct Case {
        std::string url;
        int status;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", 0}, // connection refused
        {"file:///etc/hostname", 0},
        {"ftp://127.0.0.1:" + std::to_string(closedPort) + "/x", 0},
        {"gopher://127.0.0.1/", 0},
        {server.Url("/to-file"), 302}, // a redirect may not leave http and https
    };
    for (const Case& c : cases) {
        g_lines.clear();
        Delivered seen = Finish(StartGet(c.url));
        EXPECT_EQ(seen.body, "unknown error") << c.url;
        EXPECT_EQ(seen.httpStatus, c.status) << c.url;
        EXPECT_TRUE(Logged("Download Error : ")) << c.url;
    }
    EXPECT_EQ(g_cleanups, 5);
}

TEST_F(HttpClientTest, OversizedOrCutBodiesFailInsteadOfBeingTaken) {
    LoopbackServer server([](int fd, const HttpRequestSeen& request) {
        if (request.path == "/declared") {
            // Declares one byte more than allowed: refused before any body.
            SendAll(fd,
                    Answer("200 OK", "Content-Length: " + std::to_string(kHttpMaxResponseBytes + 1) + "\r\n",
                           "0123456789"));
        } else if (request.path == "/endless") {
            // No length at all: the body runs until the client stops it.
            SendAll(fd, Answer("200 OK", "", ""));
            std::string chunk(1 << 20, 'z');
            for (int sent = 0; sent <= kHttpMaxResponseBytes / (1 << 20) && SendAll(fd, chunk); ++sent) {
            }
        } else if (request.path == "/cut") {
            SendAll(fd, Answer("200 OK", "Content-Length: 1000\r\n", std::string(500, 'c')));
        }
    });
    struct Case {
        const char* path;
        const char* why;
    } cases[] = {
        {"/declared", "Download Error : response larger than"},
        {"/endless", "Download Error : response larger than"},
        {"/cut", "Download Error : "},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        Delivered seen = Finish(StartGet(server.Url(c.path)));
        EXPECT_EQ(seen.body, "unknown error") << c.path;
        EXPECT_EQ(seen.httpStatus, 0) << c.path << ": a 200 whose body did not arrive whole is no success";
        EXPECT_TRUE(Logged(c.why)) << c.path;
    }
}

TEST_F(HttpClientTest, RedirectLoopStopsAfterTheLimit) {
    LoopbackServer server([](int fd, const HttpRequestSeen&) {
        SendAll(fd, Answer("302 Found", "Location: /loop\r\nContent-Length: 0\r\n", ""));
    });
    Delivered seen = Finish(StartGet(server.Url("/loop")));
    EXPECT_EQ(seen.body, "unknown error");
    EXPECT_EQ(seen.httpStatus, 302);
    EXPECT_EQ(server.Requests().size(), (size_t)kHttpMaxRedirects + 1);
}

// --- TLS ------------------------------------------------------------------------
// A self-signed certificate for 127.0.0.1, its key and its PEM text.
struct TlsIdentity {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string pem;
    TlsIdentity() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(cert, key, EVP_sha256());
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, cert);
        char* text = nullptr;
        long length = BIO_get_mem_data(out, &text);
        pem.assign(text, (size_t)length);
        BIO_free(out);
    }
    ~TlsIdentity() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;
};

// Serves "ok" over TLS to every client that completes the handshake.
class TlsServer {
public:
    explicit TlsServer(const TlsIdentity& identity) {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, identity.cert);
        SSL_CTX_use_PrivateKey(m_context, identity.key);
        m_listening = testhttp::ListenOnLoopback(&m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TlsServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listening);
        SSL_CTX_free(m_context);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    void Serve() {
        while (!m_stop) {
            int fd = testhttp::AcceptSoon(m_listening);
            if (fd < 0) continue;
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                std::string head;
                char chunk[1024];
                int n;
                while (head.find("\r\n\r\n") == std::string::npos &&
                       (n = SSL_read(ssl, chunk, sizeof chunk)) > 0)
                    head.append(chunk, (size_t)n);
                std::string answer = Answer("200 OK", "Content-Length: 2\r\n", "ok");
                SSL_write(ssl, answer.data(), (int)answer.size());
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
    }
    SSL_CTX* m_context = nullptr;
    int m_listening = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

size_t KeepBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

TEST_F(HttpClientTest, TlsPeerThatCannotBeVerifiedIsRefused) {
    TlsIdentity identity;
    TlsServer server(identity);

    // The server works for a client that trusts its certificate...
    CURL* trusting = curl_easy_init();
    std::string body;
    curl_blob trust{identity.pem.data(), identity.pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(trusting, CURLOPT_URL, server.Url().c_str());
    curl_easy_setopt(trusting, CURLOPT_CAINFO_BLOB, &trust);
    curl_easy_setopt(trusting, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(trusting, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(trusting), CURLE_OK);
    curl_easy_cleanup(trusting);
    EXPECT_EQ(body, "ok");

    // ...but the engine's client checks it against the system's trust store.
    Delivered seen = Finish(StartGet(server.Url()));
    EXPECT_EQ(seen.body, "unknown error");
    EXPECT_EQ(seen.httpStatus, 0);
    EXPECT_TRUE(Logged("Download Error : "));
}

} // namespace
