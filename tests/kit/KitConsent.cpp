/*
 * Turns two flags and a few CI variables into two lists of printable lines. The checks are
 * independent: each may add a line, and none removes what another added. A caller decides by
 * whether reasons is empty; notTaken only explains and never outweighs a reason. The environment
 * is read only through the callback, so the decision can be run against made-up values.
 */
#include "KitConsent.h"

namespace kit {

namespace {

// Folds ASCII letters only, so "True" equals "true" whatever the locale.
bool SameText(const std::wstring& a, const wchar_t* b)
{
    const std::wstring other = b;
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
        if (lower(a[i]) != lower(other[i]))
            return false;
    }
    return true;
}

}  // namespace

Consent DecideConsent(bool sandboxUser, bool changeThisMachine,
                      const std::function<std::wstring(const wchar_t*)>& variable)
{
    Consent consent;
    if (sandboxUser)
        consent.reasons.push_back(L"inside Windows Sandbox (user WDAGUtilityAccount)");

    // GitHub names its own machines: RUNNER_ENVIRONMENT is github-hosted
    // there and self-hosted on a machine someone registered.
    if (SameText(variable(L"GITHUB_ACTIONS"), L"true")) {
        const std::wstring where = variable(L"RUNNER_ENVIRONMENT");
        // Unlike GITHUB_ACTIONS, this value must match exactly, letter case included; anything
        // else, unset too, falls to the refusing side.
        if (where == L"github-hosted")
            consent.reasons.push_back(
                L"on a GitHub-hosted runner (GITHUB_ACTIONS=true, RUNNER_ENVIRONMENT=github-hosted)");
        else
            consent.notTaken.push_back(
                L"GITHUB_ACTIONS=true with RUNNER_ENVIRONMENT=" + (where.empty() ? L"(not set)" : where) +
                L": not a GitHub-hosted runner.  A self-hosted runner is often someone's own machine, and tools "
                L"that run a workflow locally set GITHUB_ACTIONS too.");
    }
    // These services set the same variables on hosted and self-hosted
    // runners, and nothing of theirs tells one from the other.
    struct Service {
        const wchar_t* name;
        const wchar_t* service;
    };
    for (const Service& s : {Service{L"TF_BUILD", L"Azure Pipelines"}, Service{L"GITLAB_CI", L"GitLab CI/CD"},
                             Service{L"APPVEYOR", L"AppVeyor"}, Service{L"CIRCLECI", L"CircleCI"},
                             Service{L"BUILDKITE", L"Buildkite"}}) {
        const std::wstring value = variable(s.name);
        // Whatever the value, being set is enough to be reported: TF_BUILD=True gives a line
        // starting "TF_BUILD=True (Azure Pipelines)".
        if (!value.empty())
            consent.notTaken.push_back(std::wstring(s.name) + L"=" + value + L" (" + s.service +
                                       L"): that service sets it on self-hosted runners too, so it is no "
                                       L"consent.  On a runner thrown away after the run, add /change-this-machine.");
    }
    // Counts even when lines were added to notTaken above, which is how a self-hosted runner can
    // still be allowed.
    if (changeThisMachine)
        consent.reasons.push_back(L"with /change-this-machine");
    return consent;
}

}  // namespace kit
