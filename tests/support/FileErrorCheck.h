#pragma once
// What the tests ask of a failure: the action, the system's number, the
// item and the installer's own reason, never the words (FileError's own
// test reads those).
#include "FileError.h"

#include <filesystem>
#include <gtest/gtest.h>

struct ExpectedFailure {
    FileAction action;
    int code;
    std::filesystem::path path;
    FileProblem problem = FileProblem::None;
};

inline ::testing::AssertionResult IsFailure(const FileError& error, const ExpectedFailure& expected)
{
    const bool same = error.action == expected.action && error.code == expected.code
        && error.problem == expected.problem && error.path.lexically_normal() == expected.path.lexically_normal();
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "expected action " << int(expected.action) << ", code " << expected.code << ", problem "
        << int(expected.problem) << ", path " << expected.path << "\n     got action " << int(error.action)
        << ", code " << error.code << ", problem " << int(error.problem) << ", path " << error.path << ": "
        << error.Text().toStdString();
}
