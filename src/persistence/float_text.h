#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// The save documents' float form: the general format with up to 7 significant
// digits ("0.4", "90", "-0", "1.234567e-05"), independent of the C locale.
// JSON has no NaN or infinity, and one such value would make the whole file
// unreadable, so NaN is written as 0 and infinities as the largest finite float.
std::string formatFloatSave(float value);

// The shortest text that reads back as the same 32-bit float ("0.1", "1e-45");
// negative zero is "-0.0" so that readers which take "-0" for an integer keep the sign.
// Only meaningful for finite values.
std::string formatFloatShortest(float value);

// The 32-bit float nearest to a JSON number text, read straight from the text (never
// through a double, which could round twice). Magnitudes below the smallest subnormal
// give a signed zero; magnitudes beyond the float range give nothing.
std::optional<float> parseFloatText(std::string_view text);

}  // namespace tv
