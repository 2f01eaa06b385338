// The HTTP client under the request records: transfers run on libcurl's
// multi interface and are advanced from the host's step on the main thread.
#pragma once

// Advances every transfer without blocking and hands finished ones to their
// request records. Called once per host step.
void HttpClient_Pump();
