// Where the program remembers its settings between runs: the registry on Windows, an INI file under
// ~/.config on Linux. Every reader and writer opens it with these two names.
#ifndef ZOR_RECORD_PROFILE_H
#define ZOR_RECORD_PROFILE_H

namespace zor {

inline constexpr char kProfileOrganization[] = "Zor Module Test Program";
inline constexpr char kProfileApplication[] = "ZORT";

}  // namespace zor

#endif  // ZOR_RECORD_PROFILE_H
