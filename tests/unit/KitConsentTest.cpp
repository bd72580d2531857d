/*
 * Checks the decision whether a machine may be changed by the tests. Each case feeds DecideConsent
 * a sandbox flag, an option flag and a set of environment variables through a lookup function, so
 * the result does not depend on the machine running the test. What comes back is a list of reasons
 * for consent and a list of notes on signs that were seen but not accepted, and both are compared
 * by how their texts start.
 */
#include "KitConsent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Cuts each wide character down to one char, which keeps ASCII text intact; expected texts should
// therefore stay within ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct Case {
    const char* what;
    // Names are looked up in their exact letter case, unlike in a real Windows environment.
    std::map<std::wstring, std::wstring> variables;
    bool sandbox;
    bool option;
    std::vector<std::string> reasons;   // each reason's start
    std::vector<std::string> notTaken;  // each note's start
};

TEST(KitConsent, OnlyAMachineMeantToBeChanged)
{
    // Reasons and notes are independent: a self-hosted runner with the option yields this note as
    // well as the option's reason.
    const std::string selfHosted = "GITHUB_ACTIONS=true with RUNNER_ENVIRONMENT=self-hosted: not a GitHub-hosted";
    const Case cases[] = {
        {"nothing", {}, false, false, {}, {}},
        {"CI=true alone", {{L"CI", L"true"}}, false, false, {}, {}},
        {"a GitHub-hosted runner",
         {{L"GITHUB_ACTIONS", L"true"}, {L"RUNNER_ENVIRONMENT", L"github-hosted"}},
         false,
         false,
         {"on a GitHub-hosted runner (GITHUB_ACTIONS=true, RUNNER_ENVIRONMENT=github-hosted)"},
         {}},
        {"a self-hosted runner", {{L"GITHUB_ACTIONS", L"true"}, {L"RUNNER_ENVIRONMENT", L"self-hosted"}}, false, false,
         {}, {selfHosted}},
        {"GITHUB_ACTIONS alone, as tools that run a workflow locally set it", {{L"GITHUB_ACTIONS", L"true"}}, false,
         false, {}, {"GITHUB_ACTIONS=true with RUNNER_ENVIRONMENT=(not set): not a GitHub-hosted"}},
        {"github-hosted in another letter case is not GitHub's",
         {{L"GITHUB_ACTIONS", L"true"}, {L"RUNNER_ENVIRONMENT", L"GitHub-Hosted"}}, false, false, {},
         {"GITHUB_ACTIONS=true with RUNNER_ENVIRONMENT=GitHub-Hosted: not a GitHub-hosted"}},
        {"RUNNER_ENVIRONMENT without GITHUB_ACTIONS", {{L"RUNNER_ENVIRONMENT", L"github-hosted"}}, false, false, {},
         {}},
        {"services that cannot tell hosted from self-hosted",
         {{L"TF_BUILD", L"True"}, {L"GITLAB_CI", L"true"}, {L"APPVEYOR", L"True"}, {L"CIRCLECI", L"true"},
          {L"BUILDKITE", L"true"}},
         false,
         false,
         {},
         {"TF_BUILD=True (Azure Pipelines): that service sets it on self-hosted runners too",
          "GITLAB_CI=true (GitLab CI/CD): that service", "APPVEYOR=True (AppVeyor): that service",
          "CIRCLECI=true (CircleCI): that service", "BUILDKITE=true (Buildkite): that service"}},
        {"a self-hosted runner with the option", {{L"GITHUB_ACTIONS", L"true"}, {L"RUNNER_ENVIRONMENT", L"self-hosted"}},
         false, true, {"with /change-this-machine"}, {selfHosted}},
        {"Windows Sandbox", {}, true, false, {"inside Windows Sandbox (user WDAGUtilityAccount)"}, {}},
    };
    for (const Case& c : cases) {
        // An unset variable reads as an empty string, so the decision cannot tell the two apart.
        const kit::Consent consent = kit::DecideConsent(c.sandbox, c.option, [&](const wchar_t* name) {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::wstring() : found->second;
        });
        // The sizes are asserted first because the loops index both lists by the expected count. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(consent.reasons.size(), c.reasons.size()) << c.what;
        for (size_t i = 0; i < c.reasons.size(); ++i)
            EXPECT_EQ(Narrow(consent.reasons[i]).rfind(c.reasons[i], 0), 0u) << c.what << ": " << Narrow(consent.reasons[i]);
        ASSERT_EQ(consent.notTaken.size(), c.notTaken.size()) << c.what;
        for (size_t i = 0; i < c.notTaken.size(); ++i)
            EXPECT_EQ(Narrow(consent.notTaken[i]).rfind(c.notTaken[i], 0), 0u) << c.what << ": " << Narrow(consent.notTaken[i]);
    }
}

}  // namespace
