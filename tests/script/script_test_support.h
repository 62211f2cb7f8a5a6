// Shared fixtures of the script tests: a sink that records requests, a capture of reported
// messages, and a compact text form of syntax trees.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/report.h"
#include "script/command_slot.h"
#include "script/script_program.h"
#include "script/syntax_tree.h"

struct CapturedReport {
    std::string caption;
    std::string text;
};

// Routes platform::report into a list for the lifetime of the object.
class ReportCapture {
  public:
    ReportCapture() {
        std::lock_guard<std::mutex> lock(mutex());
        reports().clear();
        platform::setReportSinkForTesting(&record);
    }
    ~ReportCapture() { platform::setReportSinkForTesting(nullptr); }

    std::vector<CapturedReport> all() const {
        std::lock_guard<std::mutex> lock(mutex());
        return reports();
    }
    // The texts of the script's prints, without the "script print: " prefix.
    std::vector<std::string> printed() const {
        std::vector<std::string> result;
        for (const CapturedReport& report : all()) {
            const std::string prefix = "script print: ";
            if (report.text.compare(0, prefix.size(), prefix) == 0)
                result.push_back(report.text.substr(prefix.size()));
        }
        return result;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<CapturedReport>& reports() {
        static std::vector<CapturedReport> instance;
        return instance;
    }
    static void record(const std::string& caption, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex());
        reports().push_back({caption, text});
    }
};

struct RecordedRequest {
    CommandSlot slot;
    bool wait;
    int32_t line;
};

// A command sink that keeps every request and answers waiting ones with `answer`.
class RecordingSink {
  public:
    std::vector<RecordedRequest> requests;
    int32_t answer = 0;
    // How many requests had come when the script's exit asked to end the run; -1: never asked.
    int endOfRunAfter = -1;

    CommandSink sink() { return CommandSink(&submit, this, nullptr, nullptr, &endRun); }

  private:
    static void endRun(void* context) {
        auto* self = static_cast<RecordingSink*>(context);
        self->endOfRunAfter = static_cast<int>(self->requests.size());
    }
    static int32_t submit(void* context, const CommandSlot& request, bool wait, int32_t line) {
        auto* self = static_cast<RecordingSink*>(context);
        self->requests.push_back({request, wait, line});
        return wait ? self->answer : 0;
    }
};

// Number nodes print as their value, index-free Var nodes as their name; every other node as
// Kind[:symbol][(children...)].
inline std::string treeText(const SyntaxNode* node) {
    if (!node) return "null";
    if (node->kind == NodeKind::Number) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(node->value));
        return text;
    }
    if (node->kind == NodeKind::Var && !node->children[0]) return node->symbol->name;
    std::string text = nodeKindName(node->kind);
    if (node->symbol) text += ":" + node->symbol->name;
    int last = 4;
    while (last >= 0 && !node->children[last]) --last;
    if (last < 0) return text;
    text += "(";
    for (int i = 0; i <= last; ++i) text += (i ? ", " : "") + treeText(node->children[i]);
    return text + ")";
}

// The top-level statements of a parsed program, in order, joined by "; ".
inline std::string statementsText(const ScriptProgram& program) {
    std::vector<const SyntaxNode*> statements;
    const SyntaxNode* node = program.tree().root();
    while (node && node->kind == NodeKind::Seq) {
        statements.insert(statements.begin(), node->children[1]);
        node = node->children[0];
    }
    std::string text;
    for (const SyntaxNode* statement : statements)
        text += (text.empty() ? "" : "; ") + treeText(statement);
    return text;
}
