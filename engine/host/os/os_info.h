// What the engine's builtins and start-up ask of the system: the OS and
// graphics information map and text, the OS version, the language and
// region, the screen resolution and network reachability. Sources on this
// platform: uname(2), /proc and /sys, the locale variables, getifaddrs(3),
// SDL's display data and the current OpenGL context. Main thread.
#pragma once

#include <cstdint>
#include <string>

// A new map (made under "DsMutex") with "gl_vendor_string",
// "gl_renderer_string" and "gl_version_string": the current context's OpenGL
// strings, each cut to 2047 characters ("" without a context). Its index.
int Os_Get_Info();

// The members of a JSON object as a new C text (malloc; the caller frees it),
// each "name":"value" followed by ",", in this order:
//   bID, bVer     the application's identifier and version
//   cpu           the processor's model name (/proc/cpuinfo)
//   cpuN          "<physical cores>,<logical processors>" (/sys topology, sysconf)
//   phyM          the physical memory in bytes as 0x%016llx (sysconf)
//   w64           the machine name (uname)
//   mon           the monitor description, when there is one
//   glV, glR, glVer  the OpenGL vendor, renderer and version, when a context exists
// Values are escaped for JSON. A failed query writes "GetOSSpecificJSON:: <query>:
// <reason>" on dbg_csol and the member gets its zero value.
char* GetOSSpecificJSON();

// The OS version as major << 24 | (minor << 12 & 0xFFF000) | (patch & 0xFFF),
// from the kernel release of uname(2).
double GetVersionM();
// The same packing of a release text "major.minor.patch..." (missing parts 0).
uint32_t OsVersionFromRelease(const char* release);

// The two-letter language and the country code of the user's locale (the
// first set of LC_ALL, LC_MESSAGES, LANG, in the form ll_CC.charset@mod),
// computed once and kept in g_pCurrentLanguageName / g_pCurrentRegionName
// (malloc). Without a locale (unset, "C" or "POSIX") they are "en" and "US";
// a locale without a country gives region "".
const char* GetLanguageString();
const char* GetRegionString();
extern char* g_pCurrentLanguageName;
extern char* g_pCurrentRegionName;
// Language and region of one locale text as above.
void LocaleParts(const char* locale, std::string* language, std::string* region);

// The horizontal / vertical dots per inch of the main window's display; 0
// without a main window or when the display does not tell.
float GetDPIX();
float GetDPIY();

// Whether an interface other than the loopback is up and running with an
// IPv4 or IPv6 address (getifaddrs); false when the query fails. The
// argument is not used.
bool GetIsNetworkConnected(bool);
class NetAvailability {
public:
    // The same test.
    static bool isInternetAvailable();
};

// Forgets the kept language and region (tests, a new start).
void OsInfo_Reset();
