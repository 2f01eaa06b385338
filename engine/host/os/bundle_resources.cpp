// The resource folder beside the executable.
#include "engine/host/os/bundle_resources.h"

#include "engine/support/files/load_save.h"

std::string BundleResourceFolder() {
    std::string exe = GetExeName() != nullptr ? GetExeName() : "";
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string BundleResourcePath(const char* name) {
    return BundleResourceFolder() + "/" + (name != nullptr ? name : "");
}
