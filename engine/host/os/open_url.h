// Opening a URL with the desktop's default handler (the URL builtins call
// it). The desktop's opener, "xdg-open", is started with the URL as its one
// argument (host_process.h: no shell) and not waited for. Main thread.
//
// What is opened:
//   http://..., https://..., mailto:...   as given (scheme in any letter case)
//   file://<path>                          only a file that exists and whose
//                                          real path (links and "." / ".."
//                                          resolved, %XX decoded) lies inside
//                                          the save area or the bundle; the
//                                          opener gets that real path
// Anything else, and a null or empty text, is refused with a line on dbg_csol.
#pragma once

#include <string>

// Opens the URL as above.
void OpenURL(const char* url);

// What OpenURL hands the opener for url, or "" when it refuses it.
std::string OpenURL_Target(const char* url);

// The local path a "file://" URL names (host empty or "localhost", %XX
// decoded) into *path; false for another URL, another host or a broken escape.
bool FileURLPath(const char* url, std::string* path);
