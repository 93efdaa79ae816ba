/*
 * Shared helpers for the matrix tests: two compare float matrices element by element, within a
 * tolerance or exactly, and one lists a fixed-point matrix's words for comparison as a vector.
 */
#pragma once

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GuTesting {

using Rows = float[4][4];

// The tolerance is absolute. EXPECT lets the loop run on, so one call reports every element that
// differs.
inline void ExpectMatrixNear(const Rows& actual, const Rows& expected, float tolerance, const std::string& what = "") {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
        }
    }
}

// Uses ==, so 0 and -0 match and a NaN fails even against a NaN.
inline void ExpectMatrixEq(const Rows& actual, const Rows& expected, const std::string& what = "") {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(actual[i][j], expected[i][j]) << what << " [" << i << "][" << j << "]";
        }
    }
}

// A fixed-point matrix's sixteen words in memory order.
inline std::vector<u32> WordsOf(const Mtx& m) {
    std::vector<u32> words;
    for (int k = 0; k < 16; k++) {
        words.push_back(static_cast<u32>(m.m[k / 4][k % 4]));
    }
    return words;
}

} // namespace GuTesting
