// Runs tiny programs through the real bytecode machine: text assembled by the
// writer's assembler, code objects over the bytes, scripts in the script
// table, builtins in the function table, instances from the instance fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/vm/assembled_code.h"
#include "tools/datafile/bytecode_text.h"

namespace vmfixture {

class VMProgramTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        VM_Reset();
        savedThrow_ = g_fErrorsThrow;
        g_fErrorsThrow = true;
        savedLocals_ = g_nLocalVariables;
        g_nLocalVariables = 8;
        s_strings = &strings_;
        g_ScriptServices.stringConstant = [](int i) -> const char* {
            return i >= 0 && i < (int)s_strings->size() ? (*s_strings)[(size_t)i].c_str() : nullptr;
        };
        g_ScriptServices.stringCount = []() { return (int)s_strings->size(); };
        savedItems_ = Script_Main_items;
        savedNumber_ = Script_Main_number;
    }
    void TearDown() override {
        Script_Main_items = savedItems_;
        Script_Main_number = savedNumber_;
        for (CScript* s : scripts_)
            delete s; // each owns its code object
        owned_.clear();
        g_nLocalVariables = savedLocals_;
        g_fErrorsThrow = savedThrow_;
        VM_Reset();
        InstanceTest::TearDown();
    }

    // A code object over the assembled text (declared argument count args).
    CCode* Code(const std::string& text, int args = 0) {
        datafile::bytecode::Program program = datafile::bytecode::AssembleText(text, &pool_);
        strings_ = pool_.Texts();
        bytes_.push_back(
            std::make_unique<std::vector<unsigned char>>(program.bytes.begin(), program.bytes.end()));
        CCode* code = CodeOver(*bytes_.back(), (int)bytes_.size(), args, "test");
        owned_.emplace_back(code);
        return code;
    }

    // Runs text with self and other; the value left on top (unset when none).
    RValue Run(const std::string& text, OvObjectBase* self = nullptr, OvObjectBase* other = nullptr) {
        return RunCode(Code(text), self, other);
    }
    RValue RunCode(CCode* code, OvObjectBase* self = nullptr, OvObjectBase* other = nullptr) {
        RValue result;
        InitUnset(result);
        VM::Exec(code, self, other, &result, nullptr, 0, nullptr, 0, nullptr);
        return result;
    }
    // The message of the error the run raises ("" when none).
    std::string Error(const std::string& text, OvObjectBase* self = nullptr) {
        try {
            RValue r = Run(text, self);
            FREE_RValue(&r);
        } catch (OvFRLException& e) {
            return e.Message();
        }
        return "";
    }

    // A script in the table; its id (100000 + index).
    int Script(const std::string& text, int args = 0) {
        CCode* code = Code(text, args);
        owned_.back().release(); // the script owns it
        owned_.pop_back();
        auto* script = new CScript();
        script->m_pCode = code;
        script->m_pName = "frl_Script_test";
        scripts_.push_back(script);
        table_.assign(scripts_.begin(), scripts_.end());
        Script_Main_items = table_.data();
        Script_Main_number = (int)table_.size();
        return 100000 + (int)scripts_.size() - 1;
    }

    // A builtin row; its id.
    static int Builtin(const char* name, OvBuiltinFn fn, int argc) {
        Function_Add(name, fn, argc, false);
        return the_numb - 1;
    }

    static double Real(const RValue& v) { return v.asReal(); }

    static inline std::vector<std::string>* s_strings = nullptr;
    std::vector<std::string> strings_;
    datafile::StringPool pool_;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> bytes_;
    std::vector<std::unique_ptr<CCode>> owned_;
    std::vector<CScript*> scripts_;
    std::vector<CScript*> table_;
    CScript** savedItems_ = nullptr;
    int savedNumber_ = 0;
    bool savedThrow_ = false;
    int savedLocals_ = 0;
};

} // namespace vmfixture
