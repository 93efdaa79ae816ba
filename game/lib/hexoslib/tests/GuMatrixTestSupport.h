#pragma once

#include <gtest/gtest.h>

#include <string>

namespace GuTesting {

using Rows = float[4][4];

inline void ExpectMatrixNear(const Rows& actual, const Rows& expected, float tolerance, const std::string& what = "") {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
        }
    }
}

inline void ExpectMatrixEq(const Rows& actual, const Rows& expected, const std::string& what = "") {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(actual[i][j], expected[i][j]) << what << " [" << i << "][" << j << "]";
        }
    }
}

} // namespace GuTesting
