#pragma once
// What the processor of this build offers. One source, three builds: the compile flags decide.

namespace varnel::cpu {

#if defined(__AVX2__)
inline constexpr bool has_avx2 = true;
#else
inline constexpr bool has_avx2 = false;
#endif

#if defined(__POPCNT__)
inline constexpr bool has_popcnt = true;
#else
inline constexpr bool has_popcnt = false;
#endif

#if defined(__BMI__)
inline constexpr bool has_tzcnt = true;
#else
inline constexpr bool has_tzcnt = false;
#endif

#if defined(__BMI2__)
inline constexpr bool has_bmi2 = true;
#else
inline constexpr bool has_bmi2 = false;
#endif

inline constexpr char const* variant_name = has_avx2 ? "avx2" : has_bmi2 ? "bmi2" : "base";

} // namespace varnel::cpu
