// The size of the block in which the shape painter gathers a figure's bytes
// before it hands them to the C library; its tests draw the figures whose
// runs cross the block's end from it.
#pragma once

#include <cstddef>

inline constexpr std::size_t output_block_size = std::size_t{1} << 20;
