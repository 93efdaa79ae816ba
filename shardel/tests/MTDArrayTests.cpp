/*
 * Tests MTDArray, a view that holds an address and a list of dimensions over memory owned by
 * someone else. Each test lays a view over a local C array and compares at(), get() and
 * ElementAddress() with the compiler's own row-major layout. The last test covers indices that
 * must be refused.
 */
#include "ShardelTestSupport.h"
#include "shardel/MTDArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace shardel {
namespace {

using testing::Address;

TEST(MTDArray, BoolTwoByTwoReadsRowMajor) {
    bool data[2][2] = {{false, false}, {true, false}};
    MTDArray<bool> view{Address(data), {2, 2}};
    EXPECT_TRUE(view.at(1, 0));
    const MTDArray<bool> row = view.get(1);
    EXPECT_EQ(row.ptr, Address(&data[1][0]));
    ASSERT_EQ(row.dimensions.size(), 1u);
    EXPECT_EQ(row.dimensions[0], 2u);
}

TEST(MTDArray, IntThreeDimensionalSubViewsAndLastElement) {
    int data[2][2][4] = {};
    data[1][1][3] = 42;
    MTDArray<int> view{Address(data), {2, 2, 4}};
    const MTDArray<int> sub = view.get(1);
    // One step in the first dimension skips 2 * 4 ints of 4 bytes, which is 32 bytes.
    EXPECT_EQ(sub.ptr, Address(data) + 32);
    EXPECT_EQ(sub.dimensions, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(view.at(1, 1, 3), 42);
    EXPECT_EQ(view.get(1, 1).dimensions, (std::vector<std::uint64_t>{4}));
    // With an index for each dimension, get() ends at the address of the single element.
    EXPECT_EQ(view.get(1, 1, 3).ptr, Address(&data[1][1][3]));
    EXPECT_EQ(view.ElementAddress({1, 1, 3}), Address(&data[1][1][3]));
}

TEST(MTDArray, FourIndexAccess) {
    float data[2][1][2][3] = {};
    data[1][0][1][2] = 2.5f;
    MTDArray<float> view{Address(data), {2, 1, 2, 3}};
    // The flat offset is 1 * 6 + 0 * 6 + 1 * 3 + 2 = 11, the last of the 12 elements.
    EXPECT_FLOAT_EQ(view.at(1, 0, 1, 2), 2.5f);
}

TEST(MTDArray, RefusesIndicesOutsideTheArray) {
    int data[2][2] = {};
    MTDArray<int> view{Address(data), {2, 2}};
    EXPECT_THROW(view.at(2, 0), RuntimeError);
    EXPECT_THROW(view.at(-1, 0), RuntimeError);
    // Flat offset 2 would still lie inside the array, at [1][0], so each index has to be checked
    // against its own dimension.
    EXPECT_THROW(view.at(0, 2), RuntimeError);
    EXPECT_THROW(view.get(2), RuntimeError);
    // More indices than the array has dimensions read nothing.
    EXPECT_THROW(view.at(0, 0, 0), RuntimeError);
    EXPECT_THROW(view.get(0, 0, 0), RuntimeError);
    MTDArray<int> empty{Address(data), {}};
    EXPECT_THROW(empty.at(0), RuntimeError);
    EXPECT_THROW(empty.get(0), RuntimeError);
    auto error = [&] {
        try {
            view.at(5, 0);
        } catch (const RuntimeError& e) {
            return std::string(e.what());
        }
        // Reached when nothing was thrown; the empty string then fails the comparison below.
        return std::string();
    }();
    EXPECT_EQ(error, "Index out of bounds");
}

} // namespace
} // namespace shardel
