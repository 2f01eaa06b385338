// The platform's read-only built-in variables.
#pragma once

// Registers os_type, os_device, os_version, os_browser, browser_width and
// browser_height (read-only). Called by the global built-in registration.
void InitOvkinBuiltInVariables();
