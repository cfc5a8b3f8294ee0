// The sizes of the painter's buffers: the block in which it gathers a
// figure's bytes before it hands them to the C library, and the buffers from
// which it copies runs of blanks or line ends and of asterisks. Its tests
// draw the figures whose runs cross their ends from these.
#pragma once

#include <cstddef>

inline constexpr std::size_t output_block_size = std::size_t{1} << 20;

// Runs longer than a unit buffer are copied in several pieces. A few
// kilobytes already make a run cost few copies, and keep the figures that
// cross these capacities small enough to check cell by cell.
inline constexpr std::size_t blank_buffer_size = std::size_t{1} << 11;
inline constexpr std::size_t star_buffer_size = std::size_t{1} << 13;
