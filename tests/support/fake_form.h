/*
 * Serves field texts from a map and keeps public records that a test can inspect after the
 * calculation. Reads and writes both pass through entry(), which notes a name the form lacks
 * instead of failing. Progress calls are reduced to a short event list, so their order can be
 * checked whatever the number of steps.
 */
#pragma once
// A parameter form in memory, with the window's default texts, that records
// what a calculation writes, says and does with the progress bar.

#include "calculate_spectrum.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class FakeForm : public CalculationForm {
public:
    FakeForm()
    {
        const std::pair<const char*, const char*> main[] = {
            {"Larmor", "100"}, {"Center", "100"}, {"Width", "400000"}, {"LB", "100"}, {"GB", "0"},
            {"Spin", "1.5"},   {"POWDER", "40"},  {"Diso", "0"},       {"CQ", "10"},  {"Eta", "0.4"},
            {"Span", "0"},     {"Skew", "0"},     {"Alpha", "0"},      {"Beta", "0"}, {"Gamma", "0"},
        };
        for (const auto& f : main) fields[f.first] = f.second;
        const std::pair<const char*, const char*> site[] = {
            {"Larmor", "100"}, {"REL", "0"},  {"Spin", "1.5"}, {"Diso", "0"},  {"CQ", "1"},   {"Eta", "0"},
            {"Span", "0"},     {"Skew", "0"}, {"Alpha", "0"},  {"Beta", "0"}, {"Gamma", "0"},
        };
        // The fields above carry no suffix, these get _2 to _6: "CQ" starts at "10", but "CQ_2" at
        // "1".
        for (int k = 2; k <= 6; ++k)
            for (const auto& f : site) fields[std::string(f.first) + "_" + std::to_string(k)] = f.second;
    }

    std::string text(const std::string& field) override { return entry(field); }
    void writeText(const std::string& field, const std::string& value) override
    {
        // Called for its side effect: the assignment below would create a missing field without a
        // record.
        entry(field);
        fields[field] = value;
        writes.emplace_back(field, value);
    }
    void showMessage(const std::string& message) override { messages.push_back(message); }
    void showProgress() override
    {
        visible = true;
        events.push_back("show");
    }
    void setProgress(int value) override
    {
        ++progressCalls;
        // A value out of range is counted, but changes neither lastProgress nor the events.
        if (value < 0 || value > 100) return;
        // Repeats collapse: show, 0, 50, 100, hide leaves show, progress, hide. back() has an
        // element here, since showProgress() pushes "show" whenever it sets visible.
        if (visible && events.back() != "progress") events.push_back("progress");
        lastProgress = value;
    }
    void hideProgress() override
    {
        visible = false;
        events.push_back("hide");
    }

    std::map<std::string, std::string> fields;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> messages;
    std::vector<std::string> events; // show / progress (while visible) / hide
    std::vector<std::string> unknown; // names read or written that the form lacks
    int progressCalls = 0;
    int lastProgress = -1;
    bool visible = false;

private:
    const std::string& entry(const std::string& field)
    {
        auto it = fields.find(field);
        if (it == fields.end()) {
            // The name is then added with an empty text, so it is listed once however often it is
            // used.
            unknown.push_back(field);
            it = fields.emplace(field, "").first;
        }
        return it->second;
    }
};
