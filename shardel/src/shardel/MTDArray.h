#pragma once

// Bounds-checked access from templates to multi-dimensional arrays the host passes in.

#include "shardel/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace shardel {

// A view of a host array of bool, int or float laid out row-major. The host keeps the memory alive while templates
// that hold the view are processed; the view owns only its dimension list.
template <typename T> class MTDArray {
public:
    std::uintptr_t ptr = 0;
    std::vector<std::uint64_t> dimensions;

    // The sub-array after fixing the first one, two or three indices.
    MTDArray get(std::int32_t i) const { return Sub({i}); }
    MTDArray get(std::int32_t i, std::int32_t j) const { return Sub({i, j}); }
    MTDArray get(std::int32_t i, std::int32_t j, std::int32_t k) const { return Sub({i, j, k}); }

    // The element at one to four indices of an array with that many dimensions.
    T& at(std::int32_t i) const {
        Check({i});
        return Element(0, i);
    }
    T& at(std::int32_t i, std::int32_t j) const { return get(i).at(j); }
    T& at(std::int32_t i, std::int32_t j, std::int32_t k) const { return get(i, j).at(k); }
    T& at(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) const { return get(i, j, k).at(l); }

    // Address of the element at `indices`, one per dimension, after the bounds checks; reads nothing.
    std::uintptr_t ElementAddress(std::initializer_list<std::int32_t> indices) const {
        Check(indices);
        if (indices.size() != dimensions.size()) {
            throw RuntimeError("Index out of bounds");
        }
        std::uint64_t flat = 0;
        std::size_t d = 0;
        for (std::int32_t index : indices) {
            flat = flat * dimensions[d++] + static_cast<std::uint64_t>(index);
        }
        return ptr + static_cast<std::uintptr_t>(flat * sizeof(T));
    }

private:
    // A negative index, widened with its sign, compares as a huge unsigned value and fails like a large one;
    // an index for a dimension the array does not have fails as well.
    void Check(std::initializer_list<std::int32_t> indices) const {
        if (indices.size() > dimensions.size()) {
            throw RuntimeError("Index out of bounds");
        }
        std::size_t d = 0;
        for (std::int32_t index : indices) {
            if (static_cast<std::uint64_t>(static_cast<std::int64_t>(index)) >= dimensions[d++]) {
                throw RuntimeError("Index out of bounds");
            }
        }
    }

    std::uint64_t Stride(std::size_t from) const {
        std::uint64_t product = 1;
        for (std::size_t d = from; d < dimensions.size(); ++d) {
            product *= dimensions[d];
        }
        return product;
    }

    T& Element(std::uintptr_t base, std::int32_t i) const {
        return *reinterpret_cast<T*>(ptr + base + static_cast<std::uintptr_t>(i) * sizeof(T));
    }

    MTDArray Sub(std::initializer_list<std::int32_t> indices) const {
        Check(indices);
        MTDArray view{ptr, dimensions};
        for (std::int32_t index : indices) {
            view.ptr += static_cast<std::uintptr_t>(static_cast<std::uint64_t>(index) * view.Stride(1) * sizeof(T));
            view.dimensions.erase(view.dimensions.begin());
        }
        return view;
    }
};

// Reads one element of a host array as a value; a bool is read as its byte, so any non-zero byte is true.
template <typename T> T LoadElement(std::uintptr_t address) {
    if constexpr (std::is_same_v<T, bool>) {
        unsigned char byte = 0;
        std::memcpy(&byte, reinterpret_cast<const void*>(address), 1);
        return byte != 0;
    } else {
        T element{};
        std::memcpy(&element, reinterpret_cast<const void*>(address), sizeof(T));
        return element;
    }
}

} // namespace shardel
