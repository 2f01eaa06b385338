// The dialogs' tests share this fixture: a clean engine, the stand-in calls
// (name and detail) and the console lines of the test, a delegate without a
// window that the C entry points reach, and pending dialog requests whose
// answers the panels record.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/app/app_delegate.h"
#include "engine/host/engine_services.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/support/stub_log.h"
#include "engine/world/dialog_requests.h"

namespace testdialogs {

using Call = std::pair<std::string, std::string>;

inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Calls().clear();
        Lines().clear();
        g_pStubCallListener = [](const char* name, const char* detail) {
            Calls().emplace_back(name, detail != nullptr ? detail : "");
        };
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
        g_fInhibitDefaultOutput = true;
        macRunnerDelegate = &d_;
    }
    void TearDown() override {
        g_fHeadless = false;
        Engine_ResetForTests();
    }
    // The details of every call of one stand-in, in order.
    static std::vector<std::string> Details(const std::string& name) {
        std::vector<std::string> details;
        for (const Call& c : Calls())
            if (c.first == name) details.push_back(c.second);
        return details;
    }
    // A pending dialog request of that kind (not shown); its id.
    static int Pending(int kind) { return (new DIALOG_REQ_CONTEXT(kind, "caption", "message", ""))->m_id; }
    // The answer request id holds: "status=S text=T bytes=B" (T up to the
    // first NUL, B the answer's length), "<pending>" or "<none>".
    static std::string Answer(int id) {
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
            if (r->m_id != id) continue;
            if (r->m_status != HTTP_STATUS_FINISHED) return "<pending>";
            const char* text = r->m_pBuffer != nullptr ? reinterpret_cast<const char*>(r->m_pBuffer) : "";
            char out[160];
            snprintf(out, sizeof out, "status=%d text=%.100s bytes=%d", r->m_httpStatus, text,
                     r->m_bufferSize > 0 ? r->m_bufferSize - 1 : 0);
            return out;
        }
        return "<none>";
    }
    static bool Logged(const std::string& part) {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    Mac_RunnerAppDelegate d_;
};

} // namespace testdialogs
