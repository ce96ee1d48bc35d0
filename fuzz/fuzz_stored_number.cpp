// The stored-number parser on arbitrary text: a number it accepts is
// written and read back unchanged when finite.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzBudget.h"
#include "_MyFunc/NumberFormat.h"
#include "imaging/Brightness.h"
#include "settings/StoredNumber.h"

// Each input is parsed, clamped to a factor, formatted, parsed again and compared; it stops early
// when the size is over budget or the text gives no finite number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    // The separator is set on every input, so that each parse and format below runs under the same
    // one.
    morvek::SetDecimalSeparator('.');
    const std::optional<double> value =
        morvek::ParseStoredNumber(std::string(reinterpret_cast<const char*>(data), size));
    if (!value || !std::isfinite(*value))
        return 0;
    const float factor = morvek::ClampedFactor(*value);
    // Any finite value, such as 1e39, must come back from ClampedFactor within kLargestFactor.
    if (std::fabs(factor) > morvek::kLargestFactor)
        std::abort();
    const std::optional<double> back = morvek::ParseStoredNumber(morvek::FormatStoredNumber(factor));
    // The parsed text is compared as a float, so it only has to give the factor back at float
    // precision.
    if (!back || static_cast<float>(*back) != factor)
        std::abort();
    (void)morvek::BrighterStep(factor);
    return 0;
}
