#pragma once
// Text forms of numbers as documents store them, independent of the process locale: reals are
// read with "." as the decimal separator first and "," as the fallback, and nothing ever changes
// a process-wide separator, so loader threads may parse at the same time.

#include <cstdint>
#include <string>
#include <string_view>

// Reads a real number: blanks around it are allowed, then an optional sign, digits with "." (or,
// failing that, ",") as the decimal separator and an optional exponent ("1E-5", "2.5e+3").
// Infinities and NaN are not numbers here. False leaves Value unchanged.
bool SafeTryStrToFloat(std::string_view Text, double& Value);
bool SafeTryStrToFloat(std::string_view Text, float& Value);
// As SafeTryStrToFloat; raises EConvertError ("'%s' is not a valid floating point value").
double SafeStrToFloat(std::string_view Text);

// Integers in decimal ("-12", "+7") or hexadecimal ("$FF", "0xFF"), blanks around allowed.
// False when the text is no integer or does not fit the type.
bool TryStrToInt(std::string_view Text, std::int32_t& Value);
bool TryStrToInt64(std::string_view Text, std::int64_t& Value);
std::int32_t StrToIntDef(std::string_view Text, std::int32_t Default);

// The shortest text that reads back as the same single (or double): "0.1", "1e-05", "250".
std::string FloatToStr(float Value);
std::string FloatToStr(double Value);
// printf's "%0.6g": six significant digits, trailing zeros removed ("0.1", "3.14159", "1e+07").
std::string FloatToStrG6(double Value);

// Rounds half to even (2.5 -> 2, 3.5 -> 4), as every "rounded" value of the engine is.
std::int64_t Round(double Value);

// The number in decimal with a leading "0" below 10: 7 -> "07", 123 -> "123".
std::string IdxToStr(int N);
// The integer in decimal with Separator between groups of three digits: 1234567 -> "1,234,567".
std::string IntToStrSeparated(std::int64_t N, std::string_view Separator);
