// The HTTP client under the request records: transfers run on libcurl's
// multi interface and are advanced from the host's step on the main thread.
//
// Every transfer speaks http and https only (its redirects too), follows at
// most kHttpMaxRedirects redirects, verifies the TLS peer and host name, and
// fails when its response body is declared or grows above
// kHttpMaxResponseBytes (http_request.h). A finished transfer hands its
// response to the records with httpResult: the body, the status code, the
// final response's headers as "Name: value\r\n" lines and the final URL. A
// failed one (no connection, refused scheme, TLS, redirect limit, size cap,
// cut-off body) logs "Download Error : <why>" on rel_csol and hands back
// "unknown error" as its data, with the last response's status code (0 for
// none; a 2xx code becomes 0, since the body did not arrive whole).
//
// Threads: every function here runs on the main thread only.
#pragma once

// Redirects one transfer follows before it fails.
constexpr long kHttpMaxRedirects = 10;

// Start a transfer for record id (the records' request id). GET reports its
// received bytes to the records as they arrive (HttpRequests_BytesReceived);
// the other two only finish. Texts are UTF-8 and are copied.
//   httpPost:    POST of the body text (null: empty) as
//                "application/x-www-form-urlencoded".
//   httpRequest: the method (a token; anything else fails the transfer), the
//                header lines of headers split at "\r\n" (a line that splits
//                at ": " into exactly two parts adds a header; names must be
//                tokens and values free of line breaks, others are dropped,
//                and "Content-Length" is left to the body's own length), and
//                bodyLength bytes of body (strlen(body) when negative; null:
//                no body).
void httpGet(const char* url, int id);
void httpPost(const char* url, const char* body, int id);
void httpRequest(const char* url, const char* method, const char* headers, const char* body, int id,
                 int bodyLength);

// Advances every transfer without blocking and hands finished ones to their
// request records. Called once per host step.
void HttpClient_Pump();

// The transfers not finished yet.
int HttpClient_Running();

// Abandons every transfer without a result (the engine's reset).
void HttpClient_Reset();
