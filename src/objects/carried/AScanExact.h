#pragma once
// ASCANEXACT: the position (from 1) of the first element of an array that is exactly
// the value, or 0. Texts match only texts of the same length; numbers, dates and logical
// values match by value; arrays and objects match only themselves.
#include "platform/runtime/Value.h"

#include <functional>
#include <optional>

namespace objects {

// start and count as the runtime passes them: a missing count means the whole array; a
// negative count with no start scans backward from the last element over |count|
// elements; a start past the end finds nothing.
int ASCANEXACT(const platform::Value &target, const platform::Value &value, std::optional<int> start = std::nullopt,
               std::optional<int> count = std::nullopt);
// The same with a code block: the first element for which the block answers TRUE.
int ASCANEXACT(const platform::Value &target, const std::function<bool(const platform::Value &)> &block,
               std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt);

} // namespace objects
