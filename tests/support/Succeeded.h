#pragma once

#include <gtest/gtest.h>

#include "_MyFunc/Result.h"

namespace morvek::testing {

// An action that gives nothing back, as an assertion: it passes when the
// action was done, and fails naming the reason it was not.
inline ::testing::AssertionResult Succeeded(const Result<void>& outcome)
{
    if (!outcome.Failed())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << outcome.Reason();
}

}  // namespace morvek::testing
