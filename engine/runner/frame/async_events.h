// The asynchronous phase of the step: finished request records (HTTP, file
// dialogs, asynchronous saves and loads, system notices) become "other"
// events 60..75 with their results in a map that async_load names while the
// event runs, and queued script method calls run.
//
// Threads: HandleAsyncEvents, HandleWebEvent and HttpCreateUpdateMap run on
// the main thread. Producers on other threads change request records only
// under "HttpMutex" (HttpRequests_Lock). The phase takes "HttpMutex" and then
// "DsMutex" and holds both while events run; no code may take them the other
// way round. AddAsyncMethod takes no lock: main thread only.
#pragma once

#include "engine/script/value/rvalue.h"

struct HTTP_REQ_CONTEXT;

// The asynchronous phase: queued method calls first (each with the global
// object as self and other), then the request records from the head of the
// list. A finished record (status 7) is unlinked, its process callback builds
// the result map into g_HTTP_AsyncLoad and returns the event number, the
// event runs for numbers 60..75 except 65, the map is destroyed, the clean-up
// callback runs and the record is deleted; the walk then restarts at the head.
// A record in progress (status 3) with a process callback gets event 62 with
// a progress map. Script errors from events are handed to
// OvCatchFRLException; the locks are released on every path.
void HandleAsyncEvents();

// Performs other event `number` (60..75 except 65; others are ignored) on the
// room's sequence instances (g_RunnerFrameServices.performInstanceEvents) and then,
// by the dispatch pattern, on every instance whose object has the event,
// through Perform_Event_Object_ASync: it runs while a room change is pending.
void HandleWebEvent(int number);

// A process callback: a new map {"id", "status" 1, "url", "contentLength",
// "sizeDownloaded"} of the record, its index stored through map; returns 62.
int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* record, void* data, int* map);

// Queues a call of method with one argument: the value the JSON text parses
// to (g_RunnerFrameServices.asyncJsonParse), or no argument when text is null. text, when not
// null, is released with free(). The method value is copied (the queue holds
// its own reference). Main thread only.
void AddAsyncMethod(RValue* method, char* text);

// Drops every queued method call without calling it (shutdown, tests).
void AsyncMethods_Clear();
