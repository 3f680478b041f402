#pragma once
// The sizes a highlight's fields may have, whether captured or imported: generous for any passage a
// person highlights, small enough to keep one request cheap.

#include <cstddef>

namespace lumiquill::server {

inline constexpr std::size_t kMaxContentBytes = 100'000;
inline constexpr std::size_t kMaxSourceBytes = 2'000;
inline constexpr std::size_t kMaxCommentBytes = 20'000;
inline constexpr std::size_t kMaxTags = 50;
inline constexpr std::size_t kMaxTagBytes = 200;

} // namespace lumiquill::server
