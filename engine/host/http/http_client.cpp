// The HTTP client over libcurl's multi interface, pumped by the host's step.
#include "engine/host/http/http_client.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/http/http_request.h"
#include "engine/support/console.h"

namespace {

constexpr char kUnknownError[] = "unknown error";

struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    CURL* easy = nullptr;
    int id = 0;
    bool reportProgress = false; // GET: received bytes reach the records as they come
    bool tooLarge = false;
    std::string refused; // why the transfer was refused before it ran
    std::vector<char> body;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

CURLM* g_multi = nullptr;
std::vector<std::unique_ptr<Transfer>> g_transfers;
// Transfers refused before they ran; their failure is handed back on the
// next pump, like every other result.
std::vector<std::unique_ptr<Transfer>> g_refused;

CURLM* Multi() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (g_multi == nullptr) g_multi = curl_multi_init();
    return g_multi;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (bytes > (size_t)kHttpMaxResponseBytes - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0; // any other count than given ends the transfer
    }
    transfer->body.insert(transfer->body.end(), data, data + bytes);
    if (transfer->reportProgress) {
        curl_off_t declared = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        HttpRequests_BytesReceived(transfer->id, (int)bytes, declared);
    }
    return bytes;
}

// The characters of an HTTP token (method and header names).
bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  strchr("!#$%&'*+-.^_`|~", c) != nullptr;
        if (!ok) return false;
    }
    return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void AddHeader(Transfer& transfer, std::string_view name, std::string_view value) {
    // "Name:" would remove a header of curl's own; "Name;" sends an empty one.
    std::string line(name);
    line += value.empty() ? ";" : ": ";
    line += value;
    transfer.headers = curl_slist_append(transfer.headers, line.c_str());
}

// The script's header lines: "\r\n"-separated, each exactly one "Name: value".
// A name that is no token or a value with a line break would let the text
// write further header lines or a second request: such lines are dropped.
void AddHeaderLines(Transfer& transfer, std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos || line.find(": ", colon + 2) != std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 2);
        if (!IsToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            continue;
        if (EqualsIgnoreCase(name, "Content-Length")) continue; // the body's own length frames it
        AddHeader(transfer, name, value);
    }
}

// A transfer with the settings every request shares; null when curl has no
// handle to give (a refused transfer is queued in its place).
Transfer* NewTransfer(const char* url, int id) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    CURLM* multi = Multi();
    transfer->easy = multi != nullptr ? curl_easy_init() : nullptr;
    if (transfer->easy == nullptr) {
        transfer->refused = "no HTTP client";
        g_refused.push_back(std::move(transfer));
        return nullptr;
    }
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)kHttpMaxResponseBytes);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    g_transfers.push_back(std::move(transfer));
    return g_transfers.back().get();
}

void SetBody(Transfer& transfer, const char* body, size_t length) {
    curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)length);
    curl_easy_setopt(transfer.easy, CURLOPT_COPYPOSTFIELDS, body);
    // No "Expect: 100-continue" round trip before larger bodies.
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");
}

// Moves a transfer that cannot run (not handed to curl) from the running
// list to the refused one.
void Refuse(Transfer& transfer, const char* why) {
    for (auto it = g_transfers.begin(); it != g_transfers.end(); ++it) {
        if (it->get() != &transfer) continue;
        (*it)->refused = why;
        g_refused.push_back(std::move(*it));
        g_transfers.erase(it);
        return;
    }
}

void Launch(Transfer& transfer) {
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headers);
    if (curl_multi_add_handle(g_multi, transfer.easy) != CURLM_OK) Refuse(transfer, "no HTTP client");
}

// The final response's headers as "Name: value\r\n" lines, in the order received.
std::string ResponseHeaders(CURL* easy) {
    std::string text;
    curl_header* previous = nullptr;
    while (curl_header* header = curl_easy_nextheader(easy, CURLH_HEADER, -1, previous)) {
        text += header->name;
        text += ": ";
        text += header->value;
        text += "\r\n";
        previous = header;
    }
    return text;
}

