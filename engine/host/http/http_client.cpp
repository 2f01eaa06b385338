// Stand-in until the HTTP client exists: no transfers to advance.
#include "engine/host/http/http_client.h"

void HttpClient_Pump() {}
