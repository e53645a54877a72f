#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"

// Runs a statement that must end the run through OrvQuorel::Abort, with a
// reason that holds the text.
#define EXPECT_ABORT(statement, text)                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        bool aborted = false;                                                                                          \
        try                                                                                                            \
        {                                                                                                              \
            statement;                                                                                                 \
        }                                                                                                              \
        catch (const OrvError& error)                                                                                  \
        {                                                                                                              \
            aborted = true;                                                                                            \
            EXPECT_NE(error.GetMessage().find(text), std::string::npos) << error.GetMessage();                         \
        }                                                                                                              \
        EXPECT_TRUE(aborted) << "no abort: " #statement;                                                               \
    } while (0)
