// The application's resource folder: the executable's folder, where the
// splash image and other resources shipped with the program lie. Any thread.
#pragma once

#include <string>

// The executable's folder ("." when its path is not known), no trailing "/".
std::string BundleResourceFolder();
// That folder, "/" and name.
std::string BundleResourcePath(const char* name);
