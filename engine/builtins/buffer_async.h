// Asynchronous buffer saves and loads: buffer_save_async, buffer_load_async
// and the named groups that gather them. Each call without a group, or each
// ended group, becomes one request record in the host's request list
// (http_request.h); the asynchronous phase of the frame carries out all its
// transfers at once and raises the save-and-load event (72) with the map
// {"id", "status" (1 when every transfer succeeded, else 0), "error" 0}.
//
// The request record (ASYNC_SAVE_LOAD_REQ_CONTEXT, buffer_async.cpp) derives
// from the host's HTTP_REQ_CONTEXT: its poll callback carries out the
// transfers, its process callback builds the map.
//
// Files: saves go to the folder named after the group ("default" without
// one) in the save area; loads read "<group>/<name>" from the save area or
// the bundle, else the plain name. Every path goes through the file layer
// (load_save.h), which keeps names inside the save area.
//
// In-use counts: each pending load raises its buffer's in-use count (so
// buffer_delete refuses it); the count is given back when the event is
// built, when a group is refused, and when a request or a pending group is
// dropped without an event (shutdown, reset). Main thread.
#pragma once

#include <cstdint>

#include "engine/builtins/buffer_builtins.h"

BUFFER_BUILTIN(F_BUFFER_Save_Async);
BUFFER_BUILTIN(F_BUFFER_Load_Async);
BUFFER_BUILTIN(F_BUFFER_Async_Group_Begin);
BUFFER_BUILTIN(F_BUFFER_Async_Group_End);
BUFFER_BUILTIN(F_BUFFER_Async_Group_Option);

struct HTTP_REQ_CONTEXT;
struct SAsyncBuffer;

// Turns a pending list into one request; its id, or -1 when a load group
// mixes bundle and save-area files (the records are then dropped and their
// in-use counts given back before "Do not mix buffer loads from bundle and
// savedata in one group." is raised).
int KickAsyncBuffer(bool save, SAsyncBuffer* records, const char* groupName);
// The event-map callback: in-use counts back, the result map, 72.
int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* request, void* data, int* map);

// Drops the pending lists (in-use counts given back), the open group and the
// group options (tests, shutdown).
void BufferAsync_Reset();
