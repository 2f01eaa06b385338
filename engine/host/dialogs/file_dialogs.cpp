// The open and save panels over the desktop's file chooser, and the filter parser.
#include "engine/host/dialogs/file_dialogs.h"

#include "engine/host/os/host_process.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"

namespace {

constexpr char kRule[] = "-------------------------------\n";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The chooser's pattern argument for a filter's extensions ("" for none):
// "*.<ext>" each, blank-separated; empty extensions name nothing and are left out.
std::string FilePatterns(const char* filter) {
    std::unique_ptr<std::vector<std::string>> list = parseFilterString(filter);
    std::string patterns;
    if (list == nullptr) return patterns;
    for (const std::string& extension : *list) {
        if (extension.empty()) continue;
        if (!patterns.empty()) patterns += ' ';
        patterns += "*." + extension;
    }
    return patterns;
}

char* RunPanel(bool save, const char* filter, const char* defaultName, const char* directory,
               const char* title, const char* logName) {
    char* answer = nullptr;
    if (!g_fHeadless) {
        std::vector<std::string> argv = {"zenity", "--file-selection"};
        if (save) argv.push_back("--save");
        if (title != nullptr) argv.push_back(std::string("--title=") + title);
        std::string start;
        if (directory != nullptr && directory[0] != '\0') {
            start = directory;
            if (start.back() != '/') start += '/';
        }
        if (defaultName != nullptr) start += defaultName;
        if (!start.empty()) argv.push_back("--filename=" + start);
        if (filter != nullptr) {
            std::string patterns = FilePatterns(filter);
            if (!patterns.empty()) argv.push_back("--file-filter=" + patterns);
        }
        std::string output;
        if (Host_RunProcess(argv, &output) == 0) {
            if (!output.empty() && output.back() == '\n') output.pop_back();
            if (!output.empty()) answer = OvStrDup(output.c_str());
        }
    }
    dbg_csol.Output("%s return = %s\n", logName, answer != nullptr ? answer : "(null)");
    return answer;
}

} // namespace

void parse_filter_string_helper(const std::string& pattern, std::vector<std::string>& list) {
    std::string rest;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "*.") == 0) {
            ++i;
            continue;
        }
        rest.push_back(pattern[i]);
    }
    std::vector<std::string> pieces =
        rest.find(';') != std::string::npos ? Split(rest, ';') : std::vector<std::string>{rest};
    for (std::string& piece : pieces) {
        dbg_csol.Output("filter extension=%s\n", piece.c_str());
        list.push_back(std::move(piece));
    }
}

std::unique_ptr<std::vector<std::string>> parseFilterString(const char* filter) {
    if (filter == nullptr) return nullptr;
    dbg_csol.Output(kRule);
    dbg_csol.Output("filters - original %s\n", filter);
    std::vector<std::string> components = Split(filter, '|');
    if (components.empty()) {
        dbg_csol.Output("WARNING: No file filters found '%s'\n", filter);
        return nullptr;
    }
    std::vector<std::string> patterns;
    if (components.size() == 1) {
        const std::string& only = components[0];
        if (only == "*" || only == "*." || only == "*.*" || only == ".*") {
            dbg_csol.Output(kRule);
            return nullptr;
        }
        patterns.push_back(only);
    } else {
        for (size_t i = 1; i < components.size(); i += 2)
            patterns.push_back(components[i]);
    }
    auto list = std::make_unique<std::vector<std::string>>();
    for (const std::string& pattern : patterns)
        parse_filter_string_helper(pattern, *list);
    dbg_csol.Output(kRule);
    return list;
}

char* OvGetOpenFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title) {
    return RunPanel(false, filter, defaultName, directory, title, "OvGetOpenFileName");
}

char* OvGetSaveFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title) {
    return RunPanel(true, filter, defaultName, directory, title, "OvGetSaveFileName");
}
