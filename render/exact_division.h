#pragma once

// Whole-number division that rounds the way the line rule needs, for the
// plain rule and the fast fills alike.

namespace rivuly {

template <typename T>
T FloorDiv(T n, T d) { /* d > 0 */
    const T q = n / d;
    return n % d != 0 && n < 0 ? q - 1 : q;
}

template <typename T>
T CeilDiv(T n, T d) { /* d > 0 */
    return -FloorDiv<T>(-n, d);
}

template <typename T>
T Abs(T v) {
    return v < 0 ? -v : v;
}

} // namespace rivuly