void HandBackFailure(Transfer& transfer, const char* why, long status, const char* headers, const char* url) {
    rel_csol.Output("Download Error : %s\n", why);
    if (status >= 200 && status < 300) status = 0;
    httpResult(kUnknownError, (int)status, headers, transfer.id, (int)strlen(kUnknownError), url);
}

void HandBack(Transfer& transfer, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
    std::string headers = ResponseHeaders(transfer.easy);
    if (code == CURLE_OK) {
        // An empty body still hands back data, so the record's length becomes 0.
        const char* data = transfer.body.empty() ? "" : transfer.body.data();
        httpResult(data, (int)status, headers.c_str(), transfer.id, (int)transfer.body.size(), url);
        return;
    }
    std::string why;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        why = "response larger than " + std::to_string(kHttpMaxResponseBytes) + " bytes";
    else
        why = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
    HandBackFailure(transfer, why.c_str(), status, headers.c_str(), url);
}

} // namespace

void httpGet(const char* url, int id) {
    Transfer* transfer = NewTransfer(url, id);
    if (transfer == nullptr) return;
    transfer->reportProgress = true;
    Launch(*transfer);
}

void httpPost(const char* url, const char* body, int id) {
    Transfer* transfer = NewTransfer(url, id);
    if (transfer == nullptr) return;
    if (body == nullptr) body = "";
    SetBody(*transfer, body, strlen(body));
    transfer->headers =
        curl_slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");
    Launch(*transfer);
}

void httpRequest(const char* url, const char* method, const char* headers, const char* body, int id,
                 int bodyLength) {
    Transfer* transfer = NewTransfer(url, id);
    if (transfer == nullptr) return;
    // The method goes into the request line as it is: only a token may.
    if (method == nullptr || !IsToken(method)) {
        Refuse(*transfer, "bad request method");
        return;
    }
    if (headers != nullptr) AddHeaderLines(*transfer, headers);
    if (body != nullptr) SetBody(*transfer, body, bodyLength < 0 ? strlen(body) : (size_t)bodyLength);
    if (strcmp(method, "HEAD") == 0)
        curl_easy_setopt(transfer->easy, CURLOPT_NOBODY, 1L); // else curl would wait for a body
    else
        curl_easy_setopt(transfer->easy, CURLOPT_CUSTOMREQUEST, method);
    Launch(*transfer);
}

void HttpClient_Pump() {
    // Refusals first: they were asked for before anything this pump finishes.
    std::vector<std::unique_ptr<Transfer>> refused;
    refused.swap(g_refused);
    for (auto& transfer : refused)
        HandBackFailure(*transfer, transfer->refused.c_str(), 0, "", nullptr);
    if (g_transfers.empty()) return;

    int running = 0;
    curl_multi_perform(g_multi, &running);
    // Collect first: a message does not outlive the removal of its handle.
    std::vector<std::pair<CURL*, CURLcode>> done;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(g_multi, &left))
        if (message->msg == CURLMSG_DONE) done.emplace_back(message->easy_handle, message->data.result);
    for (auto [easy, code] : done) {
        for (auto it = g_transfers.begin(); it != g_transfers.end(); ++it) {
            if ((*it)->easy != easy) continue;
            curl_multi_remove_handle(g_multi, easy);
            std::unique_ptr<Transfer> transfer = std::move(*it);
            g_transfers.erase(it);
            HandBack(*transfer, code);
            break;
        }
    }
}

int HttpClient_Running() {
    return (int)(g_transfers.size() + g_refused.size());
}

void HttpClient_Reset() {
    for (auto& transfer : g_transfers)
        curl_multi_remove_handle(g_multi, transfer->easy);
    g_transfers.clear();
    g_refused.clear();
}
